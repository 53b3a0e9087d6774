#include "views/SessionTreeModel.h"

#include <QIcon>

#include <algorithm>

namespace korvane {

struct SessionTreeModel::Node {
    Node* parent = nullptr;
    int row = 0;
    bool folder = false;
    int image = SshIcon;
    QString key;
    QString reachText; // what the reachability monitor found, for the tooltip
    QString name;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

bool sortsBefore(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseSensitive) < 0;
}

// What a rebuild keeps of a session row: the monitor's findings.
struct Reach {
    int image = SshIcon;
    QString text;
};

} // namespace

SessionTreeModel::SessionTreeModel(catalog::Catalog& catalog, QObject* parent)
    : QAbstractItemModel(parent), m_catalog(catalog), m_root(std::make_unique<Node>())
{
    m_root->folder = true;
    connect(&catalog, &catalog::Catalog::reset, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&catalog, &catalog::Catalog::folderAdded, this, &SessionTreeModel::folderSaved);
    connect(&catalog, &catalog::Catalog::folderChanged, this, &SessionTreeModel::folderSaved);
    connect(&catalog, &catalog::Catalog::folderRemoved, this, &SessionTreeModel::folderRemoved);
    connect(&catalog, &catalog::Catalog::sessionAdded, this, &SessionTreeModel::sessionSaved);
    connect(&catalog, &catalog::Catalog::sessionChanged, this, &SessionTreeModel::sessionSaved);
    connect(&catalog, &catalog::Catalog::sessionRemoved, this, &SessionTreeModel::sessionRemoved);
    rebuild();
}

SessionTreeModel::~SessionTreeModel() = default;

SessionTreeModel::Node* SessionTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex SessionTreeModel::indexOf(const Node* node) const
{
    return node && node != m_root.get() ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

QModelIndex SessionTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex SessionTreeModel::parent(const QModelIndex& child) const
{
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

int SessionTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int SessionTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool SessionTreeModel::hasChildren(const QModelIndex& parent) const
{
    return !nodeOf(parent)->children.empty();
}

QVariant SessionTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case Qt::DecorationRole:
        if (node->folder) {
            // A folder shows the worst the monitor found inside it, open or closed.
            QList<int> sessions;
            sessions.reserve(static_cast<qsizetype>(node->children.size()));
            for (const auto& child : node->children)
                sessions << child->image;
            return treeImage(folderIconWith(node->image, sessions));
        }
        return treeImage(node->image);
    case Qt::ToolTipRole: {
        // "name address/port", made when it is shown.
        const catalog::SessionRecord* record = node->folder ? nullptr : m_catalog.session(node->key);
        if (!record)
            return {};
        QString tip;
        if (!record->name.isEmpty() || !record->address.isEmpty() || !record->port.isEmpty())
            tip = record->name + QLatin1Char(' ') + record->address + QLatin1Char('/') + record->port;
        if (!node->reachText.isEmpty())
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + node->reachText;
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case ReachTextRole:
        return node->reachText;
    case KeyRole:
        return node->key;
    case IsFolderRole:
        return node->folder;
    case ImageRole:
        return node->image;
    default:
        return {};
    }
}

Qt::ItemFlags SessionTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!nodeOf(index)->folder)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QModelIndex SessionTreeModel::folderIndex(const QString& key) const
{
    const auto found = m_folders.constFind(key);
    return found == m_folders.cend() || found->empty() ? QModelIndex() : indexOf(found->front());
}

QModelIndex SessionTreeModel::sessionIndex(const QString& key) const
{
    return indexOf(m_sessions.value(key));
}

const catalog::SessionRecord* SessionTreeModel::session(const QModelIndex& index) const
{
    const Node* node = index.isValid() && index.model() == this ? nodeOf(index) : nullptr;
    return node && !node->folder ? m_catalog.session(node->key) : nullptr;
}

int SessionTreeModel::image(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->image : -1;
}

void SessionTreeModel::setImage(const QModelIndex& index, int image)
{
    if (!index.isValid() || index.model() != this)
        return;
    Node* node = nodeOf(index);
    if (node->image == image)
        return;
    node->image = image;
    Q_EMIT dataChanged(index, index, {Qt::DecorationRole, ImageRole});
    if (!node->folder && node->parent != m_root.get()) {
        const QModelIndex folder = indexOf(node->parent);
        Q_EMIT dataChanged(folder, folder, {Qt::DecorationRole});
    }
}

void SessionTreeModel::setReachText(const QModelIndex& index, const QString& text)
{
    if (!index.isValid() || index.model() != this)
        return;
    Node* node = nodeOf(index);
    if (node->folder || node->reachText == text)
        return;
    node->reachText = text;
    Q_EMIT dataChanged(index, index, {Qt::ToolTipRole, ReachTextRole});
}

// ---- building ----

std::unique_ptr<SessionTreeModel::Node> SessionTreeModel::makeFolder(const catalog::FolderRecord& record)
{
    auto node = std::make_unique<Node>();
    node->folder = true;
    node->image = FolderClosedIcon;
    node->key = record.key;
    node->name = record.name;
    return node;
}

std::unique_ptr<SessionTreeModel::Node> SessionTreeModel::makeSession(const catalog::SessionRecord& record, int image,
                                                                      const QString& reachText)
{
    auto node = std::make_unique<Node>();
    node->image = sessionIconFor(record.isRdp(), image);
    node->reachText = reachText;
    node->key = record.key;
    node->name = record.name;
    return node;
}

void SessionTreeModel::renumber(Node& parent, std::size_t from)
{
    for (std::size_t i = from; i < parent.children.size(); ++i)
        parent.children[i]->row = static_cast<int>(i);
}

void SessionTreeModel::rebuild()
{
    // A session keeps what the monitor found while the rows are made again.
    QHash<QString, Reach> found;
    found.reserve(m_sessions.size());
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        found.insert(it.key(), {it.value()->image, it.value()->reachText});
    m_root->children.clear();
    m_folders.clear();
    m_sessions.clear();

    m_root->children.reserve(static_cast<std::size_t>(m_catalog.folders().size()));
    m_sessions.reserve(m_catalog.sessionCount());
    for (const catalog::FolderRecord& record : m_catalog.folders()) {
        std::unique_ptr<Node> folder = makeFolder(record);
        folder->parent = m_root.get();
        std::vector<Node*>& rows = m_folders[record.key];
        rows.push_back(folder.get());
        if (rows.size() == 1) {
            const QList<const catalog::SessionRecord*> sessions = m_catalog.sessionsIn(record.key);
            folder->children.reserve(static_cast<std::size_t>(sessions.size()));
            for (const catalog::SessionRecord* session : sessions) {
                if (m_sessions.contains(session->key))
                    continue;
                const Reach reach = found.value(session->key);
                std::unique_ptr<Node> node = makeSession(*session, reach.image, reach.text);
                node->parent = folder.get();
                m_sessions.insert(session->key, node.get());
                folder->children.push_back(std::move(node));
            }
            std::stable_sort(folder->children.begin(), folder->children.end(),
                             [](const auto& a, const auto& b) { return sortsBefore(a->name, b->name); });
            renumber(*folder, 0);
        }
        m_root->children.push_back(std::move(folder));
    }
    std::stable_sort(m_root->children.begin(), m_root->children.end(),
                     [](const auto& a, const auto& b) { return sortsBefore(a->name, b->name); });
    renumber(*m_root, 0);
}

std::size_t SessionTreeModel::sortedPosition(const Node& parent, const QString& name, const Node* skip)
{
    // After every row whose name sorts before or equal to it: a new or renamed
    // row goes after its equals, as a stable sort of the whole list puts it.
    // The row itself (skip), when it is already there, is not counted.
    const auto& rows = parent.children;
    const std::size_t skipped = skip ? static_cast<std::size_t>(skip->row) : rows.size();
    const auto nameAt = [&](std::size_t i) -> const QString& { return rows[i < skipped ? i : i + 1]->name; };
    std::size_t low = 0;
    std::size_t high = rows.size() - (skip ? 1 : 0);
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (sortsBefore(name, nameAt(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

SessionTreeModel::Node* SessionTreeModel::insertSorted(Node* parent, std::unique_ptr<Node> node)
{
    const std::size_t position = sortedPosition(*parent, node->name, nullptr);
    const int row = static_cast<int>(position);
    beginInsertRows(indexOf(parent), row, row);
    node->parent = parent;
    Node* inserted = node.get();
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
    renumber(*parent, position);
    endInsertRows();
    return inserted;
}

void SessionTreeModel::resort(Node* node)
{
    Node* parent = node->parent;
    const std::size_t from = static_cast<std::size_t>(node->row);
    const std::size_t to = sortedPosition(*parent, node->name, node);
    if (to == from)
        return;
    const QModelIndex parentIndex = indexOf(parent);
    // beginMoveRows counts the destination before the row is taken out.
    const int destination = static_cast<int>(to > from ? to + 1 : to);
    if (!beginMoveRows(parentIndex, node->row, node->row, parentIndex, destination))
        return;
    std::unique_ptr<Node> taken = std::move(parent->children[from]);
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(from));
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(to), std::move(taken));
    renumber(*parent, std::min(from, to));
    endMoveRows();
}

void SessionTreeModel::removeNode(Node* node)
{
    Node* parent = node->parent;
    const int row = node->row;
    beginRemoveRows(indexOf(parent), row, row);
    for (const auto& child : node->children)
        m_sessions.remove(child->key);
    if (!node->folder)
        m_sessions.remove(node->key);
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(row));
    renumber(*parent, static_cast<std::size_t>(row));
    endRemoveRows();
    if (parent != m_root.get()) {
        // Its picture shows what was found inside it.
        const QModelIndex folder = indexOf(parent);
        Q_EMIT dataChanged(folder, folder, {Qt::DecorationRole});
    }
}

void SessionTreeModel::addSessionsOf(Node* folder)
{
    for (const catalog::SessionRecord* session : m_catalog.sessionsIn(folder->key)) {
        if (m_sessions.contains(session->key))
            continue;
        Node* node = insertSorted(folder, makeSession(*session, SshIcon, {}));
        m_sessions.insert(session->key, node);
    }
}

// ---- following the catalogue ----

void SessionTreeModel::folderSaved(const QString& key)
{
    const catalog::FolderRecord* record = m_catalog.folder(key);
    if (!record)
        return;
    std::vector<Node*>& rows = m_folders[key];
    if (rows.empty()) {
        rows.push_back(insertSorted(m_root.get(), makeFolder(*record)));
        addSessionsOf(rows.front());
        return;
    }
    for (Node* node : rows) {
        if (node->name == record->name)
            continue;
        node->name = record->name;
        const QModelIndex index = indexOf(node);
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole});
        resort(node);
    }
}

void SessionTreeModel::folderRemoved(const QString& key)
{
    const std::vector<Node*> rows = m_folders.take(key);
    for (Node* node : rows)
        removeNode(node);
}

void SessionTreeModel::sessionSaved(const QString& key)
{
    const catalog::SessionRecord* record = m_catalog.session(key);
    if (!record)
        return;
    if (Node* node = m_sessions.value(key)) {
        const int image = sessionIconFor(record->isRdp(), node->image);
        const bool renamed = node->name != record->name;
        // The record behind the row changed whatever its name: its hint may have.
        node->name = record->name;
        node->image = image;
        const QModelIndex index = indexOf(node);
        Q_EMIT dataChanged(index, index);
        if (renamed)
            resort(node);
        return;
    }
    const auto folder = m_folders.constFind(record->folderKey);
    if (folder == m_folders.cend() || folder->empty())
        return; // a session without a folder is not shown
    m_sessions.insert(key, insertSorted(folder->front(), makeSession(*record, SshIcon, {})));
}

void SessionTreeModel::sessionRemoved(const QString& key)
{
    if (Node* node = m_sessions.value(key))
        removeNode(node);
}

} // namespace korvane
