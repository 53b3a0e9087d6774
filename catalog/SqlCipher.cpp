#include "catalog/SqlCipher.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <QCoreApplication>

namespace korvane::catalog {

DbError::DbError(const QString& text, bool needsPassword)
    : std::runtime_error(text.toStdString()), m_text(text), m_needsPassword(needsPassword)
{
}

void prepareCipherLibrary()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
}

QString cipherVersion()
{
    sqlite3* db = nullptr;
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

void ensureCipherSupport()
{
    static const bool supported = !cipherVersion().isEmpty();
    if (!supported) {
        throw DbError(QCoreApplication::translate(
            "SessionStore", "The SQLite library in use has no encryption (PRAGMA cipher_version answers nothing). "
                   "Korvane will not read or write session files without it."));
    }
}

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::open(const QString& path, Mode mode)
{
    close();
    m_path = path;
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        throw DbError(QCoreApplication::translate("SessionStore", "Cannot open \"%1\": %2").arg(path, message));
    }
    sqlite3_extended_result_codes(m_db, 0);
    // Another connection (a second Korvane, or the read-ahead at start-up) may
    // hold the file for a moment: wait for it rather than fail at once.
    sqlite3_busy_timeout(m_db, 3000);
}

void SqlConnection::setKey(const QByteArray& key)
{
    if (sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        fail(QCoreApplication::translate("SessionStore", "set the encryption key"));
}

void SqlConnection::close() noexcept
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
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
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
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

SqlQuery::SqlQuery(SqlConnection& connection) : m_connection(connection) {}

SqlQuery::~SqlQuery()
{
    close();
}

void SqlQuery::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    if (!m_connection.isOpen())
        throw DbError(QCoreApplication::translate("SessionStore", "No open session file for \"%1\".").arg(sql));
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_connection.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt,
                           nullptr) != SQLITE_OK) {
        m_stmt = nullptr;
        m_connection.fail(QCoreApplication::translate("SessionStore", "prepare \"%1\"").arg(sql));
    }
    const int count = sqlite3_column_count(m_stmt);
    m_fieldNames.reserve(count);
    for (int i = 0; i < count; ++i)
        m_fieldNames.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
}

void SqlQuery::bind(const QString& name, const QString& value)
{
    const int index = m_stmt ? sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData()) : 0;
    if (index == 0)
        throw DbError(QCoreApplication::translate("SessionStore", "Statement \"%1\" has no parameter %2.").arg(m_sql, name));
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_connection.fail(QCoreApplication::translate("SessionStore", "bind %1").arg(name));
}

void SqlQuery::bindBytes(const QString& name, const QByteArray& value)
{
    const int index = m_stmt ? sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData()) : 0;
    if (index == 0)
        throw DbError(QCoreApplication::translate("SessionStore", "Statement \"%1\" has no parameter %2.").arg(m_sql, name));
    if (sqlite3_bind_text(m_stmt, index, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_connection.fail(QCoreApplication::translate("SessionStore", "bind %1").arg(name));
}

void SqlQuery::open()
{
    step();
}

void SqlQuery::exec()
{
    do {
        step();
    } while (!m_eof);
}

void SqlQuery::next()
{
    if (!m_eof)
        step();
}

void SqlQuery::step()
{
    if (!m_stmt)
        throw DbError(QCoreApplication::translate("SessionStore", "No statement to run."));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return;
    }
    m_eof = true;
    if (rc != SQLITE_DONE) {
        const QString message = m_connection.errorMessage();
        sqlite3_reset(m_stmt);
        throw DbError(QCoreApplication::translate("SessionStore", "Session file \"%1\": cannot run \"%2\": %3")
                          .arg(m_connection.path(), m_sql, message));
    }
}

void SqlQuery::close() noexcept
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_fieldNames.clear();
    m_eof = true;
}

int SqlQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString SqlQuery::fieldText(int index) const
{
    const auto* text = sqlite3_column_text(m_stmt, index);
    if (!text)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_stmt, index));
}

QByteArrayView SqlQuery::fieldUtf8(int index) const
{
    const auto* text = sqlite3_column_text(m_stmt, index);
    if (!text)
        return {};
    return QByteArrayView(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_stmt, index));
}

int SqlQuery::requiredField(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QCoreApplication::translate("SessionStore", "Session file \"%1\": field '%2' not found in \"%3\".")
                          .arg(m_connection.path(), name, m_sql));
    return index;
}

QString SqlQuery::fieldByName(const QString& name) const
{
    const int index = requiredField(name);
    // Past the last row there is no value: reads as empty, like a NULL.
    if (!m_stmt || m_eof)
        return {};
    return fieldText(index);
}

} // namespace korvane::catalog
