#pragma once

// SessionStore is the only code that talks to the session file: an SQLCipher database
// with the tables CATEGORY (folders) and SESSION (sessions and their notes).
//
// The file is opened for each operation and closed after it; every open checks
// the encryption and the schema again, so a file replaced by another program
// between two operations is handled on the next one. SelectCategory and
// SelectSession leave their result open for the caller to walk with Eof,
// GetDBValue and Next, ending with Close.
//
// Errors are raised as DbError with a text that names the file.

#include "catalog/SqlCipher.h"
#include "catalog/FolderRecord.h"
#include "catalog/SessionRecord.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane::catalog {

// The schema, as written into every session file.
inline constexpr const char* kCreateCategorySql =
    "CREATE TABLE CATEGORY(CID              TEXT UNIQUE,DATA             TEXT, PRIMARY KEY(CID DESC) );";
inline constexpr const char* kCreateSessionSql =
    "CREATE TABLE SESSION(SID              TEXT UNIQUE,CID              TEXT,DATA             TEXT,NOTE             "
    "TEXT, PRIMARY KEY(SID DESC) );";
inline constexpr const char* kAddNoteColumnSql = "ALTER TABLE SESSION ADD NOTE TEXT";

// The folder and session rows of a session file, each record already read.
struct SessionList {
    struct Row {
        QString cid;  // the folder's key; for a session, its folder
        QString key;  // CID of a folder, SID of a session
        QString data; // the stored record text
    };
    QList<Row> folders;
    QList<Row> sessions;
    // The rows' records, parsed, in the same order; keys from the key columns.
    QList<FolderRecord> folderRecords;
    QList<SessionRecord> sessionRecords;
};

class SessionStore {
public:
    // cipherSetting: the passphrase of every session file this object opens.
    explicit SessionStore(const QString& cipherSetting);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    QString DBFile() const { return FDBFile; }
    void SetDBFile(const QString& file);

    // Creates the file (encrypted) or encrypts and upgrades an existing one.
    void InitDB();
    // InitDB for another file, leaving this object's file as it is: the way to
    // check a file before switching to it.
    void InitOtherDB(const QString& file) const;
    void Close();

    void SelectCategory();
    void SelectSession();
    bool Eof() const;
    bool Next();
    QString GetDBValue(const QString& FieldName) const;

    void AddGroup(const QString& CID, const QString& CData);
    void DeleteGroup(const QString& CID);
    void AddSession(const QString& CID, const QString& SID, const QString& SData);
    void DeleteSession(const QString& SID);
    QString GetNote(const QString& SID);
    // False when no session row has that SID: nothing was written.
    bool AddNote(const QString& SID, const QString& NoteData);

    bool IsOpen() const;

    // The rows read ahead for this file (PrefetchSessionList), once, provided
    // the file opens with every check of a normal open (errors are thrown as
    // by SelectCategory) and has not changed since it was read. Empty when
    // nothing was read ahead: the caller reads the tables itself.
    std::optional<SessionList> TakeReadAhead();

private:
    void OpenConnection();
    void CreateTables();
    void SetSynchronous();
    void CreateEncryptedFile();
    void EncryptInPlace();
    void OpenKeyed(SqlConnection& connection, const QString& path, SqlConnection::Mode mode) const;
    void SelectAll(const QString& sql);
    // Runs a write operation between OpenConnection and Close; Close also on failure.
    void Write(const std::function<void()>& body);

    QString FDBFile;
    QString FCipher;
    std::unique_ptr<SqlConnection> FDConn;
    std::unique_ptr<SqlQuery> FDQuery;
};

// Starts deriving the key of an existing session file on a thread of its own,
// so that the first open of the file does not wait for all of it.
void PrefetchKey(const QString& path, const QString& cipherSetting);
// Reads the folders and sessions of an encrypted session file on a thread of
// its own once its key is known, for SessionStore::TakeReadAhead. It never writes: a
// file that is plain, has a journal or cannot be read is left to the normal open.
void PrefetchSessionList(const QString& path, const QString& cipherSetting);

namespace testing {
// Steps of the in-place encryption of a plain file, for tests that interrupt it.
enum class EncryptStep { TempCreated, Exported, Verified };
// A hook called at each step; a throwing hook stands for a crash or a full disk.
void SetEncryptStepHook(std::function<void(EncryptStep)> hook);
} // namespace testing

} // namespace korvane::catalog
