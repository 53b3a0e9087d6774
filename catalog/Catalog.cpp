#include "catalog/Catalog.h"

#include "catalog/SessionStore.h"

#include <QFile>
#include <QFileInfo>

namespace korvane::catalog {

namespace {

// Runs a store operation; a DbError becomes false and its text.
template <typename Operation>
bool attempt(QString* error, Operation&& operation)
{
    try {
        operation();
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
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

bool Catalog::open(const QString& file, QString* error)
{
    if (!attempt(error, [&] { m_store->initializeOther(file); }))
        return false;
    m_store->setSessionFile(file);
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

bool Catalog::load(const QString& file, QString* error)
{
    m_store->setSessionFile(file);
    clear();
    const bool done = read(error);
    Q_EMIT reset();
    return done;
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
        m_sessions.reserve(list.sessionRecords.size());
        for (SessionRecord& record : list.sessionRecords) {
            m_sessionKeys[record.folderKey].append(record.key);
            const QString key = record.key;
            m_sessions.insert(key, std::move(record));
        }
        index();
    });
}

void Catalog::clear()
{
    m_folders.clear();
    m_sessions.clear();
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
    const auto it = m_sessions.constFind(key);
    return it == m_sessions.constEnd() ? nullptr : &*it;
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
    for (const QString& session : m_sessionKeys.take(key))
        m_sessions.remove(session);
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
    const auto existing = m_sessions.constFind(session.key);
    // The row keeps the folder it was filed under; its record says the same.
    if (existing != m_sessions.constEnd())
        stored.folderKey = existing->folderKey;
    if (!attempt(error, [&] { m_store->saveSession(stored.folderKey, stored.key, stored.toJson()); }))
        return false;
    const bool added = existing == m_sessions.constEnd();
    if (added)
        m_sessionKeys[stored.folderKey].append(stored.key);
    const QString key = stored.key;
    m_sessions.insert(key, std::move(stored));
    added ? Q_EMIT sessionAdded(key) : Q_EMIT sessionChanged(key);
    return true;
}

bool Catalog::removeSession(const QString& key, QString* error)
{
    if (!attempt(error, [&] { m_store->deleteSession(key); }))
        return false;
    if (const auto it = m_sessions.constFind(key); it != m_sessions.constEnd()) {
        m_sessionKeys[it->folderKey].removeOne(key);
        m_sessions.erase(it);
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
