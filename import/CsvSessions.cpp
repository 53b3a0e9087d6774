/*
 * Reads sessions from comma-separated files in Korvane's own columns or from mRemoteNG's semicolon
 * export, and writes the Korvane form. readCsvSessions decodes the file as UTF-8, picks the
 * separator from the first line, splits all the text into rows with splitRows, maps the header's
 * names through Columns, and turns each further row into an ImportedSession with the reader for
 * its kind, listing refused rows with their reasons. mRemoteNG folders come from MRemoteNgFolders,
 * built once over all rows before any session is read. writeCsvSessions quotes each field with
 * quoted and replaces the target through an owner-only temporary file.
 */
#include "import/CsvSessions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvane::import {

namespace {

// Korvane's columns, in the order they are written.
const QStringList& korvaneColumns()
{
    // Reading looks columns up by name, so this order matters only to writeCsvSessions and to the
    // message for a missing column.
    static const QStringList columns{
        QStringLiteral("Name"),     QStringLiteral("Folder"),   QStringLiteral("Protocol"), QStringLiteral("Hostname"),
        QStringLiteral("Port"),     QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("AuthType"),
        QStringLiteral("KeyFile"),  QStringLiteral("Description")};
    return columns;
}

// Compared after trimming and lowercasing, so an AuthType of " Key " also matches.
const QString kAuthPassword = QStringLiteral("password");
const QString kAuthKey = QStringLiteral("key");

struct CsvRow {
    int line = 0; // where the row begins
    QStringList fields;
};

// Splits the text into rows. False with *error ("line N: ...") when a quoted
// field is left open or text follows its closing quote.
bool splitRows(const QString& text, QChar separator, QList<CsvRow>* rows, QString* error)
{
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    qsizetype i = 0;
    int line = 1;
    // Each pass of the outer loop reads one row; the inner loop reads one field per pass and
    // leaves i just past the row's line break.
    while (i < n) {
        CsvRow row;
        row.line = line;
        for (;;) {
            // A field is quoted only when its very first character is a quote; a quote later in an
            // unquoted field stays as text, so a"b reads as a"b.
            if (i < n && data[i] == QLatin1Char('"')) {
                // Kept so an unclosed field reports the line where it opened, not the line the
                // scan reached at the end of the text.
                const int openedAt = line;
                QString field;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = QStringLiteral("line %1: a quoted field is not closed").arg(openedAt);
                        return false;
                    }
                    const QChar c = data[i];
                    if (c == QLatin1Char('"')) {
                        // A doubled quote inside a quoted field is one literal quote: "b""c" reads
                        // as b"c.
                        if (i + 1 < n && data[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == QLatin1Char('\r') && i + 1 < n && data[i + 1] == QLatin1Char('\n')) {
                        ++i; // a CRLF inside a field is kept as one line break
                        continue;
                    }
                    // Line breaks inside a quoted field advance the count so later rows report
                    // their real line; a lone CR is kept in the field but not counted.
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                // Only a separator, a line break or the end may follow the closing quote, so "a"b
                // is refused rather than read as ab.
                if (i < n && data[i] != separator && data[i] != QLatin1Char('\r') && data[i] != QLatin1Char('\n')) {
                    *error = QStringLiteral("line %1: text after the closing quote of a field").arg(line);
                    return false;
                }
                row.fields.append(field);
            } else {
                const qsizetype start = i;
                // An unquoted field runs to the next separator or line break and keeps its spaces.
                while (i < n && data[i] != separator && data[i] != QLatin1Char('\r') && data[i] != QLatin1Char('\n'))
                    ++i;
                row.fields.append(text.mid(start, i - start));
            }
            // A separator always starts another field, so a trailing one gives a final empty
            // field: a,b, has three fields.
            if (i < n && data[i] == separator) {
                ++i;
                continue;
            }
            // The end of the row: CRLF, LF, a lone CR or the end of the text.
            if (i < n && data[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && data[i] == QLatin1Char('\n'))
                ++i;
            ++line;
            break;
        }
        // A blank line reads as one empty field and is dropped; a line holding only "" reads the
        // same way and is dropped too.
        if (row.fields.size() == 1 && row.fields.constFirst().isEmpty())
            continue; // an empty line
        rows->append(std::move(row));
    }
    return true;
}

// A Folder value of Korvane's columns: "/" between folders, "\/" and "\\"
// inside a name. Empty names are dropped.
QStringList splitFolderPath(const QString& value)
{
    QStringList path;
    QString name;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size() &&
            (value.at(i + 1) == QLatin1Char('/') || value.at(i + 1) == QLatin1Char('\\'))) {
            name += value.at(++i);
        } else if (c == QLatin1Char('/')) {
            if (!name.isEmpty())
                path << name;
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.isEmpty())
        path << name;
    return path;
}

QString joinFolderPath(const QStringList& path)
{
    QStringList names;
    for (QString name : path) {
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        name.replace(QLatin1Char('/'), QLatin1String("\\/"));
        names << name;
    }
    return names.join(QLatin1Char('/'));
}

// The columns of the first line by name (any case), and the reader of a row.
class Columns {
public:
    // Names are trimmed and lowercased, so " HostName " matches Hostname; when two header cells
    // share a name, the first keeps it.
    explicit Columns(const QStringList& header)
    {
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString name = header.at(i).trimmed().toLower();
            if (!name.isEmpty() && !m_index.contains(name))
                m_index.insert(name, static_cast<int>(i));
        }
    }
    bool has(const char* name) const { return m_index.contains(QString::fromLatin1(name).toLower()); }
    QString value(const QStringList& fields, const char* name) const
    {
        const int at = m_index.value(QString::fromLatin1(name).toLower(), -1);
        // A column the header lacks, or one past the end of a short row, reads as an empty string.
        return at >= 0 && at < fields.size() ? fields.at(at) : QString();
    }

private:
    QHash<QString, int> m_index;
};

// Port and user of a row whose host is read already; false with the reason
// for a row without a host or with a port out of range. Both kinds of file
// name these columns alike.
bool readServer(const Columns& columns, const QStringList& fields, ImportedSession* session, QString* reason)
{
    // The caller must set the address first; an empty one refuses the row before the port is
    // looked at.
    if (session->record.address.isEmpty()) {
        *reason = QStringLiteral("no host name");
        return false;
    }
    *reason = takePort(session, columns.value(fields, "Port"));
    // An empty result from takePort is taken as success; any text is the reason the row is
    // refused.
    if (!reason->isEmpty())
        return false;
    session->record.user = columns.value(fields, "Username");
    return true;
}

QString entryName(const CsvRow& row, const QString& name)
{
    return QStringLiteral("line %1: %2").arg(row.line).arg(name.isEmpty() ? QStringLiteral("(no name)") : name);
}

// The row as a session, or false with the reason it is skipped.
bool sessionOfKorvaneRow(const Columns& columns, const CsvRow& row, ImportedSession* session, QString* reason)
{
    const QStringList& fields = row.fields;
    // Read first because the name falls back to it and readServer needs it.
    session->record.address = columns.value(fields, "Hostname").trimmed();
    session->record.name = columns.value(fields, "Name"); // as written: it came from a name field
    if (session->record.name.trimmed().isEmpty())
        session->record.name = session->record.address;
    // The protocol is checked before host and port, so a row with a bad protocol and no host is
    // reported for its protocol.
    const std::optional<catalog::Protocol> protocol =
        catalog::protocolFromName(columns.value(fields, "Protocol").trimmed());
    if (!protocol) {
        *reason = QStringLiteral("protocol \"%1\" is neither ssh nor rdp").arg(columns.value(fields, "Protocol"));
        return false;
    }
    session->record.protocol = *protocol;
    if (!readServer(columns, fields, session, reason))
        return false;
    session->folderPath = splitFolderPath(columns.value(fields, "Folder"));
    const QString auth = columns.value(fields, "AuthType").trimmed().toLower();
    // An empty or missing AuthType means password, so files without that column still import; only
    // one of the Password and KeyFile columns is read for a row.
    if (auth.isEmpty() || auth == kAuthPassword) {
        session->record.password = columns.value(fields, "Password");
    } else if (auth == kAuthKey || auth == QLatin1String("ppk")) {
        session->record.keyFile = columns.value(fields, "KeyFile");
    } else {
        *reason = QStringLiteral("AuthType \"%1\" is neither password nor key").arg(columns.value(fields, "AuthType"));
        return false;
    }
    session->note = columns.value(fields, "Description");
    return true;
}

// mRemoteNG writes its containers as rows of their own (NodeType "Container",
// each with an Id; every row names its container's Id as Parent), after the
// rows inside them; older versions give a "\"-separated Folder path instead.
class MRemoteNgFolders {
public:
    // Containers are gathered from all rows up front, because mRemoteNG writes them after the rows
    // inside them. With a repeated Id the later container replaces the earlier. m_columns is a
    // reference, so the Columns passed in must outlive this object.
    MRemoteNgFolders(const Columns& columns, const QList<CsvRow>& rows)
        : m_columns(columns)
    {
        for (const CsvRow& row : rows) {
            if (isContainer(row))
                m_containers.insert(columns.value(row.fields, "Id"),
                                    {columns.value(row.fields, "Name"), columns.value(row.fields, "Parent")});
        }
    }
    bool isContainer(const CsvRow& row) const
    {
        return m_columns.value(row.fields, "NodeType").trimmed().compare(QLatin1String("Container"),
                                                                           Qt::CaseInsensitive) == 0;
    }
    QStringList pathOf(const CsvRow& row) const
    {
        QStringList path;
        // A Folder column, when present, decides alone and Parent is ignored; empty names between
        // backslashes are dropped.
        if (m_columns.has("Folder")) {
            for (const QString& name : m_columns.value(row.fields, "Folder").split(QLatin1Char('\\'), Qt::SkipEmptyParts))
                path << name;
            return path;
        }
        QString at = m_columns.value(row.fields, "Parent");
        // A file whose containers name each other in a circle stops there.
        while (m_containers.contains(at) && path.size() <= m_containers.size()) {
            const auto& [name, parent] = m_containers.value(at);
            path.prepend(name);
            at = parent;
        }
        return path;
    }

private:
    const Columns& m_columns;
    QHash<QString, QPair<QString, QString>> m_containers; // Id: name, Parent
};

bool sessionOfMRemoteNgRow(const Columns& columns, const MRemoteNgFolders& folders, const CsvRow& row,
                           ImportedSession* session, QString* reason)
{
    const QStringList& fields = row.fields;
    // Unlike Korvane rows the name is trimmed; a blank name falls back to the address.
    session->record.name = columns.value(fields, "Name").trimmed();
    session->record.address = columns.value(fields, "Hostname").trimmed();
    if (session->record.name.isEmpty())
        session->record.name = session->record.address;
    const QString protocol = columns.value(fields, "Protocol").trimmed().toUpper();
    // Compared after uppercasing, so ssh2 matches; SSH1 and SSH2 both become the one SSH protocol.
    if (protocol == QLatin1String("SSH1") || protocol == QLatin1String("SSH2")) {
        session->record.protocol = catalog::Protocol::Ssh;
    } else if (protocol == QLatin1String("RDP")) {
        session->record.protocol = catalog::Protocol::Rdp;
    } else {
        *reason = QStringLiteral("protocol %1 is not supported (SSH and RDP only)").arg(columns.value(fields, "Protocol"));
        return false;
    }
    if (!readServer(columns, fields, session, reason))
        return false;
    const QString domain = columns.value(fields, "Domain").trimmed();
    // For RDP only, a Domain value prefixes the user once: Domain CORP and user bob give CORP\bob;
    // an empty user or one already holding a backslash is left alone.
    if (session->record.isRdp() && !domain.isEmpty() && !session->record.user.isEmpty() &&
        !session->record.user.contains(QLatin1Char('\\')))
        session->record.user = domain + QLatin1Char('\\') + session->record.user;
    // No key file is read from these rows; the Password column is taken as it stands.
    session->record.password = columns.value(fields, "Password");
    session->note = columns.value(fields, "Description");
    session->folderPath = folders.pathOf(row);
    return true;
}

QString quoted(const QString& value)
{
    // Leading or trailing spaces force quotes, as does a comma, quote or line break; only the
    // comma counts as separator because writeCsvSessions writes commas.
    bool needsQuotes = value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    for (const QChar c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return value;
    QString text = value;
    // Inner quotes are doubled, the form splitRows reads back: a"b is written as "a""b".
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

ImportResult readCsvSessions(const QString& path)
{
    ImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    QByteArray bytes = file.readAll();
    // Dropped so the mark is not read as part of the first header cell's name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Any invalid sequence refuses the whole file rather than importing replacement characters
    // into sessions.
    if (decoder.hasError()) {
        const QString good = QString::fromUtf8(bytes); // to find the line of the first bad byte
        const qsizetype bad = good.indexOf(QChar::ReplacementCharacter);
        const int line = static_cast<int>(good.left(qMax<qsizetype>(bad, 0)).count(QLatin1Char('\n'))) + 1;
        result.error = QStringLiteral("%1, line %2: the text is not UTF-8").arg(path).arg(line);
        return result;
    }
    // ";" between the columns is mRemoteNG's export; Korvane's use ",".
    const QString firstLine = text.left(text.indexOf(QLatin1Char('\n')));
    // Without a newline indexOf gives -1 and left takes the whole text. More semicolons than
    // commas selects mRemoteNG; a tie, including none of either, selects commas.
    const bool mRemoteNg = firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(','));
    QList<CsvRow> rows;
    QString error;
    if (!splitRows(text, mRemoteNg ? QLatin1Char(';') : QLatin1Char(','), &rows, &error)) {
        result.error = QStringLiteral("%1, %2").arg(path, error);
        return result;
    }
    if (rows.isEmpty()) {
        result.error = QStringLiteral("%1: the file is empty").arg(path);
        return result;
    }
    // Blank lines before it were dropped by splitRows, so header.line may be above 1.
    const CsvRow header = rows.takeFirst();
    const Columns columns(header.fields);
    // Only these two columns are required; any other column read later is empty when absent.
    for (const char* required : {"Hostname", "Protocol"}) {
        if (!columns.has(required)) {
            result.error = QStringLiteral("%1, line %2: no column \"%3\" in the first line (Korvane's columns are %4)")
                               .arg(path)
                               .arg(header.line)
                               .arg(QString::fromLatin1(required), korvaneColumns().join(QLatin1Char(',')));
            return result;
        }
    }
    // Any row of another width fails the whole import rather than being skipped. In mRemoteNG
    // files extra fields fit only when empty: a header of 5 fields and a row of 6 whose last is
    // empty fit.
    const qsizetype width = header.fields.size();
    for (const CsvRow& row : std::as_const(rows)) {
        // mRemoteNG ends every row with ";", also where its first line does not.
        bool fits = row.fields.size() == width;
        if (mRemoteNg && row.fields.size() > width) {
            fits = true;
            for (qsizetype i = width; i < row.fields.size(); ++i)
                fits = fits && row.fields.at(i).isEmpty();
        }
        if (!fits) {
            result.error = QStringLiteral("%1, line %2: %3 fields where the first line has %4")
                               .arg(path)
                               .arg(row.line)
                               .arg(row.fields.size())
                               .arg(width);
            return result;
        }
    }
    const MRemoteNgFolders folders(columns, rows);
    result.sessions.reserve(rows.size());
    for (const CsvRow& row : std::as_const(rows)) {
        // Containers only become folder names; in Korvane files NodeType is never consulted.
        if (mRemoteNg && folders.isContainer(row))
            continue;
        ImportedSession session;
        QString reason;
        const bool taken = mRemoteNg ? sessionOfMRemoteNgRow(columns, folders, row, &session, &reason)
                                     : sessionOfKorvaneRow(columns, row, &session, &reason);
        if (taken)
            result.sessions.append(std::move(session));
        else
            result.skipped.append({entryName(row, columns.value(row.fields, "Name").trimmed()), reason});
    }
    return result;
}

bool writeCsvSessions(const QString& path, const QList<ImportedSession>& sessions, bool withPasswords,
                      QString* error)
{
    // Always Korvane's comma form with CRLF row ends, whatever kind of file the sessions came
    // from, so readCsvSessions reads it back through sessionOfKorvaneRow.
    QString text = korvaneColumns().join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const ImportedSession& session : sessions) {
        const catalog::SessionRecord& record = session.record;
        const bool key = !record.keyFile.isEmpty();
        // A port of 0 is written as the record's invalidPortText rather than as 0.
        const QString port = record.port != 0 ? QString::number(record.port) : record.invalidPortText();
        // A password is written only when asked for and the session has no key file; AuthType
        // follows whether a key file is set.
        const QStringList fields{session.record.name,
                                 joinFolderPath(session.folderPath),
                                 catalog::protocolName(record.protocol),
                                 session.record.address,
                                 port,
                                 session.record.user,
                                 withPasswords && !key ? session.record.password : QString(),
                                 key ? kAuthKey : kAuthPassword,
                                 session.record.keyFile,
                                 session.note};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += quoted(fields.at(i));
        }
        text += QLatin1String("\r\n");
    }
    QByteArray bytes = text.toUtf8();
    // Once encoded, the QString is overwritten so the passwords remain only in bytes, which is
    // blanked after writing or on failure.
    if (withPasswords)
        text.fill(QLatin1Char(' ')); // the passwords stay in one buffer only

    const auto failed = [&](const QString& reason) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return false;
    };
    // Owner-only from the first byte: made so, never opened to others and
    // narrowed afterwards; an existing file is replaced, keeping none of its rights.
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // The temporary sits beside the target so rename can replace it within one file system;
    // mkostemp fills the six X's with a unique name.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    // For failures while fd is open: closes it, removes the temporary and blanks bytes before
    // reporting code.
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        if (withPasswords)
            bytes.fill(' ');
        return failed(QString::fromLocal8Bit(std::strerror(code)));
    };
    // write may take fewer bytes than asked, so the loop resumes at written; an interrupted call
    // is retried, and a zero return is reported as EIO so the loop cannot spin.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        written += n;
    }
    if (withPasswords)
        bytes.fill(' ');
    // Stored to disk before the rename, so the target is not replaced by data still only in
    // memory.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // After a failed close fd must not be closed again, so this path unlinks directly instead of
    // calling abandon.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failed(QString::fromLocal8Bit(std::strerror(code)));
    }
    // rename replaces an existing target in one step, so the path holds either the old file or the
    // whole new one.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failed(QString::fromLocal8Bit(std::strerror(code)));
    }
    return true;
}

} // namespace korvane::import
