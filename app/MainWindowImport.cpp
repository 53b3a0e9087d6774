// The main window's imports and exports: another tool's host list read by an
// importer (on a thread of its own, with a progress dialog while it takes
// long), shown in the preview, and what the user ticked added to the
// catalogue in one transaction; the catalogue written out as CSV.

#include "app/MainWindow.h"

#include "app/FileDialogs.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/MessageBoxes.h"
#include "import/CsvSessions.h"
#include "import/ImportPlan.h"
#include "import/OpenSshConfig.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QWindow>

namespace korvane {

namespace {

// Imports of this many sessions or more show a progress dialog while they are added.
constexpr int kProgressFromSessions = 500;
// Reading shows one when it takes longer than this.
constexpr int kProgressAfterMs = 400;

// A busy progress dialog, shown at once (no cancel: the work cannot be broken off half-way).
std::unique_ptr<QProgressDialog> busyDialog(QWidget* owner, const QString& text)
{
    auto dialog = std::make_unique<QProgressDialog>(text, QString(), 0, 0, owner);
    dialog->setObjectName(QStringLiteral("frmImportProgress"));
    dialog->setWindowTitle(QStringLiteral("Korvane"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setCancelButton(nullptr);
    dialog->setMinimumDuration(0);
    return dialog;
}

// Shows the dialog and waits until it is on the screen with its text, for
// work that holds up the event loop next.
void showPainted(QWidget* dialog)
{
    dialog->show();
    QElapsedTimer waited;
    waited.start();
    while (!(dialog->windowHandle() && dialog->windowHandle()->isExposed()) && waited.elapsed() < 500)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    dialog->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void MainWindow::importOpenSshConfig()
{
    if (!hasSessionFileOrSaySo())
        return;
    FileRequest request;
    request.title = tr("Import OpenSSH Configuration");
    request.filter = tr("All files (*)");
    request.proposedFile = QDir::homePath() + QStringLiteral("/.ssh/config");
    request.defaultSuffix.clear(); // "config" has none
    const QString path = runFileDialog(this, request);
    if (path.isEmpty())
        return;
    importSessions(path, readWithProgress(path, [path] {
                       return import::readOpenSshConfig(path, import::OpenSshEnvironment::current());
                   }),
                   QStringLiteral("OpenSSH"));
}

void MainWindow::importCsv()
{
    if (!hasSessionFileOrSaySo())
        return;
    FileRequest request;
    request.title = tr("Import CSV");
    request.filter = tr("CSV files (*.csv);;All files (*)");
    request.proposedFile = QDir::homePath() + QLatin1Char('/'); // the folder, no name chosen yet
    request.defaultSuffix.clear();
    const QString path = runFileDialog(this, request);
    if (path.isEmpty())
        return;
    importSessions(path, readWithProgress(path, [path] { return import::readCsvSessions(path); }),
                   QStringLiteral("CSV"));
}

import::ImportResult MainWindow::readWithProgress(const QString& source,
                                                  const std::function<import::ImportResult()>& read)
{
    import::ImportResult result;
    std::unique_ptr<QThread> thread(QThread::create([&result, read] { result = read(); }));
    thread->start();
    // Most files are read at once: then no event is handled in between.
    if (thread->wait(QDeadlineTimer(kProgressAfterMs)))
        return result;
    const std::unique_ptr<QProgressDialog> progress = busyDialog(this, tr("Reading %1…").arg(source));
    progress->show();
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    return result;
}

void MainWindow::importSessions(const QString& source, import::ImportResult result, const QString& folderName)
{
    if (!result.error.isEmpty()) {
        reportError(result.error);
        return;
    }
    if (result.sessions.isEmpty()) {
        QString text = tr("No session to import was found in %1.").arg(source);
        for (const import::SkippedEntry& entry : std::as_const(result.skipped))
            text += QStringLiteral("\n%1: %2").arg(entry.what, entry.reason);
        showCenteredMessage(this, QMessageBox::Information, text);
        return;
    }
    import::leaveOutForeignKeys(&result);
    ImportDialog dialog(*m_catalog, source, result, folderName, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const import::ImportPlan plan = import::planImport(*m_catalog, result, dialog.chosenSessions(),
                                                       dialog.targetFolderKey(), dialog.newFolderName());
    std::unique_ptr<QProgressDialog> progress;
    if (plan.sessions.size() >= kProgressFromSessions) {
        // One transaction, so there is no step to count: the dialog says what is under way.
        progress = busyDialog(this, tr("Adding %n session(s)…", nullptr, static_cast<int>(plan.sessions.size())));
        showPainted(progress.get());
    }
    QString error;
    const bool added = m_catalog->addAll(plan.folders, plan.sessions, plan.notes, &error);
    progress.reset();
    if (!added) {
        reportError(error);
        return;
    }
    selectTreeNode(plan.targetKey);
}

void MainWindow::exportCsv()
{
    if (!hasSessionFileOrSaySo())
        return;
    bool withPasswords = false;
    const QString question =
        tr("Export the %n session(s) of the catalogue to a CSV file?", nullptr, m_catalog->sessionCount());
    if (showCenteredQuestion(this, question, QMessageBox::Ok | QMessageBox::Cancel, tr("Include passwords"),
                             &withPasswords) != QMessageBox::Ok)
        return;
    if (withPasswords &&
        showCenteredMessage(this, QMessageBox::Warning,
                            tr("The file will hold the passwords in the clear: whoever can read it can log in to "
                               "those hosts. It is made readable by you only; keep it so, and delete it when it "
                               "has served.\n\nExport the passwords?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FileRequest request;
    request.save = true;
    request.title = tr("Export CSV");
    request.filter = tr("CSV files (*.csv);;All files (*)");
    request.proposedFile = QDir::homePath() + QStringLiteral("/sessions.csv");
    request.defaultSuffix = QStringLiteral("csv");
    const QString path = runFileDialog(this, request);
    if (path.isEmpty())
        return;
    QList<import::ImportedSession> sessions;
    QString error;
    if (!import::catalogSessions(*m_catalog, &sessions, &error) ||
        !import::writeCsvSessions(path, sessions, withPasswords, &error))
        reportError(error);
}

} // namespace korvane
