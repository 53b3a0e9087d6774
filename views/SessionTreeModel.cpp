/*
 * Keeps, for Qt views, a tree of folder and session rows that follows the catalogue: a folder row
 * keeps its name, while a session row keeps only its key and picture, so its name and record are
 * asked of the catalogue each time. rebuild makes the whole tree at first and on a reset. The
 * catalogue's other signals reach folderSaved, folderRemoved, sessionSaved, sessionRemoved and
 * rowsMoved, which change single rows with the matching begin/end calls, so views keep their
 * state. Each folder's rows stay sorted folders first, then by name, and renumber keeps every
 * node's row equal to its place in the parent's children. m_folders lists the rows of each folder
 * key, and the front one is used; m_sessions holds one node per session key; m_reachTexts holds
 * the monitor's tooltip lines.
 */
#include "views/SessionTreeModel.h"

#include <QIcon>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace korvane {

// A row. A session's row is just this: its name and everything else come
// from the catalogue.
struct SessionTreeModel::Node {
    // The folder row it lies in; null only for the root.
    Node* parent = nullptr;
    // Its place in parent->children; indexOf and resort trust it, so every change to a children
    // list must renumber.
    int row = 0;
    // True only for a FolderNode: it picks the deleter's type and lets asFolder cast.
    bool folder = false;
    // The picture index: for a session, what sessionIconFor gave; for a folder, the base that
    // folderPicture starts from.
    qint8 image = SshIcon;
    QString key;
};

// A folder row: it owns its children, kept in sort order except inside rebuild and rowsMoved
// before they sort.
struct SessionTreeModel::FolderNode : Node {
    QString name;
    std::vector<NodePtr> children;
};

// Node has no virtual destructor, so a folder must be deleted as a FolderNode, which also frees
// its children; the folder flag picks the type.
void SessionTreeModel::NodeDeleter::operator()(Node* node) const
{
    if (node && node->folder)
        delete static_cast<FolderNode*>(node);
    else
        delete node;
}

// Both a test and a cast: null for a session row and for null.
SessionTreeModel::FolderNode* SessionTreeModel::asFolder(Node* node)
{
    return node && node->folder ? static_cast<FolderNode*>(node) : nullptr;
}

const SessionTreeModel::FolderNode* SessionTreeModel::asFolder(const Node* node)
{
    return node && node->folder ? static_cast<const FolderNode*>(node) : nullptr;
}

// The key function that m_sessions finds, inserts and removes its nodes by.
QStringView SessionTreeModel::keyOfNode(const Node* node)
{
    return node->key;
}

// A folder's name is kept in its row; a session's is asked of the catalogue on each call.
QString SessionTreeModel::nameOf(const Node& node) const
{
    if (const FolderNode* folder = asFolder(&node))
        return folder->name;
    return m_catalog.sessionName(node.key);
}

namespace {

// Case-sensitive by UTF-16 code units, so "Zeta" sorts before "alpha" because capitals have lower
// codes.
bool sortsBefore(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseSensitive) < 0;
}

} // namespace

// The root is a keyless folder that is never shown as an index: the invalid index stands for it. A
// reset rebuilds inside begin/endResetModel; the first rebuild needs neither, since no view has
// the model yet.
SessionTreeModel::SessionTreeModel(catalog::Catalog& catalog, QObject* parent)
    : QAbstractItemModel(parent), m_catalog(catalog), m_root(new FolderNode)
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
    connect(&catalog, &catalog::Catalog::moved, this, &SessionTreeModel::rowsMoved);
    rebuild();
}

SessionTreeModel::~SessionTreeModel() = default;

// An invalid index is the root, so rowCount and index with no parent look at the top level.
SessionTreeModel::Node* SessionTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

// Uses the stored row, so it is only right once renumber has run after a change.
QModelIndex SessionTreeModel::indexOf(const Node* node) const
{
    return node && node != m_root.get() ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

// One column only; a session parent gives no children, since asFolder returns null.
QModelIndex SessionTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const FolderNode* node = asFolder(nodeOf(parent));
    if (!node || column != 0 || row < 0 || static_cast<std::size_t>(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex SessionTreeModel::parent(const QModelIndex& child) const
{
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

// Only column 0 has children, as Qt expects of tree models.
int SessionTreeModel::rowCount(const QModelIndex& parent) const
{
    const FolderNode* node = asFolder(nodeOf(parent));
    if (parent.column() > 0 || !node)
        return 0;
    return static_cast<int>(node->children.size());
}

int SessionTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool SessionTreeModel::hasChildren(const QModelIndex& parent) const
{
    const FolderNode* node = asFolder(nodeOf(parent));
    return node && !node->children.empty();
}

// Everything but a folder's name is looked up per call: the catalogue record for the tooltip and
// m_reachTexts for the monitor's text.
QVariant SessionTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return nameOf(*node);
    case Qt::DecorationRole:
        if (const FolderNode* folder = asFolder(node)) {
            // A folder's picture is worked out on every paint from all the sessions below it.
            return treeImage(folderPicture(*folder));
        }
        return treeImage(node->image);
    case Qt::ToolTipRole: {
        // "name address/port", made when it is shown; the port the session connects to.
        const std::optional<catalog::SessionRecord> record =
            node->folder ? std::nullopt : m_catalog.session(node->key);
        if (!record)
            return {};
        QString tip;
        if (!record->name.isEmpty() || !record->address.isEmpty()) {
            const QString invalidPort = record->invalidPortText();
            // For example, name "db", address "db1" and port 22 make "db db1/22"; when the
            // record's port text is invalid, that text stands in place of the number.
            tip = record->name + QLatin1Char(' ') + record->address + QLatin1Char('/') +
                  (invalidPort.isEmpty() ? QString::number(record->effectivePort()) : invalidPort);
        }
        const QString reachText = m_reachTexts.value(node->key);
        if (!reachText.isEmpty())
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + reachText;
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case ReachTextRole:
        return node->folder ? QString() : m_reachTexts.value(node->key);
    case KeyRole:
        return node->key;
    case IsFolderRole:
        return node->folder;
    case ImageRole:
        return int(node->image);
    default:
        return {};
    }
}

// Sessions take no drops; the empty area does, though canDropMimeData then refuses any session in
// the drag.
Qt::ItemFlags SessionTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled; // the empty area: the top level
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (nodeOf(index)->folder)
        flags |= Qt::ItemIsDropEnabled;
    else
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

namespace {
const QString kRowsMimeType = QStringLiteral("application/x-korvane-session-tree-rows");
} // namespace

QStringList SessionTreeModel::mimeTypes() const
{
    return {kRowsMimeType};
}

// Rows from another model are skipped, and a row listed twice is carried once; the lines are UTF-8
// under the model's own MIME type.
QMimeData* SessionTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // "F key" and "S key" lines; a row is carried once.
    QStringList lines;
    QSet<const Node*> seen;
    for (const QModelIndex& index : indexes) {
        const Node* node = index.isValid() && index.model() == this ? nodeOf(index) : nullptr;
        if (!node || seen.contains(node))
            continue;
        seen.insert(node);
        lines << (node->folder ? QStringLiteral("F ") : QStringLiteral("S ")) + node->key;
    }
    auto* data = new QMimeData;
    data->setData(kRowsMimeType, lines.join(QLatin1Char('\n')).toUtf8());
    return data;
}

// Static, so a drop can be read without a model; lines with neither prefix are ignored, and an
// absent or foreign payload gives an empty selection.
catalog::Selection SessionTreeModel::selectionOf(const QMimeData* data)
{
    catalog::Selection selection;
    if (!data || !data->hasFormat(kRowsMimeType))
        return selection;
    const QStringList lines = QString::fromUtf8(data->data(kRowsMimeType)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("F ")))
            selection.folders << line.mid(2);
        else if (line.startsWith(QLatin1String("S ")))
            selection.sessions << line.mid(2);
    }
    return selection;
}

// Only moves are taken, onto a folder or the top level. Sessions may not go to the top level, and
// a drop is refused when the catalogue says the target lies within a dragged folder.
bool SessionTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                       const QModelIndex& parent) const
{
    if (action != Qt::MoveAction)
        return false;
    const catalog::Selection selection = selectionOf(data);
    if (selection.isEmpty())
        return false;
    const Node* target = nodeOf(parent);
    if (!target->folder)
        return false;
    const QString targetKey = target == m_root.get() ? QString() : target->key;
    if (targetKey.isEmpty() && !selection.sessions.isEmpty())
        return false; // a session lies in a folder
    for (const QString& folder : selection.folders) {
        if (!targetKey.isEmpty() && m_catalog.isWithin(targetKey, folder))
            return false;
    }
    return true;
}

// The catalogue does the move and announces it through its moved signal, which reaches rowsMoved;
// a failure is passed on through moveFailed with the catalogue's message.
bool SessionTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const Node* target = nodeOf(parent);
    const QString targetKey = target == m_root.get() ? QString() : target->key;
    QString error;
    if (!m_catalog.move(selectionOf(data), targetKey, &error)) {
        Q_EMIT moveFailed(error);
        return false;
    }
    // The rows have moved already: nothing for the view to remove.
    return false;
}

// A key may have several rows; the front one answers, and an unknown key gives an invalid index.
QModelIndex SessionTreeModel::folderIndex(const QString& key) const
{
    const auto found = m_folders.constFind(key);
    return found == m_folders.cend() || found->empty() ? QModelIndex() : indexOf(found->front());
}

// An unknown key gives a null node, which indexOf turns into an invalid index.
QModelIndex SessionTreeModel::sessionIndex(const QString& key) const
{
    return indexOf(m_sessions.value(key, keyOfNode));
}

std::optional<catalog::SessionRecord> SessionTreeModel::session(const QModelIndex& index) const
{
    const Node* node = index.isValid() && index.model() == this ? nodeOf(index) : nullptr;
    return node && !node->folder ? m_catalog.session(node->key) : std::nullopt;
}

// Also false when the catalogue no longer has the session, even if the row is still there.
bool SessionTreeModel::isSession(const QModelIndex& index) const
{
    const Node* node = index.isValid() && index.model() == this ? nodeOf(index) : nullptr;
    return node && !node->folder && m_catalog.hasSession(node->key);
}

// -1 for the invalid index, which stands for the root.
int SessionTreeModel::image(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->image : -1;
}

// The folders' pictures are read before and after the change, and only the folders whose picture
// differs are repainted. For example, if another session below already shows a worse mark, the
// folders above keep their picture and get no signal. A folder index changes only its own image.
void SessionTreeModel::setImage(const QModelIndex& index, int image)
{
    if (!index.isValid() || index.model() != this)
        return;
    Node* node = nodeOf(index);
    if (node->image == image)
        return;
    // The folders above a session show the worst mark below them: only those
    // whose picture changes are told (a folder repaints for its own change).
    std::vector<std::pair<const FolderNode*, int>> above;
    if (!node->folder) {
        for (Node* folder = node->parent; folder && folder != m_root.get(); folder = folder->parent)
            above.emplace_back(asFolder(folder), folderPicture(*asFolder(folder)));
    }
    node->image = static_cast<qint8>(image);
    Q_EMIT dataChanged(index, index, {Qt::DecorationRole, ImageRole});
    for (const auto& [folder, before] : above) {
        if (folderPicture(*folder) == before)
            continue;
        const QModelIndex row = indexOf(folder);
        Q_EMIT dataChanged(row, row, {Qt::DecorationRole});
    }
}

// Static: gathers every session's image under the folder, at any depth, and lets folderIconWith
// combine them with the folder's own image.
int SessionTreeModel::folderPicture(const FolderNode& folder)
{
    // The worst the monitor found inside it, in the folders below it too,
    // open or closed.
    QList<int> sessions;
    sessionImagesBelow(folder, sessions);
    return folderIconWith(folder.image, sessions);
}

void SessionTreeModel::sessionImagesBelow(const FolderNode& folder, QList<int>& images)
{
    for (const auto& child : folder.children) {
        if (const FolderNode* inner = asFolder(child.get()))
            sessionImagesBelow(*inner, images);
        else
            images << child->image;
    }
}

// Repaints the folder and every folder above it up to the top level; the root is skipped, and a
// null or root start does nothing.
void SessionTreeModel::folderPicturesChanged(Node* folder)
{
    for (; folder && folder != m_root.get(); folder = folder->parent) {
        const QModelIndex index = indexOf(folder);
        Q_EMIT dataChanged(index, index, {Qt::DecorationRole});
    }
}

// An empty text removes the entry. Setting what is already there sends no signal: both an empty
// text for a missing entry and an equal text.
void SessionTreeModel::setReachText(const QModelIndex& index, const QString& text)
{
    if (!index.isValid() || index.model() != this)
        return;
    const Node* node = nodeOf(index);
    if (node->folder)
        return;
    const auto found = m_reachTexts.constFind(node->key);
    if (found == m_reachTexts.cend() ? text.isEmpty() : *found == text)
        return;
    if (text.isEmpty())
        m_reachTexts.remove(node->key);
    else
        m_reachTexts.insert(node->key, text);
    Q_EMIT dataChanged(index, index, {Qt::ToolTipRole, ReachTextRole});
}

// ---- building ----

SessionTreeModel::NodePtr SessionTreeModel::makeFolder(const catalog::FolderRecord& record)
{
    // The caller sets parent and row when it places the node.
    auto* node = new FolderNode;
    node->folder = true;
    node->image = FolderClosedIcon;
    node->key = record.key;
    node->name = record.name;
    return NodePtr(node);
}

SessionTreeModel::NodePtr SessionTreeModel::makeSession(const QString& key, bool rdp, int image)
{
    // sessionIconFor takes the kind and the earlier picture, so a rebuilt row keeps what the
    // monitor found.
    NodePtr node(new Node);
    node->image = static_cast<qint8>(sessionIconFor(rdp, image));
    node->key = key;
    return node;
}

// Rows before from have not moved, so only those from it on are renumbered.
void SessionTreeModel::renumber(FolderNode& parent, std::size_t from)
{
    for (std::size_t i = from; i < parent.children.size(); ++i)
        parent.children[i]->row = static_cast<int>(i);
}

void SessionTreeModel::rebuild()
{
    // A session keeps what the monitor found while the rows are made again:
    // its picture here, its tooltip lines in m_reachTexts, for the sessions
    // that are still there.
    QHash<QString, int> images;
    images.reserve(m_sessions.size());
    // The pictures are saved by key, since every node is destroyed by the clear that follows.
    m_sessions.forEach([&images](const Node* node) { images.insert(node->key, node->image); });
    asFolder(m_root.get())->children.clear();
    m_folders.clear();
    m_sessions.clear();

    // Every folder row first, then each into its parent: a parent may come
    // later in the file than what lies in it.
    std::vector<NodePtr> folders;
    folders.reserve(static_cast<std::size_t>(m_catalog.folders().size()));
    for (const catalog::FolderRecord& record : m_catalog.folders()) {
        folders.push_back(makeFolder(record));
        // A key listed twice in the catalogue gets a row each time; all of them are kept under the
        // key.
        m_folders[record.key].push_back(asFolder(folders.back().get()));
    }
    for (NodePtr& node : folders) {
        FolderNode* folder = asFolder(node.get());
        const std::vector<FolderNode*>& rows = m_folders[folder->key];
        // Only a key's first row gets sessions, and a session already placed is skipped, so each
        // session shows once.
        if (rows.front() == folder) {
            const QStringList sessions = m_catalog.sessionKeysIn(folder->key);
            folder->children.reserve(folder->children.size() + static_cast<std::size_t>(sessions.size()));
            for (const QString& key : sessions) {
                if (m_sessions.contains(key, keyOfNode))
                    continue;
                NodePtr row = makeSession(key, m_catalog.isRdpSession(key), images.value(key, SshIcon));
                row->parent = folder;
                m_sessions.insert(row.get(), keyOfNode);
                folder->children.push_back(std::move(row));
            }
        }
        const QString parentKey = m_catalog.parentOf(folder->key);
        // An empty parent key means the top level; otherwise the folder goes under the front row
        // of its parent's key.
        FolderNode* parent = parentKey.isEmpty() ? asFolder(m_root.get()) : m_folders.value(parentKey).front();
        folder->parent = parent;
        // Moving the owning pointer does not move the folder itself, so the raw pointers in
        // m_folders stay valid.
        parent->children.push_back(std::move(node));
    }
    // The tooltip lines of sessions that did not come back are dropped.
    m_reachTexts.removeIf([this](const auto& entry) { return !m_sessions.contains(entry.key(), keyOfNode); });
    sortAll(*asFolder(m_root.get()));
}

void SessionTreeModel::sortAll(FolderNode& parent)
{
    sortRows(parent);
    for (const auto& child : parent.children) {
        if (FolderNode* folder = asFolder(child.get()))
            sortAll(*folder);
    }
}

// Each row's owning pointer is moved out with its name and moved back once sorted. The stable sort
// keeps the existing order among equal names, and every row is then renumbered.
void SessionTreeModel::sortRows(FolderNode& parent)
{
    // The names are fetched once per row, not once per comparison.
    struct Keyed {
        QString name;
        NodePtr node;
    };
    std::vector<Keyed> rows;
    rows.reserve(parent.children.size());
    for (NodePtr& node : parent.children) {
        QString name = nameOf(*node);
        rows.push_back({std::move(name), std::move(node)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) {
        // Folders before sessions, each by name.
        if (a.node->folder != b.node->folder)
            return a.node->folder;
        return sortsBefore(a.name, b.name);
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        parent.children[i] = std::move(rows[i].node);
    renumber(parent, 0);
}

// The same order as sortRows, with the names fetched on each call, for the binary search.
bool SessionTreeModel::rowsBefore(const Node& a, const Node& b) const
{
    // Folders before sessions, each by name.
    if (a.folder != b.folder)
        return a.folder;
    return sortsBefore(nameOf(a), nameOf(b));
}

// The search gives the first row the node sorts before, or the end. For example, with rows [folder
// A, "b", "d"] and a new session "c": middle 1 is "b", and "c" is not before it, so low becomes 2;
// middle 2 is "d", and "c" is before it, so high becomes 2; the result is 2.
std::size_t SessionTreeModel::sortedPosition(const FolderNode& parent, const Node& node, const Node* skip) const
{
    // After every row that sorts before or equal to it: a new or renamed row
    // goes after its equals, as a stable sort of the whole list puts it. The
    // row itself (skip), when it is already there, is not counted.
    const auto& rows = parent.children;
    const std::size_t skipped = skip ? static_cast<std::size_t>(skip->row) : rows.size();
    // With skip, indexes at or past the node's own row step over it, so the search sees the list
    // as if the row were taken out.
    const auto rowAt = [&](std::size_t i) -> const Node& { return *rows[i < skipped ? i : i + 1]; };
    std::size_t low = 0;
    std::size_t high = rows.size() - (skip ? 1 : 0);
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (rowsBefore(node, rowAt(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Inserts at its sorted place, renumbers the rows after it, and returns the raw node, which the
// caller files in m_folders or m_sessions.
SessionTreeModel::Node* SessionTreeModel::insertSorted(FolderNode* parent, NodePtr node)
{
    const std::size_t position = sortedPosition(*parent, *node, nullptr);
    const int row = static_cast<int>(position);
    beginInsertRows(indexOf(parent), row, row);
    node->parent = parent;
    Node* inserted = node.get();
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
    renumber(*parent, position);
    endInsertRows();
    return inserted;
}

// Moves a renamed row to its new place in the same folder. to counts the list without the row,
// which is also its index once reinserted.
void SessionTreeModel::resort(Node* node)
{
    FolderNode* parent = asFolder(node->parent);
    const std::size_t from = static_cast<std::size_t>(node->row);
    const std::size_t to = sortedPosition(*parent, *node, node);
    if (to == from)
        return;
    const QModelIndex parentIndex = indexOf(parent);
    // beginMoveRows counts the destination before the row is taken out.
    const int destination = static_cast<int>(to > from ? to + 1 : to);
    // Qt refuses a move that would change nothing, and then the children are left as they are.
    if (!beginMoveRows(parentIndex, node->row, node->row, parentIndex, destination))
        return;
    NodePtr taken = std::move(parent->children[from]);
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(from));
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(to), std::move(taken));
    renumber(*parent, std::min(from, to));
    endMoveRows();
}

// Takes a row and, for a folder, everything below it out of the look-ups, including the sessions'
// tooltip lines. A session entry is removed only when it is this node, and a folder key goes only
// when its last row does.
void SessionTreeModel::forget(const Node& node)
{
    if (const FolderNode* folder = asFolder(&node)) {
        auto rows = m_folders.find(node.key);
        if (rows != m_folders.end()) {
            std::erase(*rows, folder);
            if (rows->empty())
                m_folders.erase(rows);
        }
        for (const auto& child : folder->children)
            forget(*child);
    } else if (m_sessions.value(node.key, keyOfNode) == &node) {
        m_sessions.remove(node.key, keyOfNode);
        m_reachTexts.remove(node.key);
    }
}

void SessionTreeModel::removeNode(Node* node)
{
    FolderNode* parent = asFolder(node->parent);
    const int row = node->row;
    beginRemoveRows(indexOf(parent), row, row);
    // forget must come before the erase, which destroys the node and its subtree.
    forget(*node);
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(row));
    renumber(*parent, static_cast<std::size_t>(row));
    endRemoveRows();
    // A top-level row's parent is the root, where folderPicturesChanged stops at once.
    folderPicturesChanged(parent);  // they show what was found inside them
}

// Fills a new folder row from the catalogue, depth first. Keys already shown elsewhere are
// skipped, and each row is its own insert signal.
void SessionTreeModel::addContentsOf(FolderNode* folder)
{
    for (const catalog::FolderRecord* child : m_catalog.foldersIn(folder->key)) {
        if (m_folders.contains(child->key))
            continue;
        FolderNode* node = asFolder(insertSorted(folder, makeFolder(*child)));
        m_folders[child->key].push_back(node);
        addContentsOf(node);
    }
    for (const QString& key : m_catalog.sessionKeysIn(folder->key)) {
        if (m_sessions.contains(key, keyOfNode))
            continue;
        m_sessions.insert(insertSorted(folder, makeSession(key, m_catalog.isRdpSession(key), SshIcon)), keyOfNode);
    }
}

// The empty key is the top level; an unknown key, or one with no rows, is null.
SessionTreeModel::FolderNode* SessionTreeModel::folderNode(const QString& key) const
{
    if (key.isEmpty())
        return asFolder(m_root.get());
    const auto rows = m_folders.constFind(key);
    return rows == m_folders.cend() || rows->empty() ? nullptr : rows->front();
}

// ---- following the catalogue ----

void SessionTreeModel::folderSaved(const QString& key)
{
    // The first save of a key makes its row under the parent's row, or nothing when the parent is
    // not shown. A later save renames and resorts each of its rows.
    const catalog::FolderRecord* record = m_catalog.folder(key);
    if (!record)
        return;
    // operator[] adds an empty entry for a new key, which must go again when no row is made.
    std::vector<FolderNode*>& rows = m_folders[key];
    if (rows.empty()) {
        FolderNode* parent = folderNode(m_catalog.parentOf(key));
        if (!parent) {
            m_folders.remove(key);
            return;
        }
        FolderNode* node = asFolder(insertSorted(parent, makeFolder(*record)));
        m_folders[key].push_back(node);
        addContentsOf(node);
        return;
    }
    for (FolderNode* node : rows) {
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
    // A copy, since removeNode, through forget, edits the list being walked.
    const std::vector<FolderNode*> rows = m_folders.value(key);
    for (FolderNode* node : rows)
        removeNode(node);
}

void SessionTreeModel::sessionSaved(const QString& key)
{
    // A shown session is repainted in every role and resorted; a new one is inserted only under a
    // shown folder, so sessions outside folders never show.
    if (!m_catalog.hasSession(key))
        return;
    if (Node* node = m_sessions.value(key, keyOfNode)) {
        // The record behind the row changed whatever its name: its hint may
        // have, and its name may no longer sort where the row stands.
        node->image = static_cast<qint8>(sessionIconFor(m_catalog.isRdpSession(key), node->image));
        const QModelIndex index = indexOf(node);
        Q_EMIT dataChanged(index, index);
        resort(node);
        return;
    }
    const QString folderKey = m_catalog.sessionFolder(key);
    FolderNode* folder = folderKey.isEmpty() ? nullptr : folderNode(folderKey);
    if (!folder)
        return; // a session without a folder is not shown
    m_sessions.insert(insertSorted(folder, makeSession(key, m_catalog.isRdpSession(key), SshIcon)), keyOfNode);
}

// The rows whose new place is not shown are removed right away, each with its own remove signals,
// before the one layout change for the rest.
void SessionTreeModel::rowsMoved(const QStringList& folderKeys, const QStringList& sessionKeys)
{
    // Each row with the folder row it goes to. A row whose new place is not
    // shown goes; a session not shown before comes in afterwards.
    std::vector<std::pair<Node*, FolderNode*>> moves;
    QStringList newcomers;
    for (const QString& key : folderKeys) {
        FolderNode* to = folderNode(m_catalog.parentOf(key));
        for (FolderNode* node : m_folders.value(key)) {
            if (to)
                moves.emplace_back(node, to);
            else
                removeNode(node);
        }
    }
    for (const QString& key : sessionKeys) {
        const QString folderKey = m_catalog.sessionFolder(key);
        FolderNode* to = folderKey.isEmpty() ? nullptr : folderNode(folderKey);
        Node* node = m_sessions.value(key, keyOfNode);
        if (!node)
            newcomers << key;
        else if (!to)
            removeNode(node);
        else
            moves.emplace_back(node, to);
    }
    if (!moves.empty()) {
        // One change of the layout for all of them, however many: the views
        // keep their selection and expansion through the persistent indexes.
        Q_EMIT layoutAboutToBeChanged();
        // The persistent indexes are remembered by node, since the nodes live through the move and
        // only their rows change.
        const QModelIndexList before = persistentIndexList();
        std::vector<Node*> held;
        held.reserve(static_cast<std::size_t>(before.size()));
        for (const QModelIndex& index : before)
            held.push_back(nodeOf(index));
        // The moving rows are grouped by the folder they leave; their pointers are moved out, and
        // the null pointers left behind are erased.
        QHash<FolderNode*, QSet<Node*>> leaving;
        for (const auto& [node, to] : moves)
            leaving[asFolder(node->parent)].insert(node);
        std::vector<NodePtr> taken;
        for (auto it = leaving.begin(); it != leaving.end(); ++it) {
            auto& rows = it.key()->children;
            for (auto& row : rows) {
                if (it.value().contains(row.get()))
                    taken.push_back(std::move(row));
            }
            std::erase(rows, nullptr);
        }
        QHash<Node*, FolderNode*> destination;
        for (const auto& [node, to] : moves)
            destination.insert(node, to);
        QSet<FolderNode*> touched;
        for (auto it = leaving.cbegin(); it != leaving.cend(); ++it)
            touched.insert(it.key());
        // Each row is appended to its new folder; then every folder it left or joined is sorted
        // again, which renumbers it.
        for (NodePtr& node : taken) {
            FolderNode* to = destination.value(node.get());
            node->parent = to;
            touched.insert(to);
            to->children.push_back(std::move(node));
        }
        for (FolderNode* parent : std::as_const(touched))
            sortRows(*parent);
        QModelIndexList after;
        after.reserve(before.size());
        for (std::size_t i = 0; i < held.size(); ++i)
            after << (held[i] == m_root.get() ? QModelIndex() : createIndex(held[i]->row, before.at(static_cast<qsizetype>(i)).column(), held[i]));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    }
    // These are added only after the layout change, as ordinary inserts.
    for (const QString& key : std::as_const(newcomers))
        sessionSaved(key);
}

// An unknown key does nothing.
void SessionTreeModel::sessionRemoved(const QString& key)
{
    if (Node* node = m_sessions.value(key, keyOfNode))
        removeNode(node);
}

} // namespace korvane
