/*
 * Holds the open session file's folders and sessions in memory and changes them only after the
 * SessionStore has taken each change. open, load and read fill the folder list and its
 * key-to-position index, the packed session table and the per-folder lists of session keys; those
 * four must agree, and index() rebuilds the folder index whenever folders leave the list. A change
 * to the file is built as a StoreBatch or a single store call and run through attempt(); only on
 * success are the in-memory records updated and signals emitted. remove, move and addAll also
 * leave one UndoStep, which undo() replays against the current records and then drops.
 */
#include "catalog/Catalog.h"

#include "catalog/SessionStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace korvane::catalog {

namespace {

// Runs a store operation; a DbError becomes false and its text.
template <typename Operation>
bool attempt(QString* error, Operation&& operation, bool* needsPassword = nullptr)
{
    // Cleared first, so a successful operation reports no password need; only a caught DbError can
    // set it.
    if (needsPassword)
        *needsPassword = false;
    // Only DbError is caught; any other exception leaves this function.
    try {
        operation();
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
        if (needsPassword)
            *needsPassword = e.needsPassword();
        return false;
    }
}

} // namespace

// One change that can be taken back; only the fields for its kind are filled.
struct Catalog::UndoStep {
    enum class Kind { Remove, Move, Add };
    Kind kind = Kind::Remove;
    // Remove: what went, parents before what lies in them, and the notes.
    QList<FolderRecord> folders;
    QList<SessionRecord> sessions;
    QHash<QString, QString> notes;
    // Move: where each folder and session lay before.
    QList<QPair<QString, QString>> folderParents;
    QList<QPair<QString, QString>> sessionFolders;
    // Add (a duplicate, an import): what was made.
    QStringList addedFolders;
    QStringList addedSessions;
};

Catalog::Catalog(const QString& cipherSetting, QObject* parent)
    : QObject(parent), m_store(std::make_unique<SessionStore>(cipherSetting))
{
}

Catalog::~Catalog() = default;

QString Catalog::fileName() const
{
    return m_store->sessionFile();
}

bool Catalog::open(const QString& file, QString* error, std::shared_ptr<const FileKey> key)
{
    // The file is checked before anything switches, so on failure the current file, its key and
    // the records stay in use.
    if (!attempt(error, [&] { m_store->initializeOther(file, key); }, &m_needsPassword))
        return false;
    m_store->setSessionFile(file);
    m_store->setFileKey(std::move(key));
    // Also drops the undo step, which refers to records of the previous file.
    clear();
    // Kept apart so *error is written only when the read fails.
    QString readError;
    const bool done = read(&readError);
    // Sent even after a failed read, because memory was already cleared above.
    Q_EMIT reset();
    if (!done && error)
        *error = readError;
    return done;
}

bool Catalog::create(const QString& file, QString* error)
{
    // The user has confirmed the overwrite; a file that cannot be deleted is
    // opened with what it holds.
    if (QFileInfo::exists(file))
        QFile::remove(file);
    // No key is passed, so the new file is opened under the built-in passphrase.
    return open(file, error);
}

bool Catalog::load(const QString& file, QString* error, std::shared_ptr<const FileKey> key)
{
    // Unlike open(), nothing checks the file first: it becomes the current file even when the read
    // below fails, leaving memory empty.
    m_store->setSessionFile(file);
    m_store->setFileKey(std::move(key));
    clear();
    const bool done = read(error);
    Q_EMIT reset();
    return done;
}

void Catalog::closeFile()
{
    // The store is closed before the name is emptied; afterwards isOpen() is false.
    m_store->close();
    m_store->setSessionFile(QString());
    m_store->setFileKey(nullptr);
    clear();
    Q_EMIT reset();
}

bool Catalog::hasMasterPassword() const
{
    return m_store->hasMasterPassword();
}

std::shared_ptr<const FileKey> Catalog::fileKey() const
{
    return m_store->fileKey();
}

bool Catalog::changeKey(std::shared_ptr<const FileKey> key, QString* error)
{
    return attempt(error, [&] { m_store->changeKey(std::move(key)); });
}

bool Catalog::read(QString* error)
{
    return attempt(error, [&] {
        // At start-up the rows were read ahead while the window was being built.
        std::optional<SessionList> ahead = m_store->takeReadAhead();
        // When rows were read ahead, the store is closed before they are taken into memory.
        if (ahead)
            m_store->close();
        SessionList list = ahead ? std::move(*ahead) : m_store->readAll();
        m_folders = std::move(list.folderRecords);
        m_sessions = std::move(list.sessionRecords);
        // A key a damaged file holds twice keeps its last record (the table's
        // index points at it).
        bool twice = false;
        for (qsizetype i = 0; i < m_sessions.size(); ++i) {
            // Every row's key goes into its folder's list, duplicates included; a row is
            // duplicated when the table's index names another row for its key, e.g. key K at rows
            // 2 and 5 with the index at 5 makes row 2 fail the test.
            m_sessionKeys[m_sessions.folderKey(i)].append(m_sessions.key(i));
            twice = twice || m_sessions.indexOf(m_sessions.key(i)) != i;
        }
        // The lists grew a key at a time: their spare room goes.
        for (QStringList& keys : m_sessionKeys)
            keys.squeeze();
        // Only when a duplicate was seen is the table rebuilt.
        if (twice)
            dropUnindexed();
        // Only folders get an index here; sessions are found through the table's own index.
        index();
    }, &m_needsPassword);
}

void Catalog::clear()
{
    m_folders.clear();
    m_sessions.clear();
    m_sessionKeys.clear();
    m_folderIndex.clear();
    setUndo(nullptr);
}

void Catalog::index()
{
    // A key held twice ends up at its last position, since each insert overwrites the one before.
    // Positions point into m_folders, so any removal from the list needs this rebuild.
    m_folderIndex.clear();
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        m_folderIndex.insert(m_folders.at(i).key, i);
}

const FolderRecord* Catalog::folder(const QString& key) const
{
    const auto it = m_folderIndex.constFind(key);
    // The pointer is into m_folders and stays valid only until that list changes.
    return it == m_folderIndex.constEnd() ? nullptr : &m_folders.at(*it);
}

std::optional<SessionRecord> Catalog::session(const QString& key) const
{
    // The record comes back by value, built from its table row.
    const qsizetype row = m_sessions.indexOf(key);
    if (row < 0)
        return std::nullopt;
    return m_sessions.at(row);
}

QString Catalog::sessionName(const QString& key) const
{
    const qsizetype row = m_sessions.indexOf(key);
    return row < 0 ? QString() : m_sessions.name(row);
}

QString Catalog::sessionFolder(const QString& key) const
{
    const qsizetype row = m_sessions.indexOf(key);
    return row < 0 ? QString() : m_sessions.folderKey(row);
}

bool Catalog::isRdpSession(const QString& key) const
{
    const qsizetype row = m_sessions.indexOf(key);
    return row >= 0 && m_sessions.isRdp(row);
}

void Catalog::dropUnindexed()
{
    // The rows are copied into a fresh table in their order; with K at rows 2 and 5 and the index
    // at 5, row 2 is skipped and row 5 kept.
    SessionTable kept;
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions.indexOf(m_sessions.key(i)) == i)
            kept.append(m_sessions.at(i));
    }
    m_sessions = std::move(kept);
}

QStringList Catalog::sessionKeysIn(const QString& folderKey) const
{
    QStringList keys = m_sessionKeys.value(folderKey);
    // A folder's key list can name keys whose records are gone, so each key is checked against the
    // table.
    keys.removeIf([this](const QString& key) { return !m_sessions.contains(key); });
    return keys;
}

QList<SessionRecord> Catalog::sessionsIn(const QString& folderKey) const
{
    QList<SessionRecord> result;
    for (const QString& key : m_sessionKeys.value(folderKey)) {
        // Keys without a row in the table are skipped, as in sessionKeysIn().
        if (const qsizetype row = m_sessions.indexOf(key); row >= 0)
            result.append(m_sessions.at(row));
    }
    return result;
}

bool Catalog::saveFolder(const FolderRecord& folder, QString* error)
{
    // The record is written under its key before memory changes; whether it counts as added or
    // changed is decided by the folder index.
    if (!attempt(error, [&] { m_store->saveFolder(folder.key, folder.toJson()); }))
        return false;
    if (const auto it = m_folderIndex.constFind(folder.key); it != m_folderIndex.constEnd()) {
        m_folders[*it] = folder;
        Q_EMIT folderChanged(folder.key);
    } else {
        // The new position is m_folders.size() before the append, so the index stays right without
        // a rebuild.
        m_folderIndex.insert(folder.key, m_folders.size());
        m_folders.append(folder);
        Q_EMIT folderAdded(folder.key);
    }
    return true;
}

bool Catalog::removeFolder(const QString& key, QString* error)
{
    // Goes through remove(), so everything below the folder and its notes go too, and an undo step
    // is left.
    return remove({{key}, {}}, error);
}

bool Catalog::saveSession(const SessionRecord& session, QString* error)
{
    SessionRecord stored = session;
    const qsizetype existing = m_sessions.indexOf(session.key);
    // The row keeps the folder it was filed under; its record says the same.
    if (existing >= 0)
        stored.folderKey = m_sessions.folderKey(existing);
    if (!attempt(error, [&] { m_store->saveSession(stored.folderKey, stored.key, stored.toJson()); }))
        return false;
    const QString key = stored.key;
    if (existing >= 0) {
        m_sessions.replace(existing, stored);
        Q_EMIT sessionChanged(key);
    } else {
        // A new session goes to the end of its folder's key list, as it would be read from the
        // file.
        m_sessionKeys[stored.folderKey].append(key);
        m_sessions.append(stored);
        Q_EMIT sessionAdded(key);
    }
    return true;
}

bool Catalog::removeSession(const QString& key, QString* error)
{
    return remove({{}, {key}}, error);
}

bool Catalog::note(const QString& sessionKey, QString* text, QString* error)
{
    // *text is written only when the store call succeeds.
    return attempt(error, [&] { *text = m_store->note(sessionKey); });
}

bool Catalog::saveNote(const QString& sessionKey, const QString& text, QString* error)
{
    bool stored = false;
    if (!attempt(error, [&] { stored = m_store->saveNote(sessionKey, text); }))
        return false;
    // A false from the store without a DbError leaves an empty *error, so callers can tell a
    // vanished session from a failure.
    if (!stored && error)
        error->clear();
    if (stored)
        Q_EMIT noteChanged(sessionKey);
    return stored;
}

bool Catalog::notes(const QStringList& keys, QHash<QString, QString>* notes, QString* error)
{
    // An empty key list asks the store for every note, not for none.
    return attempt(error, [&] { *notes = keys.isEmpty() ? m_store->allNotes() : m_store->notes(keys); });
}

// ---- folders in folders ----

QString Catalog::parentOf(const QString& folderKey) const
{
    const FolderRecord* record = folder(folderKey);
    // An unknown folder, an empty parent or a parent that is not in the file all give the top
    // level.
    if (!record || record->parentKey.isEmpty() || !folder(record->parentKey))
        return {};
    // Up the chain of parents: back at the folder means a circle; a folder
    // that is not in the file ends the chain.
    QString at = record->parentKey;
    // At most one step per folder plus one, so a circle that does not reach back to the folder
    // still ends. Example: A's parent B and B's parent A: at=B, B's parent A exists, at=A, which
    // equals the folder, so A lies at the top level.
    for (qsizetype steps = 0; steps <= m_folders.size(); ++steps) {
        if (at == folderKey)
            return {};
        const FolderRecord* up = folder(at);
        if (!up || up->parentKey.isEmpty() || !folder(up->parentKey))
            return record->parentKey;
        at = up->parentKey;
    }
    return {}; // a circle above it that does not include it
}

bool Catalog::isWithin(const QString& folderKey, const QString& ancestorKey) const
{
    QString at = folderKey;
    // The folder itself counts as within; the walk uses parentOf(), which already breaks circles,
    // and the step bound ends it in any case.
    for (qsizetype steps = 0; !at.isEmpty() && steps <= m_folders.size(); ++steps) {
        if (at == ancestorKey)
            return true;
        at = parentOf(at);
    }
    return false;
}

QList<const FolderRecord*> Catalog::foldersIn(const QString& parentKey) const
{
    QList<const FolderRecord*> result;
    for (const FolderRecord& record : m_folders) {
        // A key the file holds twice counts once, as its record in the index.
        if (folder(record.key) == &record && parentOf(record.key) == parentKey)
            result.append(&record);
    }
    return result;
}

Selection Catalog::expand(const Selection& selection) const
{
    // Children by effective parent; top-level folders sit under the empty key.
    QHash<QString, QStringList> children;
    for (const FolderRecord& record : m_folders) {
        if (folder(record.key) == &record)
            children[parentOf(record.key)].append(record.key);
    }
    Selection result;
    QSet<QString> folders;
    for (const QString& chosen : selection.folders) {
        if (!folder(chosen) || folders.contains(chosen))
            continue;
        // The chosen folder, then everything below it, each before its contents.
        QStringList pending{chosen};
        // pending grows while it is walked, giving each folder before what lies in it; a folder
        // met twice, e.g. B chosen after its parent A already took it in, is added once.
        for (qsizetype i = 0; i < pending.size(); ++i) {
            const QString key = pending.at(i);
            if (folders.contains(key))
                continue;
            folders.insert(key);
            result.folders.append(key);
            pending.append(children.value(key));
        }
    }
    QSet<QString> sessions;
    // Sessions of the expanded folders come first, folder by folder, then the sessions chosen
    // directly that are not yet in.
    for (const QString& key : std::as_const(result.folders)) {
        for (const QString& sessionKey : m_sessionKeys.value(key)) {
            if (hasSession(sessionKey) && !sessions.contains(sessionKey)) {
                sessions.insert(sessionKey);
                result.sessions.append(sessionKey);
            }
        }
    }
    for (const QString& key : selection.sessions) {
        if (hasSession(key) && !sessions.contains(key)) {
            sessions.insert(key);
            result.sessions.append(key);
        }
    }
    return result;
}

// ---- changes to many at once ----

void Catalog::addFolderRecord(const FolderRecord& folder)
{
    // A known key is replaced in place and keeps its position; nothing is announced here.
    if (const auto it = m_folderIndex.constFind(folder.key); it != m_folderIndex.constEnd()) {
        m_folders[*it] = folder;
        return;
    }
    m_folderIndex.insert(folder.key, m_folders.size());
    m_folders.append(folder);
}

void Catalog::addSessionRecord(const SessionRecord& session)
{
    // A replaced session keeps its key-list entry; only a new key is appended to its folder's
    // list.
    if (const qsizetype row = m_sessions.indexOf(session.key); row >= 0) {
        m_sessions.replace(row, session);
        return;
    }
    m_sessionKeys[session.folderKey].append(session.key);
    m_sessions.append(session);
}

void Catalog::removeFromKeyLists(const QHash<QString, QSet<QString>>& leaving)
{
    // Each folder's list rewritten once, not once for every session.
    for (auto it = leaving.cbegin(); it != leaving.cend(); ++it) {
        // Folders without a key list are skipped.
        if (const auto keys = m_sessionKeys.find(it.key()); keys != m_sessionKeys.end())
            keys->removeIf([&](const QString& key) { return it.value().contains(key); });
    }
}

void Catalog::dropRecords(const QStringList& folderKeys, const QStringList& sessionKeys)
{
    const QSet<QString> goneFolders(folderKeys.cbegin(), folderKeys.cend());
    QHash<QString, QSet<QString>> leaving;
    for (const QString& key : sessionKeys) {
        const qsizetype row = m_sessions.indexOf(key);
        if (row < 0)
            continue;
        const QString folderKey = m_sessions.folderKey(row);
        // Sessions of a folder that goes too are not collected, since that folder's whole list is
        // dropped below.
        if (!goneFolders.contains(folderKey))
            leaving[folderKey].insert(key);
        m_sessions.removeAt(row);
    }
    removeFromKeyLists(leaving);
    // With no folder removed, m_folders is untouched and the index still holds.
    if (goneFolders.isEmpty())
        return;
    for (const QString& key : folderKeys)
        m_sessionKeys.remove(key);
    // Every record of a key goes, as its rows did in the file.
    m_folders.removeIf([&](const FolderRecord& record) { return goneFolders.contains(record.key); });
    // removeIf shifts positions, so the index is rebuilt.
    index();
}

void Catalog::setUndo(std::unique_ptr<UndoStep> step)
{
    const bool was = m_undo != nullptr;
    m_undo = std::move(step);
    // undoChanged fires only when availability flips, not when one step replaces another.
    if (was != (m_undo != nullptr))
        Q_EMIT undoChanged(m_undo != nullptr);
}

bool Catalog::countRemoval(const Selection& selection, RemovalCount* count, QString* error)
{
    const Selection all = expand(selection);
    // Counts come from expand(), so they include everything under the chosen folders; on a store
    // failure these two are already filled.
    count->folders = static_cast<int>(all.folders.size());
    count->sessions = static_cast<int>(all.sessions.size());
    QHash<QString, QString> notes;
    if (!attempt(error, [&] { notes = m_store->notes(all.sessions); }))
        return false;
    // Only sessions that have notes are counted.
    count->notes = static_cast<int>(notes.size());
    return true;
}

bool Catalog::remove(const Selection& selection, QString* error)
{
    const Selection all = expand(selection);
    // Nothing to remove: true, and the previous undo step stays.
    if (all.isEmpty())
        return true;
    auto step = std::make_unique<UndoStep>();
    step->kind = UndoStep::Kind::Remove;
    StoreBatch batch;
    for (const QString& key : all.sessions) {
        // expand() keeps only sessions the table has, so the dereference finds a record.
        step->sessions.append(*session(key));
        batch.deleteSession(key);
    }
    for (const QString& key : all.folders) {
        FolderRecord record = *folder(key);
        // Brought back where it lay, even when its parent's record was odd.
        record.parentKey = parentOf(key);
        step->folders.append(record);
        batch.deleteFolder(key);
    }
    // The notes are read before the batch deletes them; both are in one attempt, so a failure of
    // either leaves memory and the undo step as they were.
    if (!attempt(error, [&] {
            step->notes = m_store->notes(all.sessions);
            m_store->apply(batch);
        }))
        return false;
    // Announced once for each folder whose parent stays (everything below it
    // goes with it) and each session whose folder stays.
    const QSet<QString> gone(all.folders.cbegin(), all.folders.cend());
    QStringList topFolders;
    for (const QString& key : all.folders) {
        if (!gone.contains(parentOf(key)))
            topFolders.append(key);
    }
    QStringList loneSessions;
    for (const QString& key : all.sessions) {
        if (!gone.contains(sessionFolder(key)))
            loneSessions.append(key);
    }
    dropRecords(all.folders, all.sessions);
    for (const QString& key : std::as_const(loneSessions))
        Q_EMIT sessionRemoved(key);
    for (const QString& key : std::as_const(topFolders))
        Q_EMIT folderRemoved(key);
    // Replaces any earlier undo step.
    setUndo(std::move(step));
    return true;
}

bool Catalog::move(const Selection& selection, const QString& targetKey, QString* error)
{
    if (!targetKey.isEmpty() && !folder(targetKey)) {
        if (error)
            *error = tr("The folder to move to is no longer there.");
        return false;
    }
    // An empty target means the top level, which takes folders but not sessions.
    if (targetKey.isEmpty() && !selection.sessions.isEmpty()) {
        if (error)
            *error = tr("Sessions can only be moved into a folder.");
        return false;
    }
    for (const QString& key : selection.folders) {
        // isWithin(target, key) is true when the target is the folder itself or lies below it.
        if (folder(key) && !targetKey.isEmpty() && isWithin(targetKey, key)) {
            if (error)
                *error = tr("The folder \"%1\" cannot be moved into itself or into a folder inside it.")
                             .arg(folder(key)->name);
            return false;
        }
    }
    auto step = std::make_unique<UndoStep>();
    step->kind = UndoStep::Kind::Move;
    StoreBatch batch;
    QList<FolderRecord> movedFolders;
    QList<SessionRecord> movedSessions;
    // Shared by folders and sessions, so a key given twice moves once.
    QSet<QString> seen;
    for (const QString& key : selection.folders) {
        const FolderRecord* record = folder(key);
        // A folder already at the target, by its effective parent, is left out, as are unknown
        // keys.
        if (!record || seen.contains(key) || parentOf(key) == targetKey)
            continue;
        seen.insert(key);
        step->folderParents.append({key, parentOf(key)});
        FolderRecord moved = *record;
        moved.parentKey = targetKey;
        batch.putFolder(key, moved.toJson());
        movedFolders.append(std::move(moved));
    }
    for (const QString& key : selection.sessions) {
        const std::optional<SessionRecord> record = session(key);
        if (!record || seen.contains(key) || record->folderKey == targetKey)
            continue;
        seen.insert(key);
        step->sessionFolders.append({key, record->folderKey});
        SessionRecord moved = *record;
        moved.folderKey = targetKey;
        // The row is written under the target folder together with the record that names it.
        batch.putSession(targetKey, key, moved.toJson());
        movedSessions.append(std::move(moved));
    }
    // Nothing to move: true, and the earlier undo step stays.
    if (batch.isEmpty())
        return true;
    if (!attempt(error, [&] { m_store->apply(batch); }))
        return false;
    // step->sessionFolders was filled in the same loop as movedSessions, so its pairs line up with
    // it entry for entry.
    applyMoves(movedFolders, movedSessions, step->sessionFolders);
    setUndo(std::move(step));
    return true;
}

void Catalog::applyMoves(const QList<FolderRecord>& folders, const QList<SessionRecord>& sessions,
                         const QList<QPair<QString, QString>>& oldFolders)
{
    QStringList folderKeys;
    for (const FolderRecord& folder : folders) {
        // Folders here are known to the index, so each record is replaced at its position.
        m_folders[m_folderIndex.value(folder.key)] = folder;
        folderKeys << folder.key;
    }
    QHash<QString, QSet<QString>> leaving;
    for (qsizetype i = 0; i < sessions.size(); ++i)
        leaving[oldFolders.at(i).second].insert(sessions.at(i).key);
    removeFromKeyLists(leaving);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const SessionRecord& record = sessions.at(i);
        // A moved session goes to the end of its new folder's list.
        m_sessionKeys[record.folderKey].append(record.key);
        // The record moved and nothing else of it changed.
        m_sessions.setFolderKey(m_sessions.indexOf(record.key), record.folderKey);
    }
    QStringList sessionKeys;
    for (const SessionRecord& session : sessions)
        sessionKeys << session.key;
    // One signal for the whole move, and none when nothing moved.
    if (!folderKeys.isEmpty() || !sessionKeys.isEmpty())
        Q_EMIT moved(folderKeys, sessionKeys);
}

bool Catalog::duplicateSessions(const QStringList& keys, QStringList* copyKeys, QString* error)
{
    // A copy takes its original's notes along.
    QHash<QString, QString> originalNotes;
    // Notes are read first; a failure returns before anything is written.
    if (!notes(keys, &originalNotes, error))
        return false;
    QList<SessionRecord> copies;
    QHash<QString, QString> copiedNotes;
    for (const QString& key : keys) {
        const std::optional<SessionRecord> original = session(key);
        // Originals no longer in the table are skipped; only when every one is missing does this
        // fail.
        if (!original)
            continue;
        // The copy keeps its original's folderKey, so it lands in the same folder.
        SessionRecord copy = *original;
        copy.key = createKey();
        copy.name = tr("%1 (copy)").arg(original->name);
        if (const auto note = originalNotes.constFind(key); note != originalNotes.cend())
            copiedNotes.insert(copy.key, *note);
        copies.append(std::move(copy));
    }
    if (copies.isEmpty()) {
        if (error)
            *error = tr("The session is no longer there.");
        return false;
    }
    if (!addAll({}, copies, copiedNotes, error))
        return false;
    if (copyKeys)
        *copyKeys = m_undo->addedSessions;
    return true;
}

bool Catalog::addAll(const QList<FolderRecord>& folders, const QList<SessionRecord>& sessions,
                     const QHash<QString, QString>& notes, QString* error)
{
    // Nothing to add: true, and the earlier undo step stays.
    if (folders.isEmpty() && sessions.isEmpty())
        return true;
    if (!putAll(folders, sessions, notes, error))
        return false;
    auto step = std::make_unique<UndoStep>();
    step->kind = UndoStep::Kind::Add;
    for (const FolderRecord& record : folders)
        step->addedFolders.append(record.key);
    for (const SessionRecord& record : sessions)
        step->addedSessions.append(record.key);
    setUndo(std::move(step));
    return true;
}

bool Catalog::putAll(const QList<FolderRecord>& folders, const QList<SessionRecord>& sessions,
                     const QHash<QString, QString>& notes, QString* error)
{
    StoreBatch batch;
    for (const FolderRecord& record : folders)
        batch.putFolder(record.key, record.toJson());
    for (const SessionRecord& record : sessions) {
        const auto note = notes.constFind(record.key);
        if (note != notes.constEnd())
            batch.putSession(record.folderKey, record.key, record.toJson(), *note);
        else
            batch.putSession(record.folderKey, record.key, record.toJson());
    }
    if (!attempt(error, [&] { m_store->apply(batch); }))
        return false;
    // Everything is in memory before the first announcement; a folder
    // announced brings what lies in it along.
    QSet<QString> added;
    // Every folder is in memory before parentOf() is called, so a parent added in the same batch
    // is found.
    for (const FolderRecord& record : folders) {
        addFolderRecord(record);
        added.insert(record.key);
    }
    for (const SessionRecord& record : sessions)
        addSessionRecord(record);
    for (const FolderRecord& record : folders) {
        // Example: importing folder P, its child C and session S in C announces only P.
        if (!added.contains(parentOf(record.key)))
            Q_EMIT folderAdded(record.key);
    }
    for (const SessionRecord& record : sessions) {
        if (!added.contains(record.folderKey))
            Q_EMIT sessionAdded(record.key);
    }
    return true;
}

bool Catalog::undo(QString* error)
{
    // Without a step there is nothing to undo and nothing fails.
    if (!m_undo)
        return true;
    UndoStep& step = *m_undo;
    StoreBatch batch;
    switch (step.kind) {
    case UndoStep::Kind::Remove:
        // The removed records go back with their notes, parents first as expand() ordered them; no
        // new undo step is made.
        if (!putAll(step.folders, step.sessions, step.notes, error))
            return false;
        break;
    case UndoStep::Kind::Move: {
        QList<FolderRecord> folders;
        for (const auto& [key, oldParent] : std::as_const(step.folderParents)) {
            const FolderRecord* record = folder(key);
            // A folder whose former parent is gone stays where it is; an empty former parent is
            // the top level and always allowed.
            if (!record || (!oldParent.isEmpty() && !folder(oldParent)))
                continue;
            FolderRecord back = *record;
            back.parentKey = oldParent;
            batch.putFolder(key, back.toJson());
            folders.append(back);
        }
        QList<SessionRecord> sessions;
        QList<QPair<QString, QString>> folderOf;
        for (const auto& [key, oldFolder] : std::as_const(step.sessionFolders)) {
            const std::optional<SessionRecord> record = session(key);
            // A session whose former folder is gone stays where it is.
            if (!record || !folder(oldFolder))
                continue;
            SessionRecord back = *record;
            back.folderKey = oldFolder;
            batch.putSession(oldFolder, key, back.toJson());
            sessions.append(back);
            // The folder it lies in now, which applyMoves() takes it out of.
            folderOf.append({key, record->folderKey});
        }
        if (!attempt(error, [&] { m_store->apply(batch); }))
            return false;
        applyMoves(folders, sessions, folderOf);
        break;
    }
    case UndoStep::Kind::Add: {
        // Taken back as a removal of what was added, without an undo of its own.
        auto back = std::move(m_undo);
        // The step is held outside m_undo during the removal so remove()'s own step does not
        // destroy it, and it is put back on failure so the add can still be taken back.
        if (!remove({back->addedFolders, back->addedSessions}, error)) {
            m_undo = std::move(back);
            return false;
        }
        break;
    }
    }
    // After any successful case no step is left, so a second undo does nothing.
    setUndo(nullptr);
    return true;
}

} // namespace korvane::catalog
