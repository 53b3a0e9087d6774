#pragma once

// The main window: the layout, the menus and the wiring of the classes that
// do its jobs — the session tree's panel on the left, the session area (tabs,
// child windows, the open-sessions list) beside it, the typing bar at the
// bottom, the reachability monitor, the lock, imports and the outside tools.
// It owns the application's one catalogue and the settings of the
// configuration chosen on the command line, reads the start-up file, and is
// the host the dialogs and session windows report to.

#include "app/SessionArea.h"
#include "catalog/Catalog.h"
#include "catalog/SessionStore.h"
#include "config/Config.h"
#include "sessions/SessionHost.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace korvane {

class ExternalTools;
class FindBox;
class ImportController;
class LockController;
class ReachabilityMonitor;
class RecentSessions;
class SessionArea;
class SessionFilterModel;
class SessionTreeModel;
class SessionTreePanel;
class TabStrip;
class TypingBar;

// Stands in for the opening of sessions, notes and SFTP clients (tests observe
// what the tree asks for through it).
class SessionOpener {
public:
    virtual ~SessionOpener() = default;
    virtual void openSession(const catalog::SessionRecord& record, const QString& folderName) = 0;
    virtual void openNote(const catalog::SessionRecord& record) = 0;
    virtual void openSftpClient(const catalog::SessionRecord& record, const QString& client) = 0;
};

class MainWindow : public QMainWindow, public SessionHost {
    Q_OBJECT
public:
    explicit MainWindow(const QString& configName, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Starts deriving the key of the configuration's last session file on a
    // thread of its own. Called before the application object exists, the
    // derivation overlaps the whole start-up instead of delaying the tree.
    static void prefetchSessionKey(const QString& configName);
    // What the first window waits for, started on threads of its own before the
    // application object exists: the session file's key (above) and the font
    // configuration the first line of text needs.
    //
    // It also makes the first window of the program show before its session
    // file is read: the window paints at once, and the tree fills right after
    // its first paint (windows made without it read the file while they are
    // being made).
    static void prepareStart(const QString& configName);

    // Ends Korvane as File → Exit does (placement saved, session windows closed
    // in order, the file closed), for a request nobody can answer questions
    // for (a signal at log-out): sessions close without asking, notes with
    // unsaved changes are saved, and open dialogs and menus go.
    void exitWithoutQuestions();
    // From now on SIGTERM, SIGHUP and SIGINT end Korvane through exitWithoutQuestions.
    void exitOnSignals();

    // The jobs of the window.
    SessionTreePanel* sessionTreePanel() const { return m_treePanel; }
    SessionArea* sessionArea() const { return m_sessionArea; }
    TypingBar* typingBar() const { return m_typingBar; }
    ReachabilityMonitor* reachabilityMonitor() const { return m_monitor; }
    LockController* lockController() const { return m_lock; }

    // DialogHost
    catalog::Catalog& sessionCatalog() override { return *m_catalog; }
    QString sessionFile() const override { return m_sessionFile; }
    void selectTreeNode(const QString& key) override;
    Config& config() override { return m_config; }
    void reportError(const QString& text) override;
    QWidget* hostWindow() override { return this; }
    // SessionHost
    QString makeSessionTitle(const QString& serverName) override { return m_sessionArea->makeSessionTitle(serverName); }
    bool mayCloseSession(HostedSessionWindow& window) override;
    void addOpenItem(const QString& title, const QString& serverName, QMdiSubWindow* window) override
    {
        m_sessionArea->addOpenItem(title, serverName, window);
    }
    void retitleOpenItem(QMdiSubWindow* window, const QString& title, const QString& serverName) override
    {
        m_sessionArea->retitleOpenItem(window, title, serverName);
    }
    void removeOpenItem(QMdiSubWindow* window) override;
    void selectTabOf(QMdiSubWindow* window) override { m_sessionArea->selectTabOf(window); }
    QMdiArea* clientArea() const override { return m_sessionArea->mdiArea(); }
    void fitToFreeArea(QMdiSubWindow* window) override { m_sessionArea->fitToFreeArea(window); }
    // Opens the record in a session window of its protocol (sessions::openSession).
    void openSession(const catalog::SessionRecord& record, const QString& folderName) override;
    void openSftpClient(const catalog::SessionRecord& record) override;
    void saveToCatalogue(HostedSessionWindow* window) override;
    bool unlockToUseSecrets() override;

    QString configName() const { return m_config.configName(); }
    const Config& config() const { return m_config; }
    // The store of the open file, for tests that change the file behind the catalogue.
    catalog::SessionStore& sessionStore();
    // Reads the session file again and rebuilds the tree from it.
    void loadSessionList();
    void setSessionOpener(SessionOpener* opener) { m_opener = opener; }
    bool isLocked() const;
    // The Recent menu's sessions, newest first: keys of the open file only.
    QStringList recentSessionKeys() const;
    // The start-up file, when it is still to be read after the first paint, is
    // read now (for a request from outside that needs the catalogue at once).
    void readStartFileNow();

public Q_SLOTS:
    void newSessionFile();
    void openSessionFile();
    void undoLastChange();
    void showOptions();
    void showAbout();
    void showSessionTree();
    void showOpenSessionList();
    // A typed server ("user@host:port", "rdp://user@host") as a session that
    // is in no catalogue; false when the text is refused (the user is told
    // why) or the password question is cancelled.
    bool quickConnect(const QString& text);
    // File → Quick Connect…: asks for the text, then as quickConnect.
    void showQuickConnect();
    // The session of the catalogue with this key; false when there is none.
    bool openSessionByKey(const QString& key);
    // Opens the session a name, path or key names once the start-up file is
    // read (or unlocked); a name that finds no single session is reported.
    void openSessionWhenLoaded(const QString& name);
    // Shows the window on top and gives it the keyboard, also when another
    // program holds it (a request of the user's from elsewhere).
    void bringToFront();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void createMenus();
    void restorePanelWidths();
    void applyTreeFont();
    void setCurrentFile(const QString& file);
    // Reads the last session file of the configuration into the catalogue.
    void loadLastFile();
    void loadAfterFirstPaint();
    void setStartFilePending(bool pending);
    // The start-up file wants its master password: asks, and without it the file stays locked.
    void unlockAtStart();
    // Another file took the place of the one open (or locked).
    void fileReplaced(const QString& file);
    void openNote(const catalog::SessionRecord& record);
    void openSftpClientFor(const catalog::SessionRecord& record, const QString& client);
    // Runs a File → Import or Export step of the import controller on the open file.
    void importOrExport(void (ImportController::*step)());
    void openPendingSession();
    void finishExitWithoutQuestions(int attempt);
    void tearDown();

    Config m_config;
    QString m_sessionFile;
    std::unique_ptr<catalog::Catalog> m_catalog;
    SessionOpener* m_opener = nullptr;
    bool m_destroyed = false;
    bool m_exitingUnasked = false;
    bool m_loadAfterPaint = false; // the last session file is read after the first paint
    bool m_loadScheduled = false;
    bool m_tearingDown = false; // the lists are going: child windows find nothing to remove
    // A session named from outside, opened once the start-up file is read.
    QString m_pendingOpen;

    QSplitter* m_splitter = nullptr;
    SessionTreePanel* m_treePanel = nullptr;
    SessionArea* m_sessionArea = nullptr;
    TypingBar* m_typingBar = nullptr;
    ReachabilityMonitor* m_monitor = nullptr;
    LockController* m_lock = nullptr;
    ImportController* m_importController = nullptr;
    ExternalTools* m_tools = nullptr;
    RecentSessions* m_recent = nullptr;
    QAction* m_fillAreaAction = nullptr;
};

} // namespace korvane
