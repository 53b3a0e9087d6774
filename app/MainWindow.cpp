#include "app/MainWindow.h"

#include "app/AppStyle.h"
#include "app/ExitSignals.h"
#include "app/ExternalTools.h"
#include "app/FileDialogs.h"
#include "app/ImportController.h"
#include "app/LockController.h"
#include "app/QuickConnectDialog.h"
#include "app/ReachabilityMonitor.h"
#include "app/RecentSessions.h"
#include "app/SessionArea.h"
#include "app/SessionTreePanel.h"
#include "app/TypingBar.h"
#include "app/WindowPlacement.h"
#include "catalog/SessionLookup.h"
#include "catalog/SqlCipher.h"
#include "config/SshDefaults.h"
#include "config/TextUtil.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/OptionsDialog.h"
#include "dialogs/SessionDialog.h"
#include "notes/NoteWindow.h"
#include "platform/WindowSystem.h"
#include "rdp/RdpLaunch.h"
#include "rdp/RdpSessionWindow.h"
#include "resources/AppIcon.h"
#include "sessions/HostedSessionWindow.h"
#include "sessions/QuickConnectTarget.h"
#include "sessions/SessionOpeners.h"
#include "ssh/SshLaunch.h"
#include "ssh/SshSessionWindow.h"
#include "views/SessionFilterModel.h"
#include "views/SessionTreeModel.h"
#include "views/TabStrip.h"
#include "widgets/FindBox.h"
#include "widgets/FontScale.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <future>
#include <sys/resource.h>

namespace korvane {

namespace {

// The program's own start (see prepareStart).
bool s_startPrepared = false;

// The priority of the work done ahead for the first window (see prepareStart):
// on a busy machine of two cores (measured with bench_shell) 4 gives the first
// paint as much as 10 does and delays the rows less.
constexpr int kReadAheadNice = 4;

// How often (10 ms apart) an exit without questions waits for open boxes to end.
constexpr int kExitAttempts = 300;
const char* const kHomepage = "https://quorlan.example/korvane";

} // namespace

MainWindow::MainWindow(const QString& configName, QWidget* parent)
    : QMainWindow(parent), m_config(configName),
      // Read once: every session file of this run uses the same passphrase.
      m_catalog(std::make_unique<catalog::Catalog>(m_config.get(Config::SessionCipher).toString()))
{
    setObjectName(QStringLiteral("mainWindow"));
    // The protocols this program opens; the rest of it opens any session the same way.
    sessions::registerOpener(
        catalog::Protocol::Ssh,
        [](SessionHost& host, const catalog::SessionRecord& record, const QString& folderName) -> HostedSessionWindow* {
            return ssh::openSshSession(host, record, folderName);
        });
    sessions::registerOpener(
        catalog::Protocol::Rdp,
        [](SessionHost& host, const catalog::SessionRecord& record, const QString& folderName) -> HostedSessionWindow* {
            return rdp::openRdpSession(host, record, folderName);
        });
    // A file made with the built-in passphrase opens without a master password also where db.cipher names another.
    m_catalog->store().setFallbackCipher(Config::builtInCipher());
    // Only the program's first window is the prepared one, with a file or without.
    const bool prepared = std::exchange(s_startPrepared, false);
    if (!prepared)
        prefetchSessionKey(configName); // else prepareStart's helper does
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(640, 480);
    resize(1242, 752);
    // The system font (fontconfig finds a Hangul face for Korean captions), at
    // the size the layout was drawn for unless the system's font is larger.
    waitForFontConfiguration();
    QFont font = QApplication::font();
    font.setPointSizeF(followSystemFont(9));
    setFont(font);

    appstyle::applyApplicationStyle();
    appstyle::setBackground(this, appstyle::kWindow);
    createControls();
    m_lock = new LockController(*this, this);
    m_importController = new ImportController(*this, this);
    connect(m_importController, &ImportController::imported, this, &MainWindow::selectTreeNode);
    m_tools = new ExternalTools(*this, this);
    m_monitor = new ReachabilityMonitor(*m_treePanel->model(), m_config, this);
    createMenus();

    connect(m_lock, &LockController::lockedFileChanged, this, [this](const QString& file) {
        m_treePanel->setLockedFile(file);
        m_recent->setLocked(!file.isEmpty());
    });
    connect(m_treePanel, &SessionTreePanel::newFileRequested, this, &MainWindow::newSessionFile);
    connect(m_treePanel, &SessionTreePanel::openFileRequested, this, &MainWindow::openSessionFile);
    connect(m_treePanel, &SessionTreePanel::unlockRequested, m_lock, &LockController::unlock);
    connect(m_treePanel, &SessionTreePanel::notesRequested, this, &MainWindow::openNote);
    connect(m_treePanel, &SessionTreePanel::sftpRequested, this, &MainWindow::openSftpClientFor);
    // A server typed into the find box: the tree comes back once it opens.
    connect(m_treePanel, &SessionTreePanel::quickConnectRequested, this, [this](const QString& text) {
        if (quickConnect(text))
            m_treePanel->clearFind();
    });

    // Every window of the program (dialogs, notes) shows it unless it has its
    // own. Set once the controls are made: its pictures are read meanwhile
    // (prepareKorvaneIcon).
    QApplication::setWindowIcon(korvaneIcon());
    setWindowIcon(korvaneIcon());

    // An error while opening the last session file is reported; the window still opens.
    m_sessionFile = m_config.get(Config::SessionFile).toString();
    if (!m_sessionFile.isEmpty() && QFileInfo::exists(m_sessionFile)) {
        setWindowTitle(QStringLiteral("Korvane [%1]").arg(QFileInfo(m_sessionFile).fileName()));
        if (prepared)
            setStartFilePending(true);
        else
            loadLastFile();
    }
    restoreWindowPlacement(*this, m_config);
    restorePanelWidths();
    applyTreeFont();
    // Tools -> Options writes the settings; the window follows.
    connect(&m_config, &Config::changed, this, [this](Config::Key key) {
        if (key == Config::TreeFontFamily || key == Config::TreeFontSize)
            applyTreeFont();
    });
    if (m_config.get(Config::SessionsFillArea).toBool()) {
        m_fillAreaAction->setChecked(true);
        m_sessionArea->setSessionsFillArea(true);
    }
    setSshClientDefaults(QDir::homePath());
}

void MainWindow::createControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("panelSplitter"));
    m_splitter->setHandleWidth(4);
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter, 1);
    // The session tree, the open sessions (hidden at start), then the session area.
    m_treePanel = new SessionTreePanel(*this, m_splitter);
    m_sessionArea = new SessionArea(m_config, central);
    m_splitter->addWidget(m_treePanel);
    m_splitter->addWidget(m_sessionArea->openSessionsPanel());
    m_splitter->addWidget(m_sessionArea);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->handle(1)->setObjectName(QStringLiteral("sessionTreeHandle"));
    m_splitter->handle(2)->setObjectName(QStringLiteral("openSessionsHandle"));
    for (int i = 1; i < m_splitter->count(); ++i)
        appstyle::setBackground(m_splitter->handle(i), appstyle::kLine);

    m_typingBar = new TypingBar(m_sessionArea->mdiArea(), central);
    appstyle::setBackground(m_typingBar, appstyle::kPanel);
    outer->addWidget(m_typingBar);
    setCentralWidget(central);
}

void MainWindow::createMenus()
{
    auto addMenu = [](QMenu* parent, const char* name, const QString& caption) {
        QMenu* menu = parent->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    auto addAction = [this](QMenu* menu, const char* name, const QString& caption, auto receiver, auto slot) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, receiver, slot);
        return action;
    };

    QMenu* file = menuBar()->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* newFile =
        addAction(file, "newSessionFileAction", tr("New Session File"), this, &MainWindow::newSessionFile);
    newFile->setIconText(tr("New DB"));
    newFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction(file, "openSessionFileAction", tr("Open Session File"), this, &MainWindow::openSessionFile);
    file->addSeparator();
    addAction(file, "quickConnectAction", tr("Quick Connect…"), this, &MainWindow::showQuickConnect)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    m_recent = new RecentSessions(*m_catalog, m_config, addMenu(file, "recentMenu", tr("Recent")), this);
    connect(m_recent, &RecentSessions::openRequested, this, &MainWindow::openSessionByKey);
    file->addSeparator();
    QMenu* importMenu = addMenu(file, "importMenu", tr("Import"));
    QMenu* exportMenu = addMenu(file, "exportMenu", tr("Export"));
    const auto importer = [this](void (ImportController::*step)()) { return [this, step] { importOrExport(step); }; };
    addAction(importMenu, "importOpenSshAction", tr("OpenSSH Configuration…"), this,
              importer(&ImportController::importOpenSshConfig));
    addAction(importMenu, "importCsvAction", tr("CSV…"), this, importer(&ImportController::importCsv));
    addAction(importMenu, "importPuttyAction", tr("PuTTY Sessions…"), this,
              importer(&ImportController::importPuttySessions));
    addAction(importMenu, "importRemminaAction", tr("Remmina Profiles…"), this,
              importer(&ImportController::importRemminaProfiles));
    addAction(importMenu, "importMRemoteNgAction", tr("mRemoteNG Connections…"), this,
              importer(&ImportController::importMRemoteNgConnections));
    addAction(exportMenu, "exportCsvAction", tr("CSV…"), this, importer(&ImportController::exportCsv));
    file->addSeparator();
    file->addActions(m_lock->actions());
    connect(file, &QMenu::aboutToShow, m_lock, &LockController::updateActions);
    file->addSeparator();
    addAction(file, "exitAction", tr("Exit"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    QAction* undo = addAction(edit, "undoAction", tr("Undo"), this, &MainWindow::undoLastChange);
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(false);
    connect(m_catalog.get(), &catalog::Catalog::undoChanged, undo, &QAction::setEnabled);
    edit->addSeparator();
    addAction(edit, "findAction", tr("Find…"), m_treePanel, &SessionTreePanel::focusFindBox)
        ->setShortcut(QKeySequence::Find);

    QMenu* view = menuBar()->addMenu(tr("View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    addAction(view, "showSessionTreeAction", tr("View Session List"), this, &MainWindow::showSessionTree);
    addAction(view, "showOpenSessionsAction", tr("View Open Sessions"), this, &MainWindow::showOpenSessionList);
    QMenu* clientSize = addMenu(view, "clientSizeMenu", tr("Client Size"));
    for (const QSize size : {QSize(400, 300), QSize(600, 400)}) {
        const QString caption = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        QAction* action = clientSize->addAction(caption);
        action->setObjectName(QStringLiteral("size%1x%2Action").arg(size.width()).arg(size.height()));
        connect(action, &QAction::triggered, m_sessionArea, [this, size] { m_sessionArea->resizeSessions(size); });
    }
    view->addSeparator();
    m_fillAreaAction = addAction(view, "fillAreaAction", tr("Sessions Fill the Area"), m_sessionArea,
                                 &SessionArea::setSessionsFillArea);
    m_fillAreaAction->setCheckable(true);

    QMenu* tools = menuBar()->addMenu(tr("Tools"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    addAction(tools, "optionsAction", tr("Options"), this, &MainWindow::showOptions);
    tools->addSeparator();
    m_tools->addActions(tools);

    QMenu* windows = menuBar()->addMenu(tr("Windows"));
    windows->setObjectName(QStringLiteral("windowsMenu"));
    addAction(windows, "cascadeAction", tr("Cascade"), m_sessionArea, &SessionArea::cascadeSessions);
    addAction(windows, "tileAction", tr("Title"), m_sessionArea, &SessionArea::tileSessions)->setVisible(false);
    addAction(windows, "tileHorizontallyAction", tr("Tile Horizontally"), m_sessionArea,
              &SessionArea::tileSessionsHorizontally);
    addAction(windows, "tileVerticallyAction", tr("Tile Vertically"), m_sessionArea,
              &SessionArea::tileSessionsVertically);
    addAction(windows, "arrangeIconsAction", tr("Arrange Icons"), m_sessionArea, &SessionArea::arrangeIcons)
        ->setVisible(false);
    windows->addSeparator();
    // Ctrl+W is the session window's own Close (Qt's child windows have it): a
    // second shortcut here would make the key ambiguous and do nothing.
    addAction(windows, "closeSessionAction", tr("Close Session"), m_sessionArea, &SessionArea::closeActiveSession);
    addAction(windows, "closeAllSessionsAction", tr("Close All"), m_sessionArea, &SessionArea::askAndCloseAllSessions);

    QMenu* help = menuBar()->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    addAction(help, "aboutAction", tr("About"), this, &MainWindow::showAbout);
}

// ---- parts ----

bool MainWindow::isLocked() const
{
    return m_lock->isLocked();
}

QStringList MainWindow::recentSessionKeys() const
{
    return m_recent->keys();
}

void MainWindow::showSessionTree()
{
    m_treePanel->show();
}

void MainWindow::showOpenSessionList()
{
    // The splitter keeps the order: session tree, open sessions, then the session area.
    m_sessionArea->showOpenSessionList();
}

void MainWindow::applyTreeFont()
{
    // The family the user chose wins; without one the lists keep the window's font.
    const QString name = m_config.get(Config::TreeFontFamily).toString();
    const int size = m_config.get(Config::TreeFontSize).toInt();
    for (QWidget* list :
         {static_cast<QWidget*>(m_treePanel->view()), static_cast<QWidget*>(m_sessionArea->openSessionList())}) {
        QFont font = list->font();
        if (!name.isEmpty())
            font.setFamily(name);
        font.setPointSize(size);
        list->setFont(font);
    }
}

// ---- DialogHost and SessionHost ----

void MainWindow::selectTreeNode(const QString& key)
{
    m_treePanel->selectKey(key);
}

void MainWindow::reportError(const QString& text)
{
    showCenteredMessage(this, QMessageBox::Critical, text);
}

bool MainWindow::mayCloseSession(HostedSessionWindow& window)
{
    return m_sessionArea->mayCloseSession(window.sessionName());
}

void MainWindow::removeOpenItem(QMdiSubWindow* window)
{
    if (!m_tearingDown)
        m_sessionArea->removeOpenItem(window);
}

void MainWindow::openSession(const catalog::SessionRecord& record, const QString& folderName)
{
    if (m_opener)
        m_opener->openSession(record, folderName);
    else
        sessions::openSession(*this, record, folderName); // reports its own failure through this window
    // Written to the settings file once the session's program runs, not before it starts.
    m_recent->remember(record.key);
}

void MainWindow::openSftpClient(const catalog::SessionRecord& record)
{
    openSftpClientFor(record, QStringLiteral("Auto"));
}

void MainWindow::openSftpClientFor(const catalog::SessionRecord& record, const QString& client)
{
    if (m_opener)
        m_opener->openSftpClient(record, client);
    else
        m_tools->openSftpClient(record, client);
}

void MainWindow::openNote(const catalog::SessionRecord& record)
{
    if (m_opener) {
        m_opener->openNote(record);
        return;
    }
    // No owner: the window is kept by the main window and goes with it.
    auto* note = new NoteWindow(*this, nullptr);
    if (note->setRecord(record))
        note->showBeside(this, FormDirection::Center);
}

void MainWindow::saveToCatalogue(HostedSessionWindow* window)
{
    if (!window || window->isInCatalogue() || !m_treePanel->hasSessionFileOrSaySo())
        return;
    // Into the folder chosen in the tree (that of a chosen session), else the first one.
    QString folderKey = m_treePanel->chosenFolderKey();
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
    record.name = record.address;            // the tree names servers, the user is in a field of its own
    auto* dialog = new SessionDialog(*this); // it closes one that is still open
    dialog->setRecord(record);
    QPointer<HostedSessionWindow> target = window;
    connect(dialog, &SessionDialog::sessionSaved, this, [this, target](const QString& key) {
        const std::optional<catalog::SessionRecord> saved = m_catalog->session(key);
        if (!target || !saved)
            return;
        const catalog::FolderRecord* folder = m_catalog->folder(saved->folderKey);
        target->becomeCatalogued(*saved, folder ? folder->name : QString());
        m_recent->remember(key);
    });
    dialog->show();
}

bool MainWindow::unlockToUseSecrets()
{
    if (m_lock->isLocked())
        m_lock->unlock();
    return !m_lock->isLocked();
}

// ---- the start-up file ----

void MainWindow::prefetchSessionKey(const QString& configName)
{
    const Config config(configName);
    const QString lastFile = config.get(Config::SessionFile).toString();
    if (!lastFile.isEmpty())
        catalog::prefetchSessionList(lastFile, config.get(Config::SessionCipher).toString());
}

void MainWindow::prepareStart(const QString& configName)
{
    s_startPrepared = true;
    catalog::prepareCipherLibrary();
    // Most of the first text layout; it may be read on any thread.
    readFontConfiguration();
    // The key and the rows are needed only after the first paint: on a busy
    // machine their work gives way to the main thread and to the X server
    // drawing the window. On Linux the priority is the helper thread's alone,
    // and the threads it starts for the key and the rows inherit it. Waited
    // for at exit; started once.
    static std::future<void> helper = std::async(std::launch::async, [configName] {
        setpriority(PRIO_PROCESS, 0, kReadAheadNice);
        prefetchSessionKey(configName);
    });
}

void MainWindow::setStartFilePending(bool pending)
{
    m_loadAfterPaint = pending;
    m_treePanel->setStartFilePending(pending);
}

void MainWindow::loadLastFile()
{
    setStartFilePending(false);
    QString error;
    if (!m_catalog->load(m_sessionFile, &error)) {
        // Asked for once the window is on the screen.
        if (m_catalog->lastErrorNeedsPassword())
            QMetaObject::invokeMethod(this, &MainWindow::unlockAtStart, Qt::QueuedConnection);
        else
            reportError(error);
    } else {
        openPendingSession();
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!m_loadAfterPaint || m_loadScheduled)
        return;
    // Once this paint is on the screen.
    m_loadScheduled = true;
    QMetaObject::invokeMethod(this, &MainWindow::loadAfterFirstPaint, Qt::QueuedConnection);
}

void MainWindow::loadAfterFirstPaint()
{
    // A file the user chose meanwhile wins.
    if (m_catalog->isOpen()) {
        setStartFilePending(false);
        return;
    }
    // While the rows are still being read on their thread the window stays
    // responsive; they are taken once they are there.
    if (catalog::isReadingAhead(m_sessionFile)) {
        QTimer::singleShot(5, this, &MainWindow::loadAfterFirstPaint);
        return;
    }
    loadLastFile();
}

void MainWindow::readStartFileNow()
{
    if (m_loadAfterPaint && !m_catalog->isOpen()) {
        while (catalog::isReadingAhead(m_sessionFile))
            QThread::msleep(2);
        loadLastFile();
    }
}

void MainWindow::unlockAtStart()
{
    // Meanwhile the user may have opened another file.
    if (m_catalog->fileName() != m_sessionFile || m_treePanel->model()->rowCount() > 0)
        return;
    // Locked, as after File -> Lock, until the password is typed; Cancel leaves
    // it so (the setting stays, so the next start asks again too).
    m_lock->openLocked(m_sessionFile);
    openPendingSession();
}

catalog::SessionStore& MainWindow::sessionStore()
{
    return m_catalog->store();
}

void MainWindow::loadSessionList()
{
    if (!m_catalog->isOpen())
        return;
    QString error;
    if (!m_catalog->load(m_catalog->fileName(), &error, m_catalog->fileKey()))
        reportError(error);
}

// ---- session file commands ----

void MainWindow::setCurrentFile(const QString& file)
{
    setWindowTitle(QStringLiteral("Korvane [%1]").arg(QFileInfo(file).fileName()));
    m_config.set(Config::SessionFile, file);
}

void MainWindow::fileReplaced(const QString& file)
{
    m_lock->forgetLockedFile();
    m_sessionFile = file;
    setCurrentFile(file);
}

void MainWindow::newSessionFile()
{
    FileRequest request;
    request.save = true;
    request.title = tr("Create New File...");
    request.filter = QStringLiteral("*.dat (*.dat)");
    const QString proposed =
        QStringLiteral("kvn_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".dat");
    request.proposedFile =
        m_sessionFile.isEmpty() ? proposed : QFileInfo(m_sessionFile).absolutePath() + QLatin1Char('/') + proposed;
    const QString file = runFileDialog(this, request);
    if (file.isEmpty())
        return;
    // As for Open: a file that cannot be made leaves the current one in use.
    QString error;
    if (!m_catalog->create(file, &error)) {
        reportError(error);
        return;
    }
    fileReplaced(file);
    m_lock->offerMasterPassword();
}

void MainWindow::openSessionFile()
{
    FileRequest request;
    request.title = tr("Open File...");
    request.filter = QStringLiteral("*.dat (*.dat)");
    request.proposedFile = m_sessionFile;
    const QString file = runFileDialog(this, request);
    if (file.isEmpty())
        return;
    // A file that cannot be opened leaves the current one in use, saves included;
    // so does a master password the user does not give.
    QString error;
    bool opened = m_catalog->open(file, &error);
    if (!opened && m_catalog->lastErrorNeedsPassword()) {
        const std::shared_ptr<const catalog::FileKey> key = m_lock->askForKey(file);
        if (!key)
            return;
        opened = m_catalog->open(file, &error, key);
    }
    if (m_catalog->fileName() == file)
        fileReplaced(file);
    if (!opened)
        reportError(error);
}

void MainWindow::importOrExport(void (ImportController::*step)())
{
    if (m_treePanel->hasSessionFileOrSaySo())
        (m_importController->*step)();
}

void MainWindow::undoLastChange()
{
    QString error;
    if (!m_catalog->undo(&error))
        reportError(error);
}

void MainWindow::showOptions()
{
    OptionsDialog::showOptions(*this); // one at a time: a second request brings it forward
}

void MainWindow::showAbout()
{
    const QString homepage = QString::fromLatin1(kHomepage);
    const QString text =
        tr("<h3>Korvane %1</h3>"
           "<p>A session manager for system administrators: SSH and Remote Desktop hosts in one "
           "encrypted session file, opened as sessions inside one window.</p>"
           "<p>Released under the MIT License.</p>"
           "<p>Qt %2 (built with %3)<br>SQLCipher %4 on SQLite %5</p>"
           "<p><a href=\"%6\">%6</a></p>")
            .arg(QStringLiteral(KORVANE_VERSION), QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR),
                 catalog::cipherVersion().toHtmlEscaped(), catalog::sqliteVersion().toHtmlEscaped(), homepage);
    showAboutBox(this, tr("About Korvane"), text);
}

// ---- opening by other ways than the tree ----

bool MainWindow::quickConnect(const QString& text)
{
    const std::optional<catalog::SessionRecord> record = quickConnectRecord(this, text);
    if (record)
        openSession(*record, QString());
    return record.has_value();
}

void MainWindow::showQuickConnect()
{
    QuickConnectDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        quickConnect(dialog.text());
}

bool MainWindow::openSessionByKey(const QString& key)
{
    const std::optional<catalog::SessionRecord> found = m_catalog->session(key);
    if (!found)
        return false;
    // A copy: opening runs the event loop, which may change the catalogue.
    const catalog::SessionRecord record = *found;
    const catalog::FolderRecord* folder = m_catalog->folder(record.folderKey);
    openSession(record, folder ? folder->name : QString());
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

// ---- placement ----

void MainWindow::restorePanelWidths()
{
    auto widthSetting = [this](Config::Key key, int current) {
        const QVariant value = m_config.get(key);
        return value.isValid() ? qMax(value.toInt(), appstyle::kMinPanelWidth) : current;
    };
    const int tree = widthSetting(Config::SessionPanelWidth, m_treePanel->defaultWidth());
    const int open = widthSetting(Config::OpenPanelWidth, m_sessionArea->defaultOpenSessionsWidth());
    m_splitter->setSizes({tree, open, qMax(width() - tree - open, 100)});
}

// ---- ending ----

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_exitingUnasked && !m_destroyed)
        NoteWindow::saveNotesIn(this);
    else if (!m_destroyed && (!m_sessionArea->mayCloseSessions() || !NoteWindow::mayCloseNotesIn(this))) {
        event->ignore();
        return;
    }
    tearDown();
    QMainWindow::closeEvent(event);
}

void MainWindow::exitWithoutQuestions()
{
    if (m_exitingUnasked)
        return;
    m_exitingUnasked = true;
    finishExitWithoutQuestions(0);
}

void MainWindow::exitOnSignals()
{
    if (findChild<ExitSignals*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* watcher = new ExitSignals(this);
    connect(watcher, &ExitSignals::received, this, &MainWindow::exitWithoutQuestions);
}

void MainWindow::finishExitWithoutQuestions(int attempt)
{
    // Menus go. A modal box is ended first, and the window closes once the
    // box's event loop has returned (10 ms later, from the loop below it), so
    // that nothing the closing destroys is still in use further up the stack.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && attempt < kExitAttempts) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(10, this, [this, attempt] { finishExitWithoutQuestions(attempt + 1); });
        return;
    }
    close();
    // Windows of their own (a notes window) would keep the program running.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void MainWindow::tearDown()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_sessionArea->closeForExit();
    saveWindowPlacement(*this, m_config);
    m_monitor->stop();
    m_catalog->store().close();
}

MainWindow::~MainWindow()
{
    tearDown();
    // Child windows destroyed from here on find no list to leave.
    m_tearingDown = true;
}

} // namespace korvane
