#include "catalog/Catalog.h"

#include "catalog/SessionStore.h"

#include <QFile>
#include <QFileInfo>

namespace korvane::catalog {

namespace {

// Runs a store operation; a DbError becomes false and its text.
template <typename Operation>
bool attempt(QString* error, Operation&& operation, bool* needsPassword = nullptr)
{
    if (needsPassword)
        *needsPassword = false;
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
    if (!attempt(error, [&] { m_store->initializeOther(file, key); }, &m_needsPassword))
        return false;
    m_store->setSessionFile(file);
    m_store->setFileKey(std::move(key));
    clear();
    QString readError;
    const bool done = read(&readError);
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
    return open(file, error);
}

bool Catalog::load(const QString& file, QString* error, std::shared_ptr<const FileKey> key)
{
    m_store->setSessionFile(file);
    m_store->setFileKey(std::move(key));
    clear();
    const bool done = read(error);
    Q_EMIT reset();
    return done;
}

void Catalog::closeFile()
{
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
        if (ahead)
            m_store->close();
        SessionList list = ahead ? std::move(*ahead) : m_store->readAll();
        m_folders = std::move(list.folderRecords);
        m_sessions = std::move(list.sessionRecords);
        m_sessionIndex.reserve(m_sessions.size());
        for (qsizetype i = 0; i < m_sessions.size(); ++i) {
            const SessionRecord& record = std::as_const(m_sessions).at(i);
            // A key a damaged file holds twice keeps its last record.
            m_sessionIndex.insert(record.key, i);
            m_sessionKeys[record.folderKey].append(record.key);
        }
        if (m_sessionIndex.size() != m_sessions.size())
            dropUnindexed();
        index();
    }, &m_needsPassword);
}

void Catalog::clear()
{
    m_folders.clear();
    m_sessions.clear();
    m_sessionIndex.clear();
    m_sessionKeys.clear();
    m_folderIndex.clear();
}

void Catalog::index()
{
    m_folderIndex.clear();
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        m_folderIndex.insert(m_folders.at(i).key, i);
}

const FolderRecord* Catalog::folder(const QString& key) const
{
    const auto it = m_folderIndex.constFind(key);
    return it == m_folderIndex.constEnd() ? nullptr : &m_folders.at(*it);
}

const SessionRecord* Catalog::session(const QString& key) const
{
    const auto it = m_sessionIndex.constFind(key);
    return it == m_sessionIndex.constEnd() ? nullptr : &m_sessions.at(*it);
}

void Catalog::dropUnindexed()
{
    QList<SessionRecord> kept;
    kept.reserve(m_sessionIndex.size());
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        const SessionRecord& record = std::as_const(m_sessions).at(i);
        if (m_sessionIndex.value(record.key, -1) == i) {
            m_sessionIndex[record.key] = kept.size();
            kept.append(record);
        }
    }
    m_sessions = std::move(kept);
}

void Catalog::eraseSession(qsizetype at)
{
    // The last record fills the gap: no record but that one moves.
    const qsizetype last = m_sessions.size() - 1;
    m_sessionIndex.remove(m_sessions.at(at).key);
    if (at != last) {
        m_sessions[at] = std::move(m_sessions[last]);
        m_sessionIndex[m_sessions.at(at).key] = at;
    }
    m_sessions.removeLast();
}

QList<const SessionRecord*> Catalog::sessionsIn(const QString& folderKey) const
{
    QList<const SessionRecord*> result;
    for (const QString& key : m_sessionKeys.value(folderKey))
        if (const SessionRecord* record = session(key))
            result.append(record);
    return result;
}

bool Catalog::saveFolder(const FolderRecord& folder, QString* error)
{
    if (!attempt(error, [&] { m_store->saveFolder(folder.key, folder.toJson()); }))
        return false;
    if (const auto it = m_folderIndex.constFind(folder.key); it != m_folderIndex.constEnd()) {
        m_folders[*it] = folder;
        Q_EMIT folderChanged(folder.key);
    } else {
        m_folderIndex.insert(folder.key, m_folders.size());
        m_folders.append(folder);
        Q_EMIT folderAdded(folder.key);
    }
    return true;
}

bool Catalog::removeFolder(const QString& key, QString* error)
{
    if (!attempt(error, [&] { m_store->deleteFolder(key); }))
        return false;
    for (const QString& session : m_sessionKeys.take(key)) {
        if (const auto it = m_sessionIndex.constFind(session); it != m_sessionIndex.constEnd())
            eraseSession(*it);
    }
    if (const auto it = m_folderIndex.constFind(key); it != m_folderIndex.constEnd()) {
        m_folders.removeAt(*it);
        index();
    }
    Q_EMIT folderRemoved(key);
    return true;
}

bool Catalog::saveSession(const SessionRecord& session, QString* error)
{
    SessionRecord stored = session;
    const qsizetype existing = m_sessionIndex.value(session.key, -1);
    // The row keeps the folder it was filed under; its record says the same.
    if (existing >= 0)
        stored.folderKey = m_sessions.at(existing).folderKey;
    if (!attempt(error, [&] { m_store->saveSession(stored.folderKey, stored.key, stored.toJson()); }))
        return false;
    const QString key = stored.key;
    if (existing >= 0) {
        m_sessions[existing] = std::move(stored);
        Q_EMIT sessionChanged(key);
    } else {
        m_sessionKeys[stored.folderKey].append(key);
        m_sessionIndex.insert(key, m_sessions.size());
        m_sessions.append(std::move(stored));
        Q_EMIT sessionAdded(key);
    }
    return true;
}

bool Catalog::removeSession(const QString& key, QString* error)
{
    if (!attempt(error, [&] { m_store->deleteSession(key); }))
        return false;
    if (const auto it = m_sessionIndex.constFind(key); it != m_sessionIndex.constEnd()) {
        const qsizetype at = *it;
        m_sessionKeys[m_sessions.at(at).folderKey].removeOne(key);
        eraseSession(at);
    }
    Q_EMIT sessionRemoved(key);
    return true;
}

bool Catalog::note(const QString& sessionKey, QString* text, QString* error)
{
    return attempt(error, [&] { *text = m_store->note(sessionKey); });
}

bool Catalog::saveNote(const QString& sessionKey, const QString& text, QString* error)
{
    bool stored = false;
    if (!attempt(error, [&] { stored = m_store->saveNote(sessionKey, text); }))
        return false;
    if (!stored && error)
        error->clear();
    return stored;
}

} // namespace korvane::catalog
