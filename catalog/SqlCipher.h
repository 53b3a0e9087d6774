#pragma once

// Thin data-access layer over the SQLCipher C API: one connection, one
// statement with named parameters and a forward cursor. The session store is
// its only user; nothing here knows about session files.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::catalog {

// Error raised by the session store. Its text names the file and what failed,
// ready to be shown to the user as it stands.
// needsPassword: the file is encrypted, and neither the built-in passphrase
// nor the key in hand opens it (a master password is wanted; a file that is
// no database at all looks the same).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, bool needsPassword = false);
    QString text() const { return m_text; }
    bool needsPassword() const { return m_needsPassword; }

private:
    QString m_text;
    bool m_needsPassword = false;
};

// Sets the cipher library up before anything else uses it: without the
// texts of its error codes, which nothing here shows and which would add
// half a megabyte to every process. Call first thing in main().
void prepareCipherLibrary();

// Version of the SQLCipher library in this process, empty when the SQLite
// library that answers has no page encryption (a plain libsqlite3 won the link).
QString cipherVersion();
// Version of the SQLite library SQLCipher is built on, as it reports itself.
QString sqliteVersion();

// Throws DbError when cipherVersion() is empty: session files must never be
// written unencrypted by accident.
void ensureCipherSupport();

class SqlConnection {
public:
    enum class Mode { ReadOnly, ReadWrite };

    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens an existing file. Throws DbError.
    void open(const QString& path, Mode mode);
    // Gives the codec its key: a passphrase, or a raw key written as x'<hex>'.
    void setKey(const QByteArray& key);
    void close() noexcept;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    QString path() const { return m_path; }

    // Runs SQL text that takes no parameters and returns no rows. Throws DbError.
    void exec(const QString& sql);
    // Like exec(), but returns the SQLite result code instead of throwing.
    int tryExec(const QString& sql) noexcept;

    QString errorMessage() const;
    [[noreturn]] void fail(const QString& what) const;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

// One prepared statement with named parameters (":CID") and a forward cursor.
// setSql() closes any previous result, as a new SQL text does.
class SqlQuery {
public:
    explicit SqlQuery(SqlConnection& connection);
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    void setSql(const QString& sql);
    void bind(const QString& name, const QString& value);
    // Binds bytes as text without making a QString of them (a key stays in buffers that are wiped).
    void bindBytes(const QString& name, const QByteArray& value);
    // Runs the statement and stands on the first row (or at the end).
    void open();
    // Runs the statement to completion.
    void exec();
    bool eof() const { return m_eof; }
    // Moves to the next row; past the last row eof() becomes true.
    void next();
    bool active() const { return m_stmt != nullptr; }
    void close() noexcept;

    int fieldCount() const { return m_fieldNames.size(); }
    // Column index by name, letters compared without regard to case; -1 when absent.
    int fieldIndex(const QString& name) const;
    // Text of a column of the current row; NULL reads as the empty text.
    QString fieldText(int index) const;
    // The same as the column's UTF-8 bytes, valid until the cursor moves.
    QByteArrayView fieldUtf8(int index) const;
    // Column index by name; throws DbError when there is no such column.
    int requiredField(const QString& name) const;
    // Throws DbError when there is no such column; past the last row every column reads as empty.
    QString fieldByName(const QString& name) const;

private:
    void step();

    SqlConnection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    QStringList m_fieldNames;
    bool m_eof = true;
};

} // namespace korvane::catalog
