// Opening sessions by other ways than the tree: a typed address (quick
// connect), the Recent menu, and a name handed over by a later start of the
// program ("korvane open NAME", answered by InstanceStart's wiring).

#include "app/MainWindow.h"

#include "app/QuickConnectDialog.h"
#include "catalog/SessionLookup.h"
#include "catalog/SessionStore.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"
#include "platform/WindowSystem.h"
#include "sessions/HostedSessionWindow.h"
#include "sessions/QuickConnectTarget.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QThread>

namespace korvane {

namespace {

// How many sessions the Recent menu keeps.
constexpr qsizetype kRecentCount = 10;

QString menuText(QString text)
{
    // "&" would mark a shortcut letter.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

bool MainWindow::quickConnect(const QString& text)
{
    const sessions::QuickConnectTarget target = sessions::parseQuickConnect(text);
    if (!target.isValid()) {
        // Input the user can correct: a hint, not an error of the program.
        showCenteredMessage(this, QMessageBox::Warning, target.error);
        return false;
    }
    catalog::SessionRecord record = target.record;
    if (record.isRdp()) {
        // The logon needs it; PuTTY asks for an SSH password in its own window.
        const QString server =
            record.port == 0 ? (record.address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(record.address)
                                                                          : record.address)
                             : catalog::hostWithPort(record.address, record.port);
        if (!askQuickConnectPassword(this, record.user, server, &record.password))
            return false;
    }
    openSession(record, QString());
    return true;
}

void MainWindow::showQuickConnect()
{
    QuickConnectDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        quickConnect(dialog.text());
}

void MainWindow::saveToCatalogue(HostedSessionWindow* window)
{
    if (!window || window->isInCatalogue() || !hasSessionFileOrSaySo())
        return;
    // Into the folder chosen in the tree (that of a chosen session), else the first one.
    QString folderKey;
    const QModelIndex selected = selectedIndex();
    if (selected.isValid()) {
        const QModelIndex folder = SessionTreeModel::isFolder(selected) ? selected : selected.parent();
        folderKey = SessionTreeModel::key(folder);
    }
    if (folderKey.isEmpty() || !m_catalog->folder(folderKey)) {
        const QList<const catalog::FolderRecord*> top = m_catalog->foldersIn(QString());
        if (top.isEmpty()) {
            showCenteredMessage(this, QMessageBox::Warning,
                                tr("Add a folder first: a session is kept in a folder of the session tree."));
            return;
        }
        folderKey = top.first()->key;
    }
    catalog::SessionRecord record = window->record();
    record.folderKey = folderKey;
    record.name = record.address;               // the tree names servers, the user is in a field of its own
    m_sessionDialog = new SessionDialog(*this); // it closes one that is still open
    m_sessionDialog->setRecord(record);
    QPointer<HostedSessionWindow> target = window;
    connect(m_sessionDialog, &SessionDialog::sessionSaved, this, [this, target](const QString& key) {
        const std::optional<catalog::SessionRecord> saved = m_catalog->session(key);
        if (!target || !saved)
            return;
        const catalog::FolderRecord* folder = m_catalog->folder(saved->folderKey);
        target->becomeCatalogued(*saved, folder ? folder->name : QString());
        rememberRecent(key);
    });
    m_sessionDialog->show();
}

void MainWindow::rememberRecent(const QString& key)
{
    if (key.isEmpty())
        return;
    QStringList keys = m_config.get(Config::RecentSessions).toStringList();
    keys.removeAll(key);
    keys.prepend(key);
    // Keys of other session files are kept too (a key names one session of
    // one file only), up to the number the menu shows.
    m_config.set(Config::RecentSessions, keys.mid(0, kRecentCount));
}

QStringList MainWindow::recentSessionKeys() const
{
    QStringList shown;
    const QStringList keys = m_config.get(Config::RecentSessions).toStringList();
    for (const QString& key : keys) {
        if (m_catalog->session(key) && !shown.contains(key))
            shown << key;
    }
    return shown.mid(0, kRecentCount);
}

void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList keys = isLocked() ? QStringList() : recentSessionKeys();
    for (const QString& key : keys) {
        const std::optional<catalog::SessionRecord> record = m_catalog->session(key);
        QAction* action = m_recentMenu->addAction(
            menuText(QStringLiteral("%1   %2").arg(catalog::sessionPath(*m_catalog, key), record->address)));
        action->setData(key);
        action->setObjectName(QStringLiteral("mm_RecentSession"));
        connect(action, &QAction::triggered, this, [this, key] { openSessionByKey(key); });
    }
    if (keys.isEmpty()) {
        QAction* none = m_recentMenu->addAction(tr("No sessions opened yet"));
        none->setEnabled(false);
    }
}

bool MainWindow::openSessionByKey(const QString& key)
{
    const std::optional<catalog::SessionRecord> found = m_catalog->session(key);
    if (!found)
        return false;
    // A copy: opening runs the event loop, which may change the catalogue.
    const catalog::SessionRecord record = *found;
    const catalog::FolderRecord* folder = m_catalog->folder(record.folderKey);
    const QString folderName = folder ? folder->name : QString();
    openSession(record, folderName);
    return true;
}

void MainWindow::openSessionWhenLoaded(const QString& name)
{
    m_pendingOpen = name;
    if (m_catalog->isOpen() && !m_loadAfterPaint)
        QMetaObject::invokeMethod(this, &MainWindow::openPendingSession, Qt::QueuedConnection);
}

void MainWindow::openPendingSession()
{
    const QString name = std::exchange(m_pendingOpen, QString());
    if (name.isEmpty())
        return;
    if (!m_catalog->isOpen()) {
        reportError(tr("\"%1\" was not opened: no session file is open.").arg(name));
        return;
    }
    const catalog::SessionLookup lookup = catalog::findSession(*m_catalog, name);
    if (lookup.found()) {
        openSessionByKey(lookup.key);
        return;
    }
    reportError(catalog::describeLookupFailure(*m_catalog, name, lookup));
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // A window manager that keeps other programs from taking the focus
    // follows the request of a task bar.
    platform::WindowSystem::instance().activateTopLevel(winId());
}

void MainWindow::readStartFileNow()
{
    if (m_loadAfterPaint && !m_catalog->isOpen()) {
        while (catalog::isReadingAhead(m_sessionFile))
            QThread::msleep(2);
        loadLastFile();
    }
}

} // namespace korvane
