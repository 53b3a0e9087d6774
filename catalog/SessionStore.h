#pragma once

// SessionStore is the only code that talks to the session file: an SQLCipher database
// with the tables CATEGORY (folders) and SESSION (sessions and their notes).
//
// The file is opened for each operation and closed after it; every open checks
// the encryption and the schema again, so a file replaced by another program
// between two operations is handled on the next one. selectFolders and
// selectSessions leave their result open for the caller to walk with atEnd,
// value and next, ending with close.
//
// Errors are raised as DbError with a text that names the file.

#include "catalog/FileKey.h"
#include "catalog/FolderRecord.h"
#include "catalog/SessionRecord.h"
#include "catalog/SessionTable.h"
#include "catalog/SqlCipher.h"

#include <QHash>
#include <QString>
#include <QStringList>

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

// The folder and session records of a session file, in the order of its rows;
// their keys (and a session's folder key) come from the key columns.
struct SessionList {
    QList<FolderRecord> folderRecords;
    SessionTable sessionRecords;

    // Reads every row of a query of all CATEGORY (folders) or SESSION rows.
    void readFolders(SqlStatement& query);
    void readSessions(SqlStatement& query);
    // Makes room for the sessions of a file of that size.
    void reserveFor(qint64 fileBytes);
};

// Changes to the file that are written together, in one transaction: all of
// them or none.
class StoreBatch {
public:
    // Inserts the folder row, or changes its record.
    void putFolder(const QString& folderKey, const QString& data);
    // Deletes the folder row only (its sessions are deleted one by one).
    void deleteFolder(const QString& folderKey);
    // Inserts the session row, or changes its folder and its record together.
    void putSession(const QString& folderKey, const QString& sessionKey, const QString& data);
    // The same, with the notes text of the row (a row brought back).
    void putSession(const QString& folderKey, const QString& sessionKey, const QString& data, const QString& note);
    void deleteSession(const QString& sessionKey);
    bool isEmpty() const { return m_changes.isEmpty(); }

private:
    friend class SessionStore;
    enum class Kind { PutFolder, DeleteFolder, PutSession, PutSessionWithNote, DeleteSession };
    struct Change {
        Kind kind;
        QString folderKey;
        QString sessionKey;
        QString data;
        QString note;
    };
    QList<Change> m_changes;
};

class SessionStore {
public:
    // cipherSetting: the passphrase of every session file this object opens.
    explicit SessionStore(const QString& cipherSetting);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // A second passphrase an existing file may open with (the built-in one,
    // where the setting names another); new and re-encrypted files get cipherSetting.
    void setFallbackCipher(const QString& passphrase) { m_fallbackCipher = passphrase; }

    QString sessionFile() const { return m_file; }
    // Another file forgets the key of the last one.
    void setSessionFile(const QString& file);

    // The key of the file when a master password protects it; null while the
    // built-in passphrase opens it. Kept only while the file is in use.
    const std::shared_ptr<const FileKey>& fileKey() const { return m_fileKey; }
    void setFileKey(std::shared_ptr<const FileKey> key);
    bool hasMasterPassword() const { return m_fileKey != nullptr; }

    // The key a password gives an existing file: Korvane's strength first,
    // then SQLCipher 3's default (files made with its shell or another
    // passphrase). Null when neither opens it. Reads only, never writes; safe on
    // any thread; throws nothing. Costs one derivation when the password is
    // right and at Korvane's strength.
    static std::shared_ptr<const FileKey> unlock(const QString& path, const QByteArray& password);
    // Whether key (one remembered earlier) opens the file as it is now. Reads
    // only; throws nothing.
    static bool keyOpensFile(const QString& path, const FileKey& key);

    // Writes the file anew under newKey (null: the built-in passphrase): a copy
    // beside it, flushed and checked with the new key, then renamed over it, so
    // that a crash at any moment leaves the old file or the new one whole.
    // Keeps user_version and the file's permissions. Throws DbError, leaving
    // the file and the key in use as they were.
    void changeKey(std::shared_ptr<const FileKey> newKey);

    // Creates the file (encrypted) or encrypts and upgrades an existing one.
    void initialize();
    // initialize for another file, leaving this object's file as it is: the way to
    // check a file before switching to it.
    void initializeOther(const QString& file, std::shared_ptr<const FileKey> key = {}) const;
    void close();

    void selectFolders();
    void selectSessions();
    bool atEnd() const;
    bool next();
    QString value(const QString& fieldName) const;

    // Each save is one transaction: an UPDATE of the row with that key, and an
    // INSERT when there is none. A row that is there keeps its rowid and its
    // other columns (a session its folder and its notes).
    void saveFolder(const QString& folderKey, const QString& data);
    void deleteFolder(const QString& folderKey);
    void saveSession(const QString& folderKey, const QString& sessionKey, const QString& data);
    void deleteSession(const QString& sessionKey);
    QString note(const QString& sessionKey);
    // The notes of those sessions that have any, by session key.
    QHash<QString, QString> notes(const QStringList& sessionKeys);
    // The notes of every session that has any, by session key, in one query.
    QHash<QString, QString> allNotes();
    // Writes every change of the batch in one transaction; on a failure
    // nothing of it is in the file.
    void apply(const StoreBatch& batch);
    // False when no session row has that SID: nothing was written.
    bool saveNote(const QString& sessionKey, const QString& noteText);

    bool isOpen() const;

    // Every folder and session row, each record parsed; closes the file after.
    SessionList readAll();

    // The rows read ahead for this file (prefetchSessionList), once, provided
    // the file opens with every check of a normal open (errors are thrown as
    // by selectFolders) and has not changed since it was read. Empty when
    // nothing was read ahead: the caller reads the tables itself.
    std::optional<SessionList> takeReadAhead();

private:
    void openConnection();
    void createTables();
    void setSynchronous();
    void createEncryptedFile();
    void encryptInPlace();
    // Opens with key, or with the built-in passphrase when key is null.
    void openKeyed(SqlConnection& connection, const QString& path, SqlConnection::Mode mode, const FileKey* key) const;
    void selectAll(const char* sql);
    // Runs an operation between openConnection and close; closes also on failure.
    void withOpenFile(const std::function<void()>& body);
    // The same inside BEGIN IMMEDIATE ... COMMIT; rolled back on a failure.
    void transaction(const std::function<void()>& body);

    QString m_file;
    QString m_cipher;
    QString m_fallbackCipher;
    std::shared_ptr<const FileKey> m_fileKey;
    std::unique_ptr<SqlConnection> m_connection;
    // The rows of selectFolders or selectSessions, walked by next().
    SqlStatement m_cursor;
    bool m_cursorAtEnd = true;
};

// Starts deriving the key of an existing session file on a thread of its own,
// so that the first open of the file does not wait for all of it.
void prefetchKey(const QString& path, const QString& cipherSetting);
// Reads the folders and sessions of an encrypted session file on a thread of
// its own once its key is known, for SessionStore::takeReadAhead. It never writes: a
// file that is plain, has a journal or cannot be read is left to the normal open.
void prefetchSessionList(const QString& path, const QString& cipherSetting);
// Whether the rows of that file are being read ahead right now (taking them
// would wait).
bool isReadingAhead(const QString& path);

namespace testing {
// Steps of the in-place encryption of a plain file, for tests that interrupt it.
enum class EncryptStep { TempCreated, Exported, Verified };
// A hook called at each step; a throwing hook stands for a crash or a full disk.
void setEncryptStepHook(std::function<void(EncryptStep)> hook);
// A hook called after each statement of SessionStore::apply with its number
// (from 1); a throwing hook stands for a failure in the middle of a batch.
void setBatchStatementHook(std::function<void(int)> hook);
} // namespace testing

} // namespace korvane::catalog
