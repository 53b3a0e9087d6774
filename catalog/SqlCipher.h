#pragma once

// Thin data-access layer over the SQLCipher C API: a connection and its
// prepared statements. The session store is its only user; nothing here knows
// about session files.

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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

// Whether cipherVersion() is not empty; asked of the library once.
bool hasCipherSupport();
// Throws DbError when cipherVersion() is empty: session files must never be
// written unencrypted by accident.
void ensureCipherSupport();

class SqlStatement;

// One connection to a database file. Statements that run often are kept
// prepared here (cached()) for as long as the connection is open with the
// same key: close() and setKey() finalize them first.
class SqlConnection {
public:
    enum class Mode { ReadOnly, ReadWrite };

    SqlConnection();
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

    // Runs fixed SQL text that takes no parameters and returns no rows. Throws DbError.
    void exec(const QString& sql);
    // Like exec(), but returns the SQLite result code instead of throwing.
    int tryExec(const QString& sql) noexcept;

    // The statement of this fixed SQL text, prepared on first use and kept
    // for the next: reset, with no value bound. Throws DbError.
    SqlStatement& cached(const char* sql);
    // Rows the last INSERT, UPDATE or DELETE changed (an UPDATE counts every
    // row it matched, also one that already held the values).
    int changes() const;

    QString errorMessage() const;
    [[noreturn]] void fail(const QString& what) const;

private:
    void finalizeCached() noexcept;

    sqlite3* m_db = nullptr;
    QString m_path;
    std::vector<std::pair<const char*, std::unique_ptr<SqlStatement>>> m_cached;
};

// One prepared statement. Values are bound by number (from 1) or by name
// (":CID"), never spliced into its text; step() walks its rows. Finalized
// with the object. A statement must not outlive the close() of its connection
// unless it is finalized first (cached statements are).
class SqlStatement {
public:
    SqlStatement() = default;
    // Prepares sql on an open connection. Throws DbError.
    SqlStatement(SqlConnection& connection, const QString& sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;

    bool isValid() const { return m_stmt != nullptr; }

    // Text values. A QByteArray or view is taken as UTF-8 as it stands (a key
    // stays in buffers that are wiped, never in a QString). Throw DbError.
    void bind(int index, const QString& value);
    void bind(int index, QByteArrayView utf8);
    void bind(int index, qint64 value);
    template <typename T> void bind(const char* name, const T& value) { bind(parameterIndex(name), value); }
    // Number of a named parameter; throws DbError when the statement has none of that name.
    int parameterIndex(const char* name) const;

    // Runs to the next row: true when there is one, false at the end. Throws DbError.
    bool step();
    // Runs a statement that returns no rows to its end. Throws DbError.
    void run();
    // Back to before the first step, with no value bound.
    void reset() noexcept;

    int columnCount() const;
    // Column number by name, letters compared without regard to case; -1 when absent.
    int columnIndex(QAnyStringView name) const;
    // Column number by name; throws DbError when there is no such column.
    int requiredColumn(QAnyStringView name) const;
    // Text of a column of the current row; NULL reads as the empty text.
    QString columnText(int index) const;
    // The same as the column's UTF-8 bytes, valid until the statement moves.
    QByteArrayView columnUtf8(int index) const;
    qint64 columnInt64(int index) const;

private:
    [[noreturn]] void failBind(int index) const;
    QString sqlText() const;

    SqlConnection* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace korvane::catalog
