#include "views/SessionFilterModel.h"

#include "catalog/Catalog.h"
#include "catalog/NoteCodec.h"
#include "views/SessionTreeModel.h"

#include <QTimer>

#include <vector>

namespace korvane {

struct SessionFilterModel::Keys {
    struct Session {
        QString key;
        QString folderKey;
        FindKeys keys;
        QString note; // lower-cased
        bool shown = false; // it matches, or a folder it lies in does
    };
    std::vector<Session> sessions;
    QHash<QString, std::size_t> position; // session key -> index in sessions
    QHash<QString, FindKeys> folders;
    // Sessions whose notes are still to be read.
    QStringList notesPending;
};

SessionFilterModel::SessionFilterModel(catalog::Catalog& catalog, SessionTreeModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), m_catalog(catalog)
{
    // The rows shown are decided here at once for the whole tree; a row's own
    // decision already includes what lies below it.
    setRecursiveFilteringEnabled(false);
    setSourceModel(&model);

    using catalog::Catalog;
    connect(&catalog, &Catalog::reset, this, [this] {
        m_keys.reset();
        if (isFinding()) {
            makeKeys();
            match();
        }
    });
    connect(&catalog, &Catalog::sessionAdded, this, [this](const QString& key) {
        if (m_keys) {
            putSession(key, true);
            rematchLater();
        }
    });
    connect(&catalog, &Catalog::sessionChanged, this, [this](const QString& key) {
        if (m_keys) {
            putSession(key, false);
            rematchLater();
        }
    });
    connect(&catalog, &Catalog::noteChanged, this, [this](const QString& key) {
        if (m_keys && m_keys->position.contains(key)) {
            m_keys->notesPending << key;
            rematchLater();
        }
    });
    connect(&catalog, &Catalog::sessionRemoved, this, [this] {
        if (m_keys) {
            dropGone();
            rematchLater();
        }
    });
    connect(&catalog, &Catalog::folderAdded, this, [this](const QString& key) {
        if (!m_keys)
            return;
        // It comes with everything that lies in it.
        const catalog::Selection added = m_catalog.expand({{key}, {}});
        for (const QString& folder : added.folders)
            putFolder(folder);
        for (const QString& session : added.sessions)
            putSession(session, true);
        rematchLater();
    });
    connect(&catalog, &Catalog::folderChanged, this, [this](const QString& key) {
        if (m_keys) {
            putFolder(key);
            rematchLater();
        }
    });
    connect(&catalog, &Catalog::folderRemoved, this, [this] {
        if (m_keys) {
            dropGone();
            rematchLater();
        }
    });
    connect(&catalog, &Catalog::moved, this, [this](const QStringList&, const QStringList& sessionKeys) {
        if (!m_keys)
            return;
        for (const QString& key : sessionKeys)
            putSession(key, false);
        rematchLater();
    });
}

SessionFilterModel::~SessionFilterModel() = default;

void SessionFilterModel::setFindText(const QString& text)
{
    FindQuery query(text);
    if (query.text() == m_query.text())
        return;
    m_query = std::move(query);
    if (isFinding() && !m_keys)
        makeKeys();
    match();
}

void SessionFilterModel::prepare()
{
    if (!m_keys)
        makeKeys();
}

void SessionFilterModel::makeKeys()
{
    m_keys = std::make_unique<Keys>();
    m_keys->sessions.reserve(static_cast<std::size_t>(m_catalog.sessionCount()));
    m_keys->position.reserve(m_catalog.sessionCount());
    for (const catalog::FolderRecord& folder : m_catalog.folders()) {
        if (m_keys->folders.contains(folder.key))
            continue; // a key the file holds twice: its sessions once
        putFolder(folder.key);
        for (const QString& key : m_catalog.sessionKeysIn(folder.key))
            putSession(key, false);
    }
    // Every session's notes in one query. Unreadable notes are searched as
    // none: finding goes on with the other texts.
    QHash<QString, QString> notes;
    QString error;
    if (m_catalog.notes({}, &notes, &error)) {
        for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
            const auto at = m_keys->position.constFind(it.key());
            if (at != m_keys->position.cend())
                m_keys->sessions[*at].note = catalog::notePlainText(it.value()).toLower();
        }
    }
}

void SessionFilterModel::putSession(const QString& key, bool readNote)
{
    const std::optional<catalog::SessionRecord> record = m_catalog.session(key);
    if (!record)
        return;
    std::size_t at = m_keys->position.value(key, m_keys->sessions.size());
    if (at == m_keys->sessions.size()) {
        m_keys->position.insert(key, at);
        m_keys->sessions.push_back({record->key, {}, {}, {}, false});
    }
    Keys::Session& session = m_keys->sessions[at];
    session.folderKey = record->folderKey;
    session.keys = FindKeys::make(record->name, {record->address, record->user});
    if (readNote)
        m_keys->notesPending << key;
}

void SessionFilterModel::putFolder(const QString& key)
{
    if (const catalog::FolderRecord* record = m_catalog.folder(key))
        m_keys->folders.insert(key, FindKeys::make(record->name));
}

void SessionFilterModel::readPendingNotes()
{
    if (m_keys->notesPending.isEmpty())
        return;
    m_keys->notesPending.removeDuplicates();
    QHash<QString, QString> notes;
    QString error;
    if (m_catalog.notes(m_keys->notesPending, &notes, &error)) {
        for (const QString& key : std::as_const(m_keys->notesPending)) {
            const auto at = m_keys->position.constFind(key);
            if (at != m_keys->position.cend())
                m_keys->sessions[*at].note = catalog::notePlainText(notes.value(key)).toLower();
        }
    }
    m_keys->notesPending.clear();
}

void SessionFilterModel::dropGone()
{
    auto& sessions = m_keys->sessions;
    for (std::size_t i = 0; i < sessions.size();) {
        if (m_catalog.hasSession(sessions[i].key)) {
            ++i;
            continue;
        }
        m_keys->position.remove(sessions[i].key);
        if (i + 1 != sessions.size()) {
            sessions[i] = std::move(sessions.back());
            m_keys->position[sessions[i].key] = i;
        }
        sessions.pop_back();
    }
    for (auto it = m_keys->folders.begin(); it != m_keys->folders.end();) {
        if (m_catalog.folder(it.key()))
            ++it;
        else
            it = m_keys->folders.erase(it);
    }
}

void SessionFilterModel::rematchLater()
{
    if (!isFinding() || m_rematchPending)
        return;
    m_rematchPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rematchPending = false;
        if (isFinding()) {
            match();
            Q_EMIT matchesChanged();
        }
    });
}

void SessionFilterModel::match()
{
    m_shownFolders.clear();
    m_openFolders.clear();
    if (isFinding()) {
        readPendingNotes();
        // A folder shows when anything below it matches: each match shows
        // the folders above it, up to one already shown.
        const auto showUpFrom = [this](QString folder) {
            while (!folder.isEmpty() && !m_shownFolders.contains(folder)) {
                m_shownFolders.insert(folder);
                folder = m_catalog.parentOf(folder);
            }
        };
        const QString& text = m_query.text();
        for (Keys::Session& session : m_keys->sessions) {
            session.shown = m_query.matches(session.keys) || session.note.contains(text);
            if (session.shown)
                showUpFrom(session.folderKey);
        }
        QStringList open;
        for (auto it = m_keys->folders.cbegin(); it != m_keys->folders.cend(); ++it) {
            if (m_query.matches(it.value()))
                open << it.key();
        }
        // A folder that matches by name shows all it holds.
        while (!open.isEmpty()) {
            const QString folder = open.takeLast();
            if (m_openFolders.contains(folder))
                continue;
            m_openFolders.insert(folder);
            showUpFrom(folder);
            for (const catalog::FolderRecord* child : m_catalog.foldersIn(folder))
                open << child->key;
        }
        if (!m_openFolders.isEmpty()) {
            for (Keys::Session& session : m_keys->sessions)
                session.shown = session.shown || m_openFolders.contains(session.folderKey);
        }
    }
    invalidate();
}

bool SessionFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!isFinding() || !m_keys)
        return true;
    // One look-up of the row's key: the sessions' decisions are made, and
    // what is not a session is a folder.
    const QString key = SessionTreeModel::key(sourceModel()->index(sourceRow, 0, sourceParent));
    const auto at = m_keys->position.constFind(key);
    if (at != m_keys->position.cend())
        return m_keys->sessions[*at].shown;
    return m_shownFolders.contains(key);
}

} // namespace korvane
