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
#include "catalog/SessionTable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvane::catalog {

class SessionStore;

// Folders and sessions chosen together (the tree's selection).
struct Selection {
    QStringList folders;
    QStringList sessions;
    bool isEmpty() const { return folders.isEmpty() && sessions.isEmpty(); }
};

// What removing a selection takes with it: every folder and session under the
// chosen folders as well, and the notes of all those sessions.
struct RemovalCount {
    int folders = 0;
    int sessions = 0;
    int notes = 0;
};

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
    // A session of the file, made whole; nothing when the file has no session of that key.
    std::optional<SessionRecord> session(const QString& key) const;
    bool hasSession(const QString& key) const { return m_sessions.contains(key); }
    // Parts of a session without the whole record; empty (false) when there is none.
    QString sessionName(const QString& key) const;
    QString sessionFolder(const QString& key) const;
    bool isRdpSession(const QString& key) const;
    // The sessions of a folder, in the order of the file: their keys, or the records.
    QStringList sessionKeysIn(const QString& folderKey) const;
    QList<SessionRecord> sessionsIn(const QString& folderKey) const;
    // The folders directly in a folder (empty: at the top level), in the order
    // of the file.
    QList<const FolderRecord*> foldersIn(const QString& parentKey) const;
    // Where a folder lies: its parent when that is a folder of the file that
    // does not lie in the folder itself, else the top level (empty). A file
    // whose parents go round in a circle shows those folders at the top level.
    QString parentOf(const QString& folderKey) const;
    // Whether the folder is ancestorKey or lies anywhere below it.
    bool isWithin(const QString& folderKey, const QString& ancestorKey) const;
    // The selection with everything below its folders: folders (the chosen
    // ones first, each before what lies in it) and sessions, each once.
    Selection expand(const Selection& selection) const;
    int sessionCount() const { return static_cast<int>(m_sessions.size()); }

    // Adds the folder, or changes the one with its key.
    bool saveFolder(const FolderRecord& folder, QString* error);
    // Removes the folder with everything below it and the notes, in one
    // transaction (as remove()).
    bool removeFolder(const QString& key, QString* error);
    // Adds the session, or changes the one with its key. A session keeps the
    // folder it was filed under.
    bool saveSession(const SessionRecord& session, QString* error);
    bool removeSession(const QString& key, QString* error);

    // What remove() would take with it (reads the notes from the file).
    bool countRemoval(const Selection& selection, RemovalCount* count, QString* error);
    // Removes the folders with everything below them and the sessions, with
    // their notes, in one transaction.
    bool remove(const Selection& selection, QString* error);
    // Moves the folders into the target folder (empty: the top level) and the
    // sessions into it (a folder), in one transaction; a session's row and its
    // record say the same folder afterwards. A folder never goes into itself
    // or below itself: false with a message then, and nothing moves.
    bool move(const Selection& selection, const QString& targetKey, QString* error);
    // Adds "<name> (copy)" of each session in its folder, with every field
    // but the key, in one transaction; *copyKeys receives the new keys.
    bool duplicateSessions(const QStringList& keys, QStringList* copyKeys, QString* error);

    // Adds new folders (parents before what lies in them) and sessions, with
    // the notes text of some sessions, in one transaction (an import).
    bool addAll(const QList<FolderRecord>& folders, const QList<SessionRecord>& sessions,
                const QHash<QString, QString>& notes, QString* error);

    // The last remove, move, duplicate or addAll can be taken back, as long as
    // the file stays open; nothing of it is written anywhere but the file.
    bool canUndo() const { return m_undo != nullptr; }
    bool undo(QString* error);

    // The notes text of a session (empty when it has none).
    bool note(const QString& sessionKey, QString* text, QString* error);
    // The notes texts of those sessions that have any, by session key: of the
    // sessions given, or of every session when keys is empty.
    bool notes(const QStringList& keys, QHash<QString, QString>* notes, QString* error);
    // False with an empty *error when the session is no longer in the file.
    // Emits noteChanged once the file has the text.
    bool saveNote(const QString& sessionKey, const QString& text, QString* error);

    // The store under the catalogue, for the few who need the file itself.
    SessionStore& store() { return *m_store; }

Q_SIGNALS:
    // Everything may have changed: another file, or the file read again.
    void reset();
    // A folder added is announced with everything that lies in it already;
    // a folder removed takes everything below it along, unannounced.
    void folderAdded(const QString& key);
    void folderChanged(const QString& key);
    void folderRemoved(const QString& key);
    void sessionAdded(const QString& key);
    void sessionChanged(const QString& key);
    void sessionRemoved(const QString& key);
    // The notes of a session were saved. (A session added with its notes is
    // announced by sessionAdded alone.)
    void noteChanged(const QString& sessionKey);
    // Folders now lie in other folders (or at the top level), sessions in
    // other folders: everything that moved in one change, announced once.
    void moved(const QStringList& folderKeys, const QStringList& sessionKeys);
    void undoChanged(bool available);

private:
    bool read(QString* error);
    void clear();
    void index();
    // After a read: keeps only the records the index points at.
    void dropUnindexed();
    // In memory, after the file has it.
    void addFolderRecord(const FolderRecord& folder);
    void addSessionRecord(const SessionRecord& session);
    // Drops the records and their keys from the indexes and key lists.
    void dropRecords(const QStringList& folderKeys, const QStringList& sessionKeys);
    // Takes sessions out of their folders' key lists (folder key → session keys).
    void removeFromKeyLists(const QHash<QString, QSet<QString>>& leaving);
    // Writes the records (and the notes some sessions have) in one
    // transaction, then takes them into memory and announces them.
    bool putAll(const QList<FolderRecord>& folders, const QList<SessionRecord>& sessions,
                const QHash<QString, QString>& notes, QString* error);
    // In memory and announced, after the file has them: the records in their
    // new place, and the folder each session lay in before.
    void applyMoves(const QList<FolderRecord>& folders, const QList<SessionRecord>& sessions,
                    const QList<QPair<QString, QString>>& oldFolders);
    struct UndoStep;
    void setUndo(std::unique_ptr<UndoStep> step);

    std::unique_ptr<SessionStore> m_store;
    bool m_needsPassword = false;
    QList<FolderRecord> m_folders;
    // The records as read, in no particular order once sessions are removed,
    // found by key through the table's own index (a record is kept once,
    // packed: the catalogue of a large file is most of the program's memory).
    SessionTable m_sessions;
    // Session keys of each folder key, in the order of the file.
    QHash<QString, QStringList> m_sessionKeys;
    QHash<QString, qsizetype> m_folderIndex;
    std::unique_ptr<UndoStep> m_undo;
};

} // namespace korvane::catalog
