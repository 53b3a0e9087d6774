#pragma once

// Node classes of the two trees of the main window: SessionTreeItem in the
// session tree (a folder, or a session with a copy of its catalogue record),
// OpenSessionItem in the open-sessions list (a child window and its server name).

#include "catalog/SessionRecord.h"

#include <QPointer>
#include <QTreeWidgetItem>
#include <QWidget>

namespace korvane {

// Indexes of the session tree's pictures.
enum TreeIcon : int {
    imgFolderClosed = 0,
    imgSSH = 3,
    imgRDP = 4,
    imgSSHAnswered = 5,
    imgRDPAnswered = 6,
    imgFolderOpen = 7,
};

class SessionTreeItem : public QTreeWidgetItem {
public:
    SessionTreeItem() = default;
    explicit SessionTreeItem(QTreeWidget* tree) : QTreeWidgetItem(tree) {}
    explicit SessionTreeItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent) {}

    // The folder's or the session's key.
    QString Key;
    // A session's record (its strings shared with the catalogue's); empty for a folder.
    catalog::SessionRecord Session;
    bool IsFolder() const { return m_folder; }
    void SetFolder(bool folder) { m_folder = folder; }

    int ImageIndex() const { return FImageIndex; }
    // Sets the index and shows its picture.
    void SetImageIndex(int index);

    SessionTreeItem* ParentItem() const { return static_cast<SessionTreeItem*>(QTreeWidgetItem::parent()); }

    // A session's hint, "name address/port", made when it is shown.
    QVariant data(int column, int role) const override;

private:
    int FImageIndex = -1;
    bool m_folder = false;
};

class OpenSessionItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QPointer<QWidget> Form;
    QString SVNM;
};

// The picture of a session tree image index (18 x 18), drawn once.
QIcon TreeImage(int index);

} // namespace korvane
