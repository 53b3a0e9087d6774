/*
 * Shows the catalogue's folders as a tree so the user can pick where to move a selection. Folders
 * being moved, and everything under them, are shown but cannot be picked. The constructor fills
 * the tree recursively from the top level, then connects currentItemChanged to updateButton so
 * Move is enabled only on a usable item. chosenKey reads the key stored on the current item. The
 * catalogue is held by reference and must outlive the dialog.
 */
#include "dialogs/FolderChooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {
// Item data roles: one holds the folder key, the other marks the top-level row.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kTopLevelRole = Qt::UserRole + 2;
} // namespace

FolderChooser::FolderChooser(const catalog::Catalog& catalog, const catalog::Selection& moving, QWidget* parent)
    : QDialog(parent), m_catalog(catalog), m_moving(moving.folders.cbegin(), moving.folders.cend())
{
    setObjectName(QStringLiteral("folderChooser"));
    setWindowTitle(tr("Move to"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Move %1 folder(s) and %2 session(s) to:")
                                 .arg(moving.folders.size())
                                 .arg(moving.sessions.size()),
                             this);
    layout->addWidget(label);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumSize(320, 360);
    layout->addWidget(m_tree);
    // If the selection holds any session, there is no top-level row, so every choice is a real
    // folder.
    if (moving.sessions.isEmpty()) {
        auto* top = new QTreeWidgetItem(m_tree, {tr("(Top level)")});
        top->setData(0, kTopLevelRole, true);
    }
    // An empty parent key asks the catalogue for the top-level folders; false means nothing is
    // blocked yet.
    addFolders(nullptr, QString(), false);
    m_tree->expandAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setText(tr("Move"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &FolderChooser::updateButton);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_okButton->isEnabled())
            accept();
    });
    // Sets the starting state, so Move stays off until an enabled item becomes current.
    updateButton();
}

void FolderChooser::addFolders(QTreeWidgetItem* parent, const QString& parentKey, bool blocked)
{
    QList<const catalog::FolderRecord*> folders = m_catalog.foldersIn(parentKey);
    // The sort is stable, so folders with equal names keep the catalogue's order. QString::compare
    // is case-sensitive, so "Zeta" sorts before "alpha".
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto* a, const auto* b) { return a->name.compare(b->name) < 0; });
    for (const catalog::FolderRecord* folder : std::as_const(folders)) {
        auto* item = parent ? new QTreeWidgetItem(parent, {folder->name}) : new QTreeWidgetItem(m_tree, {folder->name});
        item->setData(0, kKeyRole, folder->key);
        // inside is passed down as blocked, so everything below a blocked folder is blocked too.
        // Moving A blocks A, A/B and A/B/C, but not A's siblings.
        const bool inside = blocked || m_moving.contains(folder->key);
        if (inside)
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        addFolders(item, folder->key, inside);
    }
}

void FolderChooser::updateButton()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    // The button goes by the item's enabled flag, so a blocked folder or no current item leaves
    // Move off.
    m_okButton->setEnabled(item && (item->flags() & Qt::ItemIsEnabled));
}

QString FolderChooser::chosenKey() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    // The top-level row has no key data, so it yields an empty string, which means the top level.
    return item ? item->data(0, kKeyRole).toString() : QString();
}

} // namespace korvane
