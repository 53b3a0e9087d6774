/*
 * Wraps the SQLite C API, with its SQLCipher codec, in a connection and a statement type that
 * throw DbError naming the file and SQLite's message. A connection opens a file with a busy
 * timeout, takes a key, runs SQL directly and keeps prepared statements by their SQL text for
 * reuse; setKey and close finalize that cache. A statement binds values as UTF-8 text or integers,
 * steps through rows and reads columns by index or by name. Free functions probe once whether the
 * linked library has the codec.
 */
#include "catalog/SqlCipher.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <cstring>

namespace korvane::catalog {

DbError::DbError(const QString& text, bool needsPassword)
    : std::runtime_error(text.toStdString()), m_text(text), m_needsPassword(needsPassword)
{
}

void prepareCipherLibrary()
{
    // Initialises OpenSSL's crypto library without loading its error strings.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
}

QString cipherVersion()
{
    sqlite3* db = nullptr;
    // An in-memory database is enough to ask the library; a failed open may still leave a handle
    // to close.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return {};
    }
    QString version;
    sqlite3_stmt* stmt = nullptr;
    // A library without the codec does not know the pragma and answers no row.
    if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return version;
}

QString sqliteVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

bool hasCipherSupport()
{
    // A function-local static: the probe runs once per process, and its initialisation is
    // thread-safe.
    static const bool supported = !cipherVersion().isEmpty();
    return supported;
}

void ensureCipherSupport()
{
    if (!hasCipherSupport()) {
        throw DbError(QCoreApplication::translate(
            "SessionStore", "The SQLite library in use has no encryption (PRAGMA cipher_version answers nothing). "
                            "Korvane will not read or write session files without it."));
    }
}

SqlConnection::SqlConnection() = default;

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::open(const QString& path, Mode mode)
{
    close();
    m_path = path;
    // With NOMUTEX, SQLite does not serialise calls on this connection, so one connection is used
    // by one thread at a time.
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // When no handle was made, the message comes from the result code alone.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        throw DbError(QCoreApplication::translate("SessionStore", "Cannot open \"%1\": %2").arg(path, message));
    }
    // Errors come back as primary result codes.
    sqlite3_extended_result_codes(m_db, 0);
    // Another connection (a second Korvane, or the read-ahead at start-up) may
    // hold the file for a moment: wait for it rather than fail at once.
    sqlite3_busy_timeout(m_db, 3000);
}

void SqlConnection::setKey(const QByteArray& key)
{
    // What was prepared before belongs to the old key's view of the file.
    finalizeCached();
    if (sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        fail(QCoreApplication::translate("SessionStore", "set the encryption key"));
}

void SqlConnection::close() noexcept
{
    // Cached statements are finalized first; sqlite3_close_v2 would otherwise keep the connection
    // alive until they were.
    finalizeCached();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqlConnection::finalizeCached() noexcept
{
    // Clearing the list destroys each statement, whose destructor finalizes it.
    m_cached.clear();
}

void SqlConnection::exec(const QString& sql)
{
    if (tryExec(sql) != SQLITE_OK)
        fail(QCoreApplication::translate("SessionStore", "run \"%1\"").arg(sql));
}

int SqlConnection::tryExec(const QString& sql) noexcept
{
    if (!m_db)
        return SQLITE_MISUSE;
    // Runs every statement in sql and reports the code without throwing; exec turns a failure into
    // DbError naming the SQL.
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

SqlStatement& SqlConnection::cached(const char* sql)
{
    // A hit is matched by pointer first, then by content. It is reset and its bindings cleared, so
    // callers bind afresh each time; a miss is prepared once and kept until setKey or close.
    for (auto& [text, statement] : m_cached) {
        if (text == sql || std::strcmp(text, sql) == 0) {
            statement->reset();
            return *statement;
        }
    }
    auto statement = std::make_unique<SqlStatement>(*this, QString::fromUtf8(sql));
    return *m_cached.emplace_back(sql, std::move(statement)).second;
}

int SqlConnection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

QString SqlConnection::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

void SqlConnection::fail(const QString& what) const
{
    throw DbError(QCoreApplication::translate("SessionStore", "Session file \"%1\": cannot %2: %3")
                      .arg(m_path, what, errorMessage()));
}

SqlStatement::SqlStatement(SqlConnection& connection, const QString& sql) : m_connection(&connection)
{
    // Checked first so that a statement on a closed connection throws a message naming its SQL.
    if (!connection.isOpen())
        throw DbError(QCoreApplication::translate("SessionStore", "No open session file for \"%1\".").arg(sql));
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(connection.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        m_stmt = nullptr;
        connection.fail(QCoreApplication::translate("SessionStore", "prepare \"%1\"").arg(sql));
    }
}

SqlStatement::~SqlStatement()
{
    // Finalizing a null statement, as after a move, does nothing.
    sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalized before the other's is taken; the other is left
        // empty.
        sqlite3_finalize(m_stmt);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

QString SqlStatement::sqlText() const
{
    return m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
}

int SqlStatement::parameterIndex(const char* name) const
{
    // SQLite answers 0 for a name the statement does not have; the name includes its prefix
    // character.
    const int index = m_stmt ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
    if (index == 0)
        throw DbError(QCoreApplication::translate("SessionStore", "Statement \"%1\" has no parameter %2.")
                          .arg(sqlText(), QString::fromUtf8(name)));
    return index;
}

void SqlStatement::failBind(int index) const
{
    const char* name = m_stmt ? sqlite3_bind_parameter_name(m_stmt, index) : nullptr;
    m_connection->fail(QCoreApplication::translate("SessionStore", "bind %1")
                           .arg(name ? QString::fromUtf8(name) : QString::number(index)));
}

void SqlStatement::bind(int index, const QString& value)
{
    bind(index, QByteArrayView(value.toUtf8()));
}

void SqlStatement::bind(int index, QByteArrayView utf8)
{
    // Bound as text, never as a blob: the columns hold text, and a blob
    // would compare unequal to the same key written as text.
    if (!m_stmt ||
        sqlite3_bind_text64(m_stmt, index, utf8.data() ? utf8.data() : "", static_cast<sqlite3_uint64>(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        failBind(index);
}

void SqlStatement::bind(int index, qint64 value)
{
    if (!m_stmt || sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        failBind(index);
}

bool SqlStatement::step()
{
    if (!m_stmt)
        throw DbError(QCoreApplication::translate("SessionStore", "No statement to run."));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is read before the reset, and the reset lets a cached statement run again after
    // the failure.
    const QString message = m_connection->errorMessage();
    sqlite3_reset(m_stmt);
    throw DbError(QCoreApplication::translate("SessionStore", "Session file \"%1\": cannot run \"%2\": %3")
                      .arg(m_connection->path(), sqlText(), message));
}

void SqlStatement::run()
{
    // Steps until no more rows, then resets; on an error step has already reset and thrown.
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

void SqlStatement::reset() noexcept
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

int SqlStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

int SqlStatement::columnIndex(QAnyStringView name) const
{
    // Names match without regard to case; -1 when none does, which requiredColumn turns into
    // DbError.
    for (int i = 0; i < columnCount(); ++i) {
        if (QAnyStringView::compare(QUtf8StringView(sqlite3_column_name(m_stmt, i)), name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int SqlStatement::requiredColumn(QAnyStringView name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError(
            QCoreApplication::translate("SessionStore", "Session file \"%1\": field '%2' not found in \"%3\".")
                .arg(m_connection ? m_connection->path() : QString(), name.toString(), sqlText()));
    return index;
}

QString SqlStatement::columnText(int index) const
{
    const QByteArrayView utf8 = columnUtf8(index);
    // An SQL NULL gives a null QString and an empty text an empty one, so the two stay apart.
    return utf8.isNull() ? QString() : QString::fromUtf8(utf8);
}

QByteArrayView SqlStatement::columnUtf8(int index) const
{
    const auto* text = sqlite3_column_text(m_stmt, index);
    if (!text)
        return {};
    // The byte count is read after the text, so it counts the UTF-8 form just returned.
    return QByteArrayView(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_stmt, index));
}

qint64 SqlStatement::columnInt64(int index) const
{
    // An SQL NULL reads as 0.
    return sqlite3_column_int64(m_stmt, index);
}

} // namespace korvane::catalog
