#pragma once

// The rows of the session tree over the catalogue: the folders at the top
// level, and in each folder the folders and sessions that lie in it, folders
// before sessions, each sorted by name (a plain comparison of the texts; equal
// names keep the order of the file).
//
// The model follows the catalogue's signals one row at a time: a saved,
// added or removed folder or session inserts, moves, changes or removes just
// its own row, so a view keeps its selection, expansion and scroll position.
// Only a reset of the catalogue (another file, or the file read again)
// resets the model; what the reachability monitor found for sessions that are
// still there (picture and tooltip lines) survives it.
//
// Rows hold keys (and a folder's name) only; everything else of a session,
// its name too, is read from the catalogue when it is asked for, so a
// session's row costs little more than its key. A folder key that the file holds more
// than once gets a row each time; the sessions of that key go to the first.
// A session whose folder is not in the file has no row.

#include "catalog/Catalog.h"
#include "catalog/KeyIndex.h"
#include "views/TreeImage.h"

#include <QAbstractItemModel>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class SessionTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // QString: the folder's or the session's key
        IsFolderRole,               // bool
        ImageRole,                  // int: the TreeIcon; a folder's is open or closed, its picture
                                    // also shows the worst the monitor found inside it
        ReachTextRole,              // QString: what the reachability monitor found (tooltip lines)
    };

    explicit SessionTreeModel(catalog::Catalog& catalog, QObject* parent = nullptr);
    ~SessionTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows are dragged by key and dropped onto a folder (or, for folders, onto
    // the empty area: the top level); a drop moves them in the catalogue.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The folders and sessions a drag carries.
    static catalog::Selection selectionOf(const QMimeData* data);

    // The first row of a folder key, and the row of a session key; invalid
    // when there is none.
    QModelIndex folderIndex(const QString& key) const;
    QModelIndex sessionIndex(const QString& key) const;
    // A row again from its index's internalId(), for lists of many rows that
    // keep eight bytes for each; only while the row is in the model.
    QModelIndex indexFromId(quintptr id) const { return indexOf(reinterpret_cast<const Node*>(id)); }

    static QString key(const QModelIndex& index) { return index.data(KeyRole).toString(); }
    static bool isFolder(const QModelIndex& index) { return index.data(IsFolderRole).toBool(); }
    // The catalogue's record of a session row, else nothing.
    std::optional<catalog::SessionRecord> session(const QModelIndex& index) const;
    // Whether the row is a session's (of this model).
    bool isSession(const QModelIndex& index) const;

    int image(const QModelIndex& index) const;
    // The picture of a row: a folder's follows its expansion, a session's its
    // reachability.
    void setImage(const QModelIndex& index, int image);
    // The lines the monitor adds to a session's tooltip: when it was
    // checked, round-trip times, why a check failed. Announced with the
    // tooltip roles alone, which draw nothing (SessionTreeView repaints no row for them).
    void setReachText(const QModelIndex& index, const QString& text);

Q_SIGNALS:
    // A drop that the catalogue could not carry out, with its reason.
    void moveFailed(const QString& error);

private:
    struct Node;
    struct FolderNode;
    struct NodeDeleter {
        void operator()(Node* node) const;
    };
    using NodePtr = std::unique_ptr<Node, NodeDeleter>;

    static FolderNode* asFolder(Node* node);
    static const FolderNode* asFolder(const Node* node);
    // The text a row shows and sorts by.
    QString nameOf(const Node& node) const;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    void rebuild();
    static NodePtr makeFolder(const catalog::FolderRecord& record);
    // image: any session picture; the new row gets the same state for its kind.
    static NodePtr makeSession(const QString& key, bool rdp, int image);
    // Inserts a new row where its name sorts, among the children of parent.
    Node* insertSorted(FolderNode* parent, NodePtr node);
    // Moves a row whose name changed to where it sorts now.
    void resort(Node* node);
    void removeNode(Node* node);
    // The pictures of every session below a folder, at any depth.
    static void sessionImagesBelow(const FolderNode& folder, QList<int>& images);
    // The picture a folder row shows: open or closed, with the worst mark below it.
    static int folderPicture(const FolderNode& folder);
    // A folder's picture and those of the folders above it follow their sessions.
    void folderPicturesChanged(Node* folder);
    // Drops a row and everything below it from the key indexes.
    void forget(const Node& node);
    bool rowsBefore(const Node& a, const Node& b) const;
    std::size_t sortedPosition(const FolderNode& parent, const Node& node, const Node* skip) const;
    static void renumber(FolderNode& parent, std::size_t from);
    void sortAll(FolderNode& parent);
    // Sorts the rows of parent, folders before sessions, each by name,
    // equal names in their present order.
    void sortRows(FolderNode& parent);
    // Adds the folders and sessions that lie in a new folder row, and theirs.
    void addContentsOf(FolderNode* folder);
    // The first row of a folder key; the root for the top level (empty key).
    FolderNode* folderNode(const QString& key) const;

    void folderSaved(const QString& key);
    void folderRemoved(const QString& key);
    void sessionSaved(const QString& key);
    void sessionRemoved(const QString& key);
    void rowsMoved(const QStringList& folderKeys, const QStringList& sessionKeys);

    catalog::Catalog& m_catalog;
    NodePtr m_root;
    // Rows of each key: every folder row of a folder key, the one row of a session key.
    QHash<QString, std::vector<FolderNode*>> m_folders;
    // The row of each session key, found by the key the row holds.
    catalog::KeyIndex<Node*> m_sessions;
    static QStringView keyOfNode(const Node* node);
    // What the reachability monitor found, by session key (tooltip lines).
    QHash<QString, QString> m_reachTexts;
};

} // namespace korvane
