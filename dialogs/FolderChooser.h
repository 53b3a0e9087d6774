#pragma once

// "Move to…": a dialog that lists the folders of the catalogue as a tree and
// returns the one chosen. Folders the selection may not go into (a folder
// itself and everything below it) are shown but cannot be chosen; the top
// level is offered when only folders are being moved.

#include "catalog/Catalog.h"

#include <QDialog>
#include <QSet>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace korvane {

class FolderChooser : public QDialog {
    Q_OBJECT
public:
    FolderChooser(const catalog::Catalog& catalog, const catalog::Selection& moving, QWidget* parent = nullptr);

    // The folder chosen; empty for the top level.
    QString chosenKey() const;

private:
    void addFolders(QTreeWidgetItem* parent, const QString& parentKey, bool blocked);
    void updateButton();

    const catalog::Catalog& m_catalog;
    QSet<QString> m_moving;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace korvane
