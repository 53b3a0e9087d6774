// The main window's organising of the catalogue: adding folders (also inside
// another), and deleting, moving, duplicating and opening the rows selected
// in the session tree, with the undo of the last change.

#include "app/MainWindow.h"

#include "app/ImportController.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"

#include <QItemSelectionModel>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace korvane {

namespace {

// More sessions than this opened at once ask first.
constexpr int kOpenWithoutAsking = 10;

} // namespace

// Collects the selected rows as two key lists, folders and sessions, in the order they appear on
// screen. Each view row is first mapped through sourceIndex, so the folder test and the key are
// read from the model's own index.
catalog::Selection MainWindow::selectedItems() const
{
    catalog::Selection selection;
    QModelIndexList rows = m_sessionTree->selectionModel()->selectedRows();
    // In the order shown, whatever the order of the clicks.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return m_sessionTree->visualRect(a).top() < m_sessionTree->visualRect(b).top();
    });
    for (const QModelIndex& row : std::as_const(rows)) {
        const QModelIndex index = sourceIndex(row);
        (SessionTreeModel::isFolder(index) ? selection.folders : selection.sessions)
            .append(SessionTreeModel::key(index));
    }
    return selection;
}

// Opens the folder dialog, not modal, with the parent key chosen here. The parent is asked about
// only when the current index is a folder. Yes puts the new folder inside it, No leaves the key
// empty for the top level, and Cancel creates nothing.
void MainWindow::addFolder()
{
    if (!hasSessionFileOrSaySo())
        return;
    // With a folder selected, the new one may go inside it.
    QString parentKey;
    const QModelIndex selected = selectedIndex();
    if (selected.isValid() && SessionTreeModel::isFolder(selected)) {
        const QMessageBox::StandardButton answer = showCenteredMessage(
            this, QMessageBox::Question,
            tr("Create the new folder inside \"%1\"?\n(No: at the top level)").arg(selected.data().toString()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            parentKey = SessionTreeModel::key(selected);
    }
    m_folderDialog = new FolderDialog(*this); // it closes one that is still open
    m_folderDialog->setParentKey(parentKey);
    m_folderDialog->show();
}

// Counts what the removal would take before asking, so the question can name the totals. A failed
// count is reported and nothing is deleted. For example, two sessions without notes add "0
// folder(s), 2 session(s), 0 note(s) will be deleted." to the question.
void MainWindow::deleteSelection()
{
    const catalog::Selection selection = selectedItems();
    if (selection.isEmpty())
        return;
    catalog::RemovalCount count;
    QString error;
    if (!m_catalog->countRemoval(selection, &count, &error)) {
        reportError(error);
        return;
    }
    // One session without notes asks as always; anything more says what goes.
    QString question = tr("Do you want delete?");
    if (count.folders > 0 || count.sessions > 1 || count.notes > 0) {
        question += QStringLiteral("\n\n");
        question += tr("%n folder(s)", nullptr, count.folders) + QStringLiteral(", ") +
                    tr("%n session(s)", nullptr, count.sessions) + QStringLiteral(", ") +
                    tr("%n note(s)", nullptr, count.notes) + tr(" will be deleted.");
        if (count.folders > 0)
            question += QLatin1Char('\n') + tr("Everything inside the selected folders is deleted with them.");
    }
    if (showCenteredMessage(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    if (!m_catalog->remove(selection, &error))
        reportError(error);
}

// The chooser is given the selection along with the catalogue. Whatever key it returns on OK
// becomes the destination of the whole move.
void MainWindow::moveSelection()
{
    const catalog::Selection selection = selectedItems();
    if (selection.isEmpty())
        return;
    FolderChooser chooser(*m_catalog, selection, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!m_catalog->move(selection, chooser.chosenKey(), &error))
        reportError(error);
}

// Duplicates only the selected sessions; selected folders are ignored. One copy is selected and
// opened in a session dialog for editing. Any other count, including none, replaces the selection
// with the copies and opens nothing.
void MainWindow::duplicateSelection()
{
    const QStringList sessions = selectedItems().sessions;
    if (sessions.isEmpty())
        return;
    QStringList copies;
    QString error;
    if (!m_catalog->duplicateSessions(sessions, &copies, &error)) {
        reportError(error);
        return;
    }
    if (copies.size() != 1) {
        m_sessionTree->selectionModel()->clearSelection();
        for (const QString& key : std::as_const(copies))
            m_sessionTree->selectionModel()->select(viewIndex(m_sessionModel->sessionIndex(key)),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    selectTreeNode(copies.constFirst());
    const std::optional<catalog::SessionRecord> copy = m_catalog->session(copies.constFirst());
    // The copy is already selected; if the catalogue cannot return its record, no dialog opens.
    if (!copy)
        return;
    m_sessionDialog = new SessionDialog(*this);
    m_sessionDialog->setRecord(*copy);
    m_sessionDialog->show();
}

// With at most one session selected, the single-session path takes over. Otherwise each key still
// found in the catalogue is paired with its folder's name, and keys that are not found are left
// out of the list and of the count in the question.
void MainWindow::openSelectedSessions()
{
    const catalog::Selection selection = selectedItems();
    if (selection.sessions.size() <= 1) {
        openSelectedSession();
        return;
    }
    QList<QPair<catalog::SessionRecord, QString>> records;
    for (const QString& key : selection.sessions) {
        if (const std::optional<catalog::SessionRecord> record = m_catalog->session(key)) {
            const catalog::FolderRecord* folder = m_catalog->folder(record->folderKey);
            // A session whose folder the catalogue does not return gets an empty folder name.
            records.append({*record, folder ? folder->name : QString()});
        }
    }
    openSessions(records, tr("Open %1 sessions?").arg(records.size()));
}

void MainWindow::openAllSessionsOfFolder()
{
    const QModelIndex folder = selectedIndex();
    if (!folder.isValid() || !SessionTreeModel::isFolder(folder))
        return;
    // The folder's SSH sessions and those of the folders in it, in the order shown.
    QList<QPair<catalog::SessionRecord, QString>> records;
    // Held in a std::function so the lambda can call itself for nested folders. Each session is
    // paired with the display text of the folder directly above it, and RDP sessions are skipped.
    const std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_sessionModel->rowCount(parent); ++row) {
            const QModelIndex child = m_sessionModel->index(row, 0, parent);
            if (SessionTreeModel::isFolder(child)) {
                collect(child);
            } else if (const std::optional<catalog::SessionRecord> record = m_sessionModel->session(child);
                       record && !record->isRdp()) {
                records.append({*record, parent.data().toString()});
            }
        }
    };
    collect(folder);
    openSessions(records, tr("Open %1 SSH sessions?").arg(records.size()));
}

// Asks only when more than kOpenWithoutAsking records are given: 11 sessions ask first, 10 open at
// once. No answers open nothing.
void MainWindow::openSessions(const QList<QPair<catalog::SessionRecord, QString>>& records, const QString& question)
{
    if (records.size() > kOpenWithoutAsking &&
        showCenteredMessage(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;
    for (const auto& [record, folderName] : records) {
        // Opening runs the event loop: one deleted meanwhile is not opened.
        if (!m_catalog->session(record.key))
            continue;
        openSession(record, folderName);
    }
}

// Guard for commands that need an open catalogue. It returns true when one is open; otherwise it
// warns the user and returns false, and the caller stops.
bool MainWindow::hasSessionFileOrSaySo()
{
    if (m_catalog->isOpen())
        return true;
    showCenteredMessage(this, QMessageBox::Warning,
                        tr("Create a session save file first.\r\n(File -> New Session File)"));
    return false;
}

// Runs the given ImportController member through the member pointer, but only when a session file
// is open.
void MainWindow::importOrExport(void (ImportController::*step)())
{
    if (hasSessionFileOrSaySo())
        (m_importController->*step)();
}

// Reverts the catalogue's last change; a failure is shown to the user.
void MainWindow::undoLastChange()
{
    QString error;
    if (!m_catalog->undo(&error))
        reportError(error);
}

} // namespace korvane
