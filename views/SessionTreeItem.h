#pragma once

// Node classes of the two trees of the main window: SessionTreeItem in the
// session tree (a folder or a session with its record), OpenSessionItem in the
// open-sessions list (a child window and its server name).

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

class SessionTreeItem : public QTreeWidgetItem, public catalog::SessionRecord {
public:
    SessionTreeItem() = default;
    explicit SessionTreeItem(QTreeWidget* tree) : QTreeWidgetItem(tree) {}
    explicit SessionTreeItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent) {}

    int ImageIndex() const { return FImageIndex; }
    // Sets the index and shows its picture.
    void SetImageIndex(int index);

    SessionTreeItem* ParentItem() const { return static_cast<SessionTreeItem*>(QTreeWidgetItem::parent()); }

    // A session's hint, "name address/port", made when it is shown.
    QVariant data(int column, int role) const override;

private:
    int FImageIndex = -1;
};

class OpenSessionItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QPointer<QWidget> Form;
    QString SVNM;
};

// The caption of a session window: "Web / web01 [3] / 10.0.0.5". The folder is
// the item's folder node, else ParentNM when given; folderName receives the
// folder node's text (empty without one).
QString MakeSessionCaption(const SessionTreeItem& SItem, const QString& ParentNM, const QString& title,
                           QString* folderName);

// The picture of a session tree image index (18 x 18), drawn once.
QIcon TreeImage(int index);

} // namespace korvane
