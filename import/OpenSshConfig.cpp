#include "import/OpenSshConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <glob.h>
#include <pwd.h>
#include <unistd.h>

namespace korvane::import {

namespace {

constexpr int kMostIncludeDepth = 16;

struct Line {
    QString keyword; // lower case
    QStringList arguments;
    QString text;    // as written, for messages
};

// Splits the arguments as ssh does: blanks separate them, double or single
// quotes keep blanks inside one, a backslash keeps the next quote or
// backslash, and a '#' that starts an argument ends the line.
QStringList splitArguments(const QString& text)
{
    QStringList arguments;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i >= text.size() || text.at(i) == QLatin1Char('#'))
            break;
        QString argument;
        QChar quote;
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (quote.isNull() && c.isSpace())
                break;
            if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\'') ||
                 text.at(i + 1) == QLatin1Char('\\'))) {
                argument += text.at(i + 1);
                i += 2;
                continue;
            }
            if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                quote = c;
            } else if (!quote.isNull() && c == quote) {
                quote = QChar();
            } else {
                argument += c;
            }
            ++i;
        }
        arguments << argument;
    }
    return arguments;
}

QList<Line> parseLines(const QByteArray& bytes)
{
    QList<Line> lines;
    for (QString text : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // "Keyword value", "Keyword=value" and "Keyword = value".
        qsizetype end = 0;
        while (end < trimmed.size() && !trimmed.at(end).isSpace() && trimmed.at(end) != QLatin1Char('='))
            ++end;
        qsizetype rest = end;
        while (rest < trimmed.size() && trimmed.at(rest).isSpace())
            ++rest;
        if (rest < trimmed.size() && trimmed.at(rest) == QLatin1Char('='))
            ++rest;
        lines.append({trimmed.left(end).toLower(), splitArguments(trimmed.mid(rest)), trimmed});
    }
    return lines;
}

// ssh's wildcard match: '*' any run, '?' one character.
bool matchPattern(QStringView text, QStringView pattern)
{
    if (pattern.isEmpty())
        return text.isEmpty();
    if (pattern.front() == QLatin1Char('*')) {
        for (qsizetype skip = 0; skip <= text.size(); ++skip) {
            if (matchPattern(text.mid(skip), pattern.mid(1)))
                return true;
        }
        return false;
    }
    if (text.isEmpty())
        return false;
    if (pattern.front() != QLatin1Char('?') && pattern.front() != text.front())
        return false;
    return matchPattern(text.mid(1), pattern.mid(1));
}

// A Host line applies when one of its patterns (in lower case) matches and
// none of its negated ones does.
bool hostLineMatches(const QStringList& patterns, const QString& host)
{
    bool matched = false;
    for (const QString& raw : patterns) {
        const bool negated = raw.startsWith(QLatin1Char('!'));
        const QStringView pattern = negated ? QStringView(raw).mid(1) : QStringView(raw);
        if (matchPattern(host, pattern)) {
            if (negated)
                return false;
            matched = true;
        }
    }
    return matched;
}

bool isLiteral(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')) &&
           !name.startsWith(QLatin1Char('!'));
}

QString tildeExpand(const QString& path, const OpenSshEnvironment& environment)
{
    if (path == QLatin1String("~"))
        return environment.home;
    if (path.startsWith(QLatin1String("~/")))
        return environment.home + path.mid(1);
    return path;
}

// "%x" tokens from the table; "%%" is one percent sign; an unknown token
// stays as written.
QString percentExpand(const QString& text, const QHash<QChar, QString>& tokens)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || i + 1 >= text.size()) {
            out += text.at(i);
            continue;
        }
        const QChar token = text.at(++i);
        if (token == QLatin1Char('%'))
            out += QLatin1Char('%');
        else if (tokens.contains(token))
            out += tokens.value(token);
        else
            out += QLatin1Char('%') + token;
    }
    return out;
}

class ConfigReader {
public:
    ConfigReader(const OpenSshEnvironment& environment, ImportResult& result)
        : m_environment(environment), m_result(result)
    {
    }

    // The lines of a file, read once.
    const QList<Line>* linesOf(const QString& path)
    {
        if (!m_files.contains(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                m_files.insert(path, std::nullopt);
                return nullptr;
            }
            m_files.insert(path, parseLines(file.readAll()));
        }
        const auto& lines = m_files[path];
        return lines ? &*lines : nullptr;
    }

    // The files an Include line names, in the order glob gives them.
    QStringList includedFiles(const Line& line)
    {
        QStringList files;
        for (const QString& argument : line.arguments) {
            QString pattern = tildeExpand(argument, m_environment);
            if (!pattern.startsWith(QLatin1Char('/')))
                pattern = m_environment.sshFolder() + QLatin1Char('/') + pattern;
            glob_t found{};
            if (::glob(QFile::encodeName(pattern).constData(), 0, nullptr, &found) == 0) {
                for (size_t i = 0; i < found.gl_pathc; ++i)
                    files << QFile::decodeName(found.gl_pathv[i]);
            }
            ::globfree(&found);
        }
        return files;
    }

    // Every literal name on a Host line, in the order of first appearance,
    // and the blocks that cannot be imported.
    void collectNames(const QString& path, int depth, QStringList& names, QSet<QString>& seen)
    {
        const QList<Line>* lines = depth <= kMostIncludeDepth ? linesOf(path) : nullptr;
        if (!lines)
            return;
        for (const Line& line : *lines) {
            if (line.keyword == QLatin1String("host")) {
                bool anyLiteral = false;
                for (const QString& name : line.arguments) {
                    if (!isLiteral(name))
                        continue;
                    anyLiteral = true;
                    if (!seen.contains(name.toLower())) {
                        seen.insert(name.toLower());
                        names << name;
                    }
                }
                if (!anyLiteral)
                    m_result.skipped.append(
                        {line.text, QCoreApplication::translate("korvane::ImportDialog",
                                                                "only patterns, no single host to import")});
            } else if (line.keyword == QLatin1String("match")) {
                m_result.skipped.append({line.text, QCoreApplication::translate("korvane::ImportDialog",
                                                                                "Match blocks are not evaluated")});
            } else if (line.keyword == QLatin1String("include")) {
                for (const QString& file : includedFiles(line))
                    collectNames(file, depth + 1, names, seen);
            }
        }
    }

    // The files with their Include lines followed, once, as blocks of lines
    // that apply under the same condition: every Host line around them (that
    // of the block itself and those of the blocks that included its file)
    // matches. Lines under a Match line apply to nothing and are left out. In
    // the order ssh reads them.
    void prepare(const QString& path)
    {
        flatten(path, 0, {}, false);
        for (int i = 0; i < m_blocks.size(); ++i) {
            // A block under a Host line of names only can apply to those names
            // alone: looked up by name instead of matched for every host.
            const Block& block = m_blocks.at(i);
            int literalLine = -1;
            for (const int condition : block.conditions) {
                if (m_hostLines.at(condition).literalOnly) {
                    literalLine = condition;
                    break;
                }
            }
            if (literalLine < 0) {
                m_generalBlocks << i;
                continue;
            }
            for (const QString& name : std::as_const(m_hostLines.at(literalLine).patterns))
                m_blocksOfName[name] << i;
        }
    }

    // The first value of each keyword that applies to host (lower case), as ssh reads them.
    QHash<QString, QStringList> resolve(const QString& host) const
    {
        QHash<QString, QStringList> values;
        static const QList<int> none;
        const QList<int>& named = m_blocksOfName.contains(host) ? *m_blocksOfName.find(host) : none;
        // Both lists are in the order of the blocks: merged, every candidate once and in order.
        qsizetype a = 0;
        qsizetype b = 0;
        while (a < named.size() || b < m_generalBlocks.size()) {
            int index = 0;
            if (b >= m_generalBlocks.size() || (a < named.size() && named.at(a) < m_generalBlocks.at(b)))
                index = named.at(a++);
            else
                index = m_generalBlocks.at(b++);
            const Block& block = m_blocks.at(index);
            bool applies = true;
            for (const int condition : block.conditions)
                applies = applies && m_hostLines.at(condition).matches(host);
            if (!applies)
                continue;
            for (const Line* line : block.lines) {
                if (line->keyword == QLatin1String("identityfile"))
                    values[line->keyword] << line->arguments.constFirst();
                else if (!values.contains(line->keyword))
                    values.insert(line->keyword, line->arguments);
            }
        }
        return values;
    }

private:
    // A Host line's patterns in lower case; "literalOnly": names only, no
    // wildcard and no negation, so that it matches exactly those names.
    struct HostLine {
        QStringList patterns;
        bool literalOnly = true;
        bool matches(const QString& host) const
        {
            return literalOnly ? patterns.contains(host) : hostLineMatches(patterns, host);
        }
    };
    struct Block {
        QList<int> conditions; // Host lines (indexes into m_hostLines) that must all match
        QList<const Line*> lines;
    };

    void flatten(const QString& path, int depth, const QList<int>& outer, bool outerNever)
    {
        const QList<Line>* lines = depth <= kMostIncludeDepth ? linesOf(path) : nullptr;
        if (!lines)
            return;
        QList<int> conditions = outer;
        bool never = outerNever;
        bool newBlock = true;
        for (const Line& line : *lines) {
            if (line.keyword == QLatin1String("host")) {
                HostLine host;
                for (const QString& pattern : line.arguments) {
                    host.patterns << pattern.toLower();
                    host.literalOnly = host.literalOnly && isLiteral(pattern);
                }
                m_hostLines << host;
                conditions = outer;
                conditions << static_cast<int>(m_hostLines.size() - 1);
                never = outerNever;
                newBlock = true;
            } else if (line.keyword == QLatin1String("match")) {
                never = true; // not evaluated: what it holds applies to nothing here
            } else if (line.keyword == QLatin1String("include")) {
                for (const QString& file : includedFiles(line))
                    flatten(file, depth + 1, conditions, never);
                newBlock = true;
            } else if (!never && !line.arguments.isEmpty()) {
                if (newBlock)
                    m_blocks.append({conditions, {}});
                newBlock = false;
                m_blocks.last().lines << &line;
            }
        }
    }

    const OpenSshEnvironment& m_environment;
    ImportResult& m_result;
    // Lines are pointed to by the blocks: the lists are never changed once read.
    QHash<QString, std::optional<QList<Line>>> m_files;
    QList<HostLine> m_hostLines;
    QList<Block> m_blocks;
    QList<int> m_generalBlocks;               // blocks matched against every host
    QHash<QString, QList<int>> m_blocksOfName; // the others, by the names they can apply to
};

} // namespace

OpenSshEnvironment OpenSshEnvironment::current()
{
    OpenSshEnvironment environment;
    environment.home = QDir::homePath();
    if (const passwd* entry = ::getpwuid(::getuid()))
        environment.localUser = QString::fromLocal8Bit(entry->pw_name);
    return environment;
}

ImportResult readOpenSshConfig(const QString& path, const OpenSshEnvironment& environment)
{
    ImportResult result;
    ConfigReader reader(environment, result);
    if (!reader.linesOf(path)) {
        result.skipped.append({path, QCoreApplication::translate("korvane::ImportDialog", "cannot be read")});
        return result;
    }
    QStringList names;
    QSet<QString> seen;
    reader.collectNames(path, 0, names, seen);
    reader.prepare(path);
    for (const QString& name : std::as_const(names)) {
        const QHash<QString, QStringList> values = reader.resolve(name.toLower());
        ImportedSession session;
        session.record.name = name;
        // ssh goes on with the name in lower case.
        const QString host = name.toLower();
        const QString hostName = values.value(QStringLiteral("hostname")).value(0);
        session.record.address = hostName.isEmpty() ? host : percentExpand(hostName, {{QLatin1Char('h'), host}});
        if (const QString reason = takePort(&session, values.value(QStringLiteral("port")).value(0));
            !reason.isEmpty()) {
            result.skipped.append({QStringLiteral("Host ") + name, reason});
            continue;
        }
        session.record.user = values.value(QStringLiteral("user")).value(0);
        if (session.record.user.isEmpty())
            session.record.user = environment.localUser;
        const QStringList keys = values.value(QStringLiteral("identityfile"));
        if (!keys.isEmpty()) {
            const QHash<QChar, QString> tokens = {
                {QLatin1Char('d'), environment.home},
                {QLatin1Char('h'), session.record.address},
                {QLatin1Char('p'), QString::number(session.record.effectivePort())},
                {QLatin1Char('r'), session.record.user},
                {QLatin1Char('u'), environment.localUser},
                {QLatin1Char('n'), host},
            };
            session.record.keyFile = percentExpand(tildeExpand(keys.constFirst(), environment), tokens);
        }
        QStringList note;
        for (const char* proxy : {"proxyjump", "proxycommand"}) {
            const QString keyword = QString::fromLatin1(proxy);
            if (values.contains(keyword)) {
                const QString text = values.value(keyword).join(QLatin1Char(' '));
                const QString label = keyword == QLatin1String("proxyjump") ? QStringLiteral("ProxyJump")
                                                                            : QStringLiteral("ProxyCommand");
                note << label + QLatin1Char(' ') + text;
                result.notices << QCoreApplication::translate("korvane::ImportDialog",
                                                              "%1: %2 put into the note (Korvane does not use it)")
                                      .arg(name, label);
            }
        }
        session.note = note.join(QLatin1Char('\n'));
        result.sessions.append(session);
    }
    return result;
}

} // namespace korvane::import
