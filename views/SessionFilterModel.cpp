#include "views/SessionFilterModel.h"

#include "catalog/Catalog.h"
#include "catalog/NoteCodec.h"
#include "views/SessionTreeModel.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace korvane {

namespace {

// The texts of a session's keys after its name.
constexpr int kAddressKey = 0;
constexpr int kUserKey = 1;

FindRank rankOf(const FindHit& hit)
{
    switch (hit.place) {
    case FindHit::WholeName:
        return FindRank::ExactName;
    case FindHit::NameStart:
        return FindRank::NamePrefix;
    case FindHit::InName:
        return FindRank::Name;
    case FindHit::InOther:
        return hit.other == kAddressKey ? FindRank::Address : FindRank::User;
    case FindHit::None:
        break;
    }
    return FindRank::None;
}

} // namespace

struct SessionFilterModel::Keys {
    struct Session {
        QString key;
        QString folderKey;
        FindKeys keys;    // the name, then the address and the user
        QString note;     // lower-cased
        quint16 port = 0; // the one it connects to
        catalog::Protocol protocol = catalog::Protocol::Ssh;
        FindRank rank = FindRank::None; // None: not shown
    };
    std::vector<Session> sessions;
    QHash<QString, std::size_t> position; // session key -> index in sessions
    QHash<QString, FindKeys> folders;
    // Sessions whose notes are still to be read.
    QStringList notesPending;
};

SessionFilterModel::SessionFilterModel(catalog::Catalog& catalog, SessionTreeModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), m_catalog(catalog), m_model(model)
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

void SessionFilterModel::setFindText(const QString& text, const std::optional<TypedServer>& server)
{
    FindQuery query(text);
    if (query.text() == m_query.text() && server == m_server)
        return;
    m_query = std::move(query);
    m_server = server;
    if (m_server) {
        // Compared as the keys hold them: a host name's case means nothing,
        // and neither does a login's on the Windows side.
        m_server->host = m_server->host.toLower();
        m_server->user = m_server->user.toLower();
    }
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
        m_keys->sessions.push_back({record->key, {}, {}, {}});
    }
    Keys::Session& session = m_keys->sessions[at];
    session.folderKey = record->folderKey;
    session.port = record->effectivePort();
    session.protocol = record->protocol;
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
    m_bestKey.clear();
    m_bestRank = FindRank::None;
    m_serverFound = false;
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
        // Every part of the server typed is the session's own.
        const auto isTypedServer = [this](const Keys::Session& session) {
            const TypedServer& server = *m_server;
            return (!server.protocol || *server.protocol == session.protocol) &&
                   (server.port == 0 || server.port == session.port) &&
                   session.keys.other(kAddressKey) == server.host &&
                   (server.user.isEmpty() || session.keys.other(kUserKey) == server.user);
        };
        for (Keys::Session& session : m_keys->sessions) {
            FindRank rank = rankOf(m_query.find(session.keys));
            if (m_server && isTypedServer(session)) {
                m_serverFound = true;
                rank = std::min(rank, FindRank::ExactAddress);
            }
            if (rank == FindRank::None && session.note.contains(text))
                rank = FindRank::Note;
            session.rank = rank;
            if (rank != FindRank::None)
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
            for (Keys::Session& session : m_keys->sessions) {
                if (session.rank > FindRank::Folder && m_openFolders.contains(session.folderKey))
                    session.rank = FindRank::Folder;
            }
        }
        chooseBest();
    }
    invalidate();
}

void SessionFilterModel::chooseBest()
{
    for (const Keys::Session& session : m_keys->sessions)
        m_bestRank = std::min(m_bestRank, session.rank);
    if (m_bestRank == FindRank::None)
        return;
    // The folders holding one of the best, and those above them. Sessions of
    // a folder lie together in the keys, so a folder is mostly seen once.
    QSet<QString> holding;
    const QString* lastFolder = nullptr;
    for (const Keys::Session& session : m_keys->sessions) {
        if (session.rank != m_bestRank || (lastFolder && *lastFolder == session.folderKey))
            continue;
        lastFolder = &session.folderKey;
        for (QString folder = session.folderKey; !folder.isEmpty() && !holding.contains(folder);
             folder = m_catalog.parentOf(folder))
            holding.insert(folder);
    }
    // The first of them in the order shown, going into those folders only: a
    // folder's folders (with all they hold) come before its own sessions.
    // Among many equals that is the first few rows; a single one is looked
    // for in its own folder.
    const std::function<bool(const QModelIndex&)> firstBelow = [&](const QModelIndex& parent) {
        const int rows = m_model.rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m_model.index(row, 0, parent);
            const QString key = SessionTreeModel::key(child);
            if (SessionTreeModel::isFolder(child)) {
                if (holding.contains(key) && firstBelow(child))
                    return true;
                continue;
            }
            const auto at = m_keys->position.constFind(key);
            if (at != m_keys->position.cend() && m_keys->sessions[*at].rank == m_bestRank) {
                m_bestKey = key;
                return true;
            }
        }
        return false;
    };
    firstBelow({});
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
        return m_keys->sessions[*at].rank != FindRank::None;
    return m_shownFolders.contains(key);
}

} // namespace korvane
