/*
 * Turns PuTTY's saved sessions into imported SSH sessions, read either from a folder of
 * per-session files or from a Windows registry export. Both readers first collect each session's
 * name and its key/value pairs as SavedSession records, then hand each record to addSession, which
 * either appends a session or adds an entry to the skipped list. Session names arrive
 * percent-escaped, and decodePuttySessionName turns them back into text. If any file cannot be
 * opened, or the export is malformed, the result carries only an error and no sessions.
 */
#include "import/PuttySessions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace korvane::import {

namespace {

const QString kDefaultSettings = QStringLiteral("Default Settings");

// One saved session: its name and its values by key as PuTTY wrote them.
struct SavedSession {
    QString name;
    QString where; // file name or registry key, for the skipped list
    // Keyed exactly as written, case included; a key repeated in a session file keeps its last
    // value, because insert replaces the earlier one.
    QHash<QString, QString> values;
};

int hexValue(QChar c)
{
    // Returns the digit's value (0 to 15), or -1 for anything that is not an ASCII hex digit, so
    // callers can test the whole %XX sequence before decoding it.
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString decodeBytes(const QByteArray& bytes)
{
    // Bytes that are not valid UTF-8 are read again as Latin-1, so decoding always yields text,
    // one character per byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

void addSession(const SavedSession& saved, ImportResult* result)
{
    // Compared after decoding, so the file or key "Default%20Settings" lands here.
    if (saved.name == kDefaultSettings) {
        result->skipped.append({saved.name, QStringLiteral("PuTTY's default settings, not a session")});
        return;
    }
    // PuTTY's own default protocol is SSH.
    const QString protocol = saved.values.value(QStringLiteral("Protocol"), QStringLiteral("ssh")).toLower();
    // A value such as "Telnet" is lowered first, so the reason reads "a telnet session".
    if (protocol != QLatin1String("ssh")) {
        result->skipped.append(
            {saved.name, QStringLiteral("a %1 session: only SSH sessions are imported").arg(protocol)});
        return;
    }
    ImportedSession session;
    session.record.name = saved.name;
    session.record.address = saved.values.value(QStringLiteral("HostName")).trimmed();
    session.record.user = saved.values.value(QStringLiteral("UserName"));
    // PuTTY takes "user@host" in the host name field too.
    const qsizetype at = session.record.address.lastIndexOf(QLatin1Char('@'));
    if (at > 0) {
        if (session.record.user.isEmpty())
            session.record.user = session.record.address.left(at);
        session.record.address = session.record.address.mid(at + 1);
    }
    if (session.record.address.isEmpty()) {
        result->skipped.append({saved.name, QStringLiteral("no host name")});
        return;
    }
    // Any non-empty reason from takePort drops the session and records that reason.
    if (const QString reason = takePort(&session, saved.values.value(QStringLiteral("PortNumber")));
        !reason.isEmpty()) {
        result->skipped.append({saved.name, reason});
        return;
    }
    session.record.keyFile = saved.values.value(QStringLiteral("PublicKeyFile"));
    result->sessions.append(session);
}

ImportResult readSessionsFolder(const QString& path)
{
    ImportResult result;
    QDir folder(path);
    // Hidden files are included because every file in the folder is taken to be one session. Files
    // come in name order, but that order is by escaped name, which is why the list is sorted again
    // below.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QList<SavedSession> found;
    for (const QString& fileName : names) {
        QFile file(folder.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            // One unreadable file ends the whole import: sessions read so far are discarded.
            return result;
        }
        SavedSession saved;
        saved.name = decodePuttySessionName(fileName);
        saved.where = fileName;
        for (QByteArray line : file.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype equals = line.indexOf('=');
            // Lines without '=' or with an empty key (equals 0) are passed over; the value is
            // split only at the first '=', so "a=b=c" stores "b=c" under "a".
            if (equals <= 0)
                continue; // PuTTY ignores such lines too
            saved.values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        found.append(saved);
    }
    // Sorted by session name, as PuTTY lists them.
    std::stable_sort(found.begin(), found.end(),
                     [](const SavedSession& a, const SavedSession& b) { return a.name < b.name; });
    for (const SavedSession& saved : std::as_const(found))
        addSession(saved, &result);
    return result;
}

// A registry export as text: UTF-16LE after a byte-order mark, or ANSI.
QString registryText(const QByteArray& bytes)
{
    // A UTF-16LE byte-order mark is dropped before decoding; a UTF-8 mark is stripped too.
    // Anything else goes through the UTF-8-then-Latin-1 fallback.
    if (bytes.startsWith("\xff\xfe")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    return decodeBytes(bytes);
}

// A quoted registry string starting at text[*i] (the opening quote); moves
// *i past the closing quote. False when it does not end on the line.
bool readQuoted(const QString& text, qsizetype* i, QString* out)
{
    out->clear();
    qsizetype at = *i + 1;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('\\') && at + 1 < text.size()) {
            *out += text.at(at + 1);
            at += 2;
            continue;
        }
        if (c == QLatin1Char('"')) {
            *i = at + 1;
            return true;
        }
        *out += c;
        ++at;
    }
    return false;
}

ImportResult readRegistryExport(const QString& path)
{
    ImportResult result;
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("%1: %2").arg(shownPath, file.errorString());
        return result;
    }
    const QStringList lines = registryText(file.readAll()).split(QLatin1Char('\n'));
    // Builds a fresh result, so every failure discards all sessions found before the bad line. The
    // line number is 1-based and, for a value continued over several lines, is that of the last
    // line joined.
    const auto fail = [&](int lineNumber, const QString& what) {
        ImportResult failed;
        failed.error = QStringLiteral("%1, line %2: %3").arg(shownPath).arg(lineNumber).arg(what);
        return failed;
    };
    int first = 0;
    while (first < lines.size() && lines.at(first).trimmed().isEmpty())
        ++first;
    const QString header = first < lines.size() ? lines.at(first).trimmed() : QString();
    if (header != QLatin1String("Windows Registry Editor Version 5.00") && header != QLatin1String("REGEDIT4"))
        return fail(first + 1, QStringLiteral("not a Windows registry export (it must begin with \"Windows Registry "
                                              "Editor Version 5.00\" or \"REGEDIT4\")"));

    // Matched case-insensitively anywhere in the key path, so any hive prefix is accepted. The
    // trailing backslash means the Sessions key itself never matches.
    const QString sessionsKey = QStringLiteral("\\software\\simontatham\\putty\\sessions\\");
    QList<SavedSession> found;
    SavedSession* current = nullptr;
    bool inKey = false;
    for (int index = first + 1; index < lines.size(); ++index) {
        const int lineNumber = index + 1;
        QString line = lines.at(index);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Long values (hex lists) go on over lines ending in a backslash.
        while (line.endsWith(QLatin1Char('\\')) && index + 1 < lines.size()) {
            line.chop(1);
            QString next = lines.at(++index);
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            // Continuation lines are trimmed before joining, dropping the indentation regedit puts
            // there.
            line += next.trimmed();
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return fail(lineNumber, QStringLiteral("a key name without its closing \"]\""));
            inKey = true;
            // Resetting here makes values under keys that are not sessions parse and get checked,
            // but stored nowhere.
            current = nullptr;
            const QString keyPath = trimmed.mid(1, trimmed.size() - 2);
            if (keyPath.startsWith(QLatin1Char('-')))
                continue; // a key deleted by the file
            const qsizetype at = keyPath.indexOf(sessionsKey, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            const QString escaped = keyPath.mid(at + sessionsKey.size());
            // An empty name comes from "[...\Sessions\]"; a name with a backslash is a subkey of a
            // session.
            if (escaped.isEmpty() || escaped.contains(QLatin1Char('\\')))
                continue; // a key below a session
            found.append({decodePuttySessionName(escaped), keyPath, {}});
            // Safe to point into the list until the next append; every append is preceded by
            // reassigning this pointer.
            current = &found.last();
            continue;
        }
        if (!inKey)
            return fail(lineNumber, QStringLiteral("a value outside of any key"));
        QString name;
        qsizetype i = 0;
        if (trimmed.startsWith(QLatin1Char('"'))) {
            if (!readQuoted(trimmed, &i, &name))
                return fail(lineNumber, QStringLiteral("a value name without its closing quote"));
        } else if (trimmed.startsWith(QLatin1Char('@'))) {
            // "@" is the key's default value; it is stored under an empty name.
            i = 1;
        } else {
            return fail(lineNumber, QStringLiteral("neither a key nor a value: %1").arg(trimmed.left(60)));
        }
        while (i < trimmed.size() && trimmed.at(i).isSpace())
            ++i;
        if (i >= trimmed.size() || trimmed.at(i) != QLatin1Char('='))
            return fail(lineNumber, QStringLiteral("\"=\" expected after the value name"));
        ++i;
        while (i < trimmed.size() && trimmed.at(i).isSpace())
            ++i;
        const QString rest = trimmed.mid(i);
        QString value;
        if (rest.startsWith(QLatin1Char('"'))) {
            qsizetype end = 0;
            if (!readQuoted(rest, &end, &value))
                return fail(lineNumber, QStringLiteral("a string value without its closing quote"));
        } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            bool ok = false;
            const quint32 number = rest.mid(6).trimmed().toUInt(&ok, 16);
            // More than 8 digits is rejected even when the number fits. The value is stored in
            // decimal: "dword:00000016" becomes "22".
            if (!ok || rest.mid(6).trimmed().size() > 8)
                return fail(lineNumber, QStringLiteral("a dword value that is not 8 hexadecimal digits: %1").arg(rest));
            value = QString::number(number);
        } else if (rest == QLatin1String("-")) {
            continue; // a value deleted by the file
        } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            continue; // binary values: PuTTY keeps none of those this import reads
        } else {
            return fail(lineNumber, QStringLiteral("a value of an unknown kind: %1").arg(rest.left(60)));
        }
        if (current)
            current->values.insert(name, value);
    }
    // Registry sessions stay in file order; a key that appears twice yields two sessions.
    for (const SavedSession& saved : std::as_const(found))
        addSession(saved, &result);
    return result;
}

} // namespace

QString decodePuttySessionName(const QString& escaped)
{
    QByteArray bytes;
    bytes.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        // "%XX" becomes one raw byte only when both digits are hex, so "a%2" or "%zz" stay as
        // written. "My%20Host" gives the bytes of "My Host", and escaped multi-byte UTF-8
        // sequences decode together at the end.
        if (c == QLatin1Char('%') && i + 2 < escaped.size() && hexValue(escaped.at(i + 1)) >= 0 &&
            hexValue(escaped.at(i + 2)) >= 0) {
            bytes.append(char(hexValue(escaped.at(i + 1)) * 16 + hexValue(escaped.at(i + 2))));
            i += 2;
        } else {
            bytes.append(QString(c).toUtf8());
        }
    }
    return decodeBytes(bytes);
}

ImportResult readPuttySessions(const QString& path)
{
    if (QFileInfo(path).isDir()) {
        // PuTTY's settings folder (~/.putty), which users know, holds the
        // sessions in its "sessions" folder beside the random seed and the
        // host keys.
        const QString sessions = QDir(path).filePath(QStringLiteral("sessions"));
        // Given ~/.putty, its "sessions" subfolder is read; any other folder without one is read
        // as the sessions folder itself.
        return readSessionsFolder(QFileInfo(sessions).isDir() ? sessions : path);
    }
    return readRegistryExport(path);
}

QString defaultPuttySessionsFolder()
{
    const QByteArray puttyDir = qgetenv("PUTTYDIR");
    // PUTTYDIR, when set and non-empty, wins outright, even if that folder does not exist.
    if (!puttyDir.isEmpty())
        return QFile::decodeName(puttyDir) + QStringLiteral("/sessions");
    const QString home = QDir::homePath();
    const QString oldFolder = home + QStringLiteral("/.putty");
    const QByteArray xdgConfig = qgetenv("XDG_CONFIG_HOME");
    const QString xdgFolder = (xdgConfig.isEmpty() ? home + QStringLiteral("/.config") : QFile::decodeName(xdgConfig)) +
                              QStringLiteral("/putty");
    // The XDG folder is used only when ~/.putty is absent and the XDG one exists; otherwise
    // ~/.putty/sessions is returned whether or not it exists.
    if (!QFileInfo::exists(oldFolder) && QFileInfo::exists(xdgFolder))
        return xdgFolder + QStringLiteral("/sessions");
    return oldFolder + QStringLiteral("/sessions");
}

} // namespace korvane::import
