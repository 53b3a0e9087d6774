/*
 * Builds the import preview from an ImportResult. It shows a combo of existing folders by full
 * path plus a new-folder entry, a tree of the imported sessions with ticks, grouped under their
 * folder paths, and a list of skipped entries and notices. Each session item stores its index in
 * result.sessions, and m_sessionItems keeps the items in that order, so chosenSessions returns
 * ticked indexes in ascending order. updateButton enables Import only when at least one session is
 * ticked and, for a new folder, the name is not blank.
 */
#include "dialogs/ImportDialog.h"

#include "import/ImportPlan.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace korvane {

namespace {

// The role that holds a session's index into result.sessions on its tree item.
constexpr int kIndexRole = Qt::UserRole + 1;

// The full path of a folder, "outer / inner".
QString folderPath(const catalog::Catalog& catalog, const QString& key)
{
    QStringList names;
    // Walks up through the parents starting at the folder itself. A missing folder ends the path
    // early. The count of names is capped at the number of folders, so a parent cycle cannot loop
    // forever. For example, "inner" whose parent is "outer" gives "outer / inner".
    for (QString at = key; !at.isEmpty(); at = catalog.parentOf(at)) {
        const catalog::FolderRecord* folder = catalog.folder(at);
        if (!folder || names.size() > catalog.folders().size())
            break;
        names.prepend(folder->name);
    }
    return names.join(QStringLiteral(" / "));
}

} // namespace

ImportDialog::ImportDialog(const catalog::Catalog& catalog, const QString& source,
                           const import::ImportResult& result, const QString& newFolderName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(tr("Import"));
    auto* layout = new QVBoxLayout(this);
    auto* from = new QLabel(tr("From %1").arg(source), this);
    from->setWordWrap(true);
    layout->addWidget(from);

    auto* form = new QFormLayout;
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("targetFolderCombo"));
    // Index 0 with empty data. Throughout the dialog, an empty currentData means a new folder.
    m_target->addItem(tr("(a new folder)"), QString());
    QList<QPair<QString, QString>> folders;
    for (const catalog::FolderRecord& folder : catalog.folders())
        folders.append({folderPath(catalog, folder.key), folder.key});
    // Pairs sort by path first, so the list is ordered by full path (case-sensitive); the key only
    // breaks ties.
    std::sort(folders.begin(), folders.end());
    for (const auto& [path, key] : std::as_const(folders))
        m_target->addItem(path, key);
    form->addRow(tr("Into folder:"), m_target);
    m_newFolder = new QLineEdit(newFolderName, this);
    m_newFolder->setObjectName(QStringLiteral("newFolderEdit"));
    form->addRow(tr("New folder's name:"), m_newFolder);
    layout->addLayout(form);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("importTree"));
    m_tree->setHeaderLabels({tr("Name"), tr("Address"), tr("User"), tr("Remark")});
    m_tree->setMinimumSize(560, 260);
    QHash<QString, QTreeWidgetItem*> folderItems;
    // Finds or makes the chain of folder items for a path. Items are keyed by the joined path, so
    // the same name under different parents stays separate: ["A","B"] looks up "/A", then "/A/B".
    // An empty path returns null, which puts the session at the top of the tree.
    const auto folderItem = [&](const QStringList& path) -> QTreeWidgetItem* {
        QTreeWidgetItem* parent = nullptr;
        QString key;
        for (const QString& name : path) {
            key += QLatin1Char('/') + name;
            QTreeWidgetItem*& item = folderItems[key];
            if (!item) {
                item = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(m_tree, {name});
                // Auto-tristate makes a folder's tick flow down to everything under it, and shows
                // a partial state when only some items below are ticked.
                item->setFlags(item->flags() | Qt::ItemIsAutoTristate | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Checked);
            }
            parent = item;
        }
        return parent;
    };
    int duplicates = 0;
    const QSet<QString> known = import::catalogSignatures(catalog);
    for (int i = 0; i < result.sessions.size(); ++i) {
        const import::ImportedSession& session = result.sessions.at(i);
        QTreeWidgetItem* parent = folderItem(session.folderPath);
        const catalog::SessionRecord& record = session.record;
        const QString address = catalog::hostWithPort(record.address, record.effectivePort());
        const QStringList columns{
            record.name, catalog::protocolDisplayName(record.protocol) + QLatin1Char(' ') + address, record.user};
        auto* item = parent ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(m_tree, columns);
        item->setData(0, kIndexRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A session whose signature matches one from the catalogue starts unticked and is counted
        // for the summary line.
        const bool duplicate = known.contains(import::sessionSignature(session.record));
        item->setCheckState(0, duplicate ? Qt::Unchecked : Qt::Checked);
        if (duplicate) {
            item->setText(3, tr("already in the catalogue"));
            ++duplicates;
        }
        m_sessionItems.append(item);
    }
    m_tree->expandAll();
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // %n picks the plural form for the number of sessions found; %1 is the number left unticked as
    // duplicates.
    layout->addWidget(new QLabel(tr("%n session(s) found, %1 already in the catalogue (unticked).", nullptr,
                                    static_cast<int>(result.sessions.size()))
                                     .arg(duplicates),
                                 this));
    // Stretch 2 against the skipped list's 1 gives the session tree two thirds of any spare
    // height.
    layout->addWidget(m_tree, 2);

    // The second list appears only when there are skipped entries or notices.
    if (!result.skipped.isEmpty() || !result.notices.isEmpty()) {
        layout->addWidget(new QLabel(tr("Passed over, and worth knowing:"), this));
        auto* skipped = new QTreeWidget(this);
        skipped->setObjectName(QStringLiteral("skippedList"));
        skipped->setHeaderLabels({tr("Entry"), tr("Reason")});
        skipped->setRootIsDecorated(false);
        const auto addRow = [skipped](const QString& what, const QString& reason) {
            auto* item = new QTreeWidgetItem(skipped, {what, reason});
            item->setToolTip(0, what);
            item->setToolTip(1, reason);
        };
        for (const import::SkippedEntry& entry : result.skipped)
            addRow(entry.what, tr("skipped: %1").arg(entry.reason));
        // "name: what happened" of sessions that are imported.
        for (const QString& notice : result.notices) {
            const qsizetype colon = notice.indexOf(QStringLiteral(": "));
            // If the colon is at index 0 or missing, the first column stays empty and the whole
            // notice becomes the reason. For example, "web: port changed" gives "web" and "port
            // changed".
            addRow(colon > 0 ? notice.left(colon) : QString(), colon > 0 ? notice.mid(colon + 2) : notice);
        }
        skipped->header()->setSectionResizeMode(0, QHeaderView::Interactive);
        skipped->setColumnWidth(0, 240);
        layout->addWidget(skipped, 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_importButton = buttons->button(QDialogButtonBox::Ok);
    m_importButton->setText(tr("Import"));
    m_importButton->setObjectName(QStringLiteral("importButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_target, &QComboBox::currentIndexChanged, this, &ImportDialog::updateButton);
    connect(m_newFolder, &QLineEdit::textChanged, this, &ImportDialog::updateButton);
    // A folder's tick changes every session below it, one signal each: the
    // button is looked at once they are all through, not once per session.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this] {
        // The first change of a batch sets the flag and queues one call. Later changes find the
        // flag already true and return, until the queued call runs and clears it.
        if (std::exchange(m_buttonUpdatePending, true))
            return;
        QMetaObject::invokeMethod(this, [this] {
            m_buttonUpdatePending = false;
            updateButton();
        }, Qt::QueuedConnection);
    });
    updateButton();
}

void ImportDialog::updateButton()
{
    // Empty data is the "(a new folder)" entry, and the name box is editable only then.
    const bool newFolder = m_target->currentData().toString().isEmpty();
    m_newFolder->setEnabled(newFolder);
    // A new-folder name made only of spaces counts as blank, and chosenSessions walks every
    // session item each time this runs.
    m_importButton->setEnabled(!chosenSessions().isEmpty() && (!newFolder || !m_newFolder->text().trimmed().isEmpty()));
}

QList<int> ImportDialog::chosenSessions() const
{
    QList<int> chosen;
    for (const QTreeWidgetItem* item : m_sessionItems) {
        if (item->checkState(0) == Qt::Checked)
            chosen << item->data(0, kIndexRole).toInt();
    }
    return chosen;
}

QString ImportDialog::targetFolderKey() const
{
    return m_target->currentData().toString();
}

QString ImportDialog::newFolderName() const
{
    return m_newFolder->text().trimmed();
}

} // namespace korvane
