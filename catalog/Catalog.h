#pragma once

// The catalogue: the folders and sessions of the open session file, held in
// memory as records, and every change to them. It is the only way the rest of
// Korvane reads or changes the file: each change is written first and, once
// it is in the file, made in memory and announced by a signal, so views follow
// one change at a time instead of reading the file again.
//
// Errors: every operation that touches the file returns false and fills
// *error with a text that names the file and the reason; nothing changes in
// memory then. Qt Core only.

#include "catalog/FileKey.h"
#include "catalog/FolderRecord.h"
#include "catalog/SessionRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvane::catalog {

class SessionStore;

class Catalog : public QObject {
    Q_OBJECT
public:
    // cipherSetting: the passphrase of every session file this catalogue opens.
    explicit Catalog(const QString& cipherSetting, QObject* parent = nullptr);
    ~Catalog() override;

    // The open session file, empty while none is open.
    QString fileName() const;
    bool isOpen() const { return !fileName().isEmpty(); }

    // Switches to another session file. The file is checked (a plain one
    // encrypted, an older one upgraded) before anything switches: a file that
    // cannot be opened leaves the current one in use. Emits reset().
    // key: the file's key when a master password protects it.
    bool open(const QString& file, QString* error, std::shared_ptr<const FileKey> key = {});
    // Makes a new, empty session file there (replacing a file of that name)
    // and switches to it, with the same rule as open().
    bool create(const QString& file, QString* error);
    // Uses the file without checking it first and reads it (start-up): on a
    // failure the file stays the current one, with nothing read.
    bool load(const QString& file, QString* error, std::shared_ptr<const FileKey> key = {});
    // Whether the last open, load or read failed because the file wants its
    // master password (or is no session file at all: the two look alike).
    bool lastErrorNeedsPassword() const { return m_needsPassword; }
    // No file any more: the records and the key are forgotten. Emits reset().
    void closeFile();

    // Whether a master password protects the open file.
    bool hasMasterPassword() const;
    // The open file's key; null while the built-in passphrase opens it.
    std::shared_ptr<const FileKey> fileKey() const;
    // Writes the open file anew under key (null: the built-in passphrase).
    // The records do not change; on failure the file and its key stay as they were.
    bool changeKey(std::shared_ptr<const FileKey> key, QString* error);

    // In the order of the file.
    const QList<FolderRecord>& folders() const { return m_folders; }
    const FolderRecord* folder(const QString& key) const;
    const SessionRecord* session(const QString& key) const;
    // The sessions of a folder, in the order of the file.
    QList<const SessionRecord*> sessionsIn(const QString& folderKey) const;
    int sessionCount() const { return static_cast<int>(m_sessions.size()); }

    // Adds the folder, or changes the one with its key.
    bool saveFolder(const FolderRecord& folder, QString* error);
    // Removes the folder with its sessions and their notes, in one transaction.
    bool removeFolder(const QString& key, QString* error);
    // Adds the session, or changes the one with its key. A session keeps the
    // folder it was filed under.
    bool saveSession(const SessionRecord& session, QString* error);
    bool removeSession(const QString& key, QString* error);

    // The notes text of a session (empty when it has none).
    bool note(const QString& sessionKey, QString* text, QString* error);
    // False with an empty *error when the session is no longer in the file.
    bool saveNote(const QString& sessionKey, const QString& text, QString* error);

    // The store under the catalogue, for the few who need the file itself.
    SessionStore& store() { return *m_store; }

Q_SIGNALS:
    // Everything may have changed: another file, or the file read again.
    void reset();
    void folderAdded(const QString& key);
    void folderChanged(const QString& key);
    void folderRemoved(const QString& key);
    void sessionAdded(const QString& key);
    void sessionChanged(const QString& key);
    void sessionRemoved(const QString& key);

private:
    bool read(QString* error);
    void clear();
    void index();
    // After a read: keeps only the records the index points at.
    void dropUnindexed();
    void eraseSession(qsizetype at);

    std::unique_ptr<SessionStore> m_store;
    bool m_needsPassword = false;
    QList<FolderRecord> m_folders;
    // The records as read, in no particular order once sessions are removed,
    // found through m_sessionIndex (a record is kept once, not copied into a
    // hash's nodes: the catalogue of a large file is most of the program's memory).
    QList<SessionRecord> m_sessions;
    QHash<QString, qsizetype> m_sessionIndex;
    // Session keys of each folder key, in the order of the file.
    QHash<QString, QStringList> m_sessionKeys;
    QHash<QString, qsizetype> m_folderIndex;
};

} // namespace korvane::catalog
