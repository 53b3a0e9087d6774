#pragma once

// The main window: the session tree on the left, the open-sessions list beside
// it, the tab strip above the child windows of the sessions and the typing
// input bar at the bottom. It owns the application's one catalogue, the
// settings of the configuration chosen on the command line and the editing
// dialogs (at most one of each kind).

#include "catalog/Catalog.h"
#include "catalog/SessionStore.h"
#include "config/Config.h"
#include "sessions/SessionHost.h"
#include "views/OpenSessionItem.h"
#include "views/SessionTreeModel.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QTimer;
class QModelIndex;
class QTreeView;
class QTreeWidget;

namespace korvane {

class FindBox;
class ImageButton;
class ImportController;
class SessionFilterModel;
class TabStrip;
class TypingBar;
class FolderDialog;
class SessionDialog;
class OptionsDialog;
class MasterPasswordDialog;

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

    // DialogHost
    catalog::Catalog& sessionCatalog() override { return *m_catalog; }
    QString sessionFile() const override { return m_sessionFile; }
    // The store of the open file, for tests that change the file behind the catalogue.
    catalog::SessionStore& sessionStore();
    // Reads the session file again and rebuilds the tree from it.
    void loadSessionList();
    void selectTreeNode(const QString& key) override;
    Config& config() override { return m_config; }
    // Applies the tree font, the reachability checks and the idle lock from the settings.
    void loadOptions();
    void reportError(const QString& text) override;
    QWidget* hostWindow() override { return this; }

    QString configName() const { return m_config.configName(); }
    const Config& config() const { return m_config; }

    // The key of the row the reachability monitor visited last (empty for none).
    QString pingedKey() const { return m_pingedKey; }
    void setPingedKey(const QString& key) { m_pingedKey = key; }

    // Opens the record in a session window of its protocol (sessions::openSession).
    void openSession(const catalog::SessionRecord& record, const QString& folderName) override;
    void openSftpClient(const catalog::SessionRecord& record) override;
    void saveToCatalogue(HostedSessionWindow* window) override;
    void setSessionOpener(SessionOpener* opener) { m_opener = opener; }

    void applyColors();
    void arrangeTabStrip();

    // Open session windows: each child window of the client area has exactly
    // one entry in the open-sessions list and one tab, made together by
    // addOpenItem and removed together by removeOpenItem, which every child
    // window calls while it is destroyed.
    // "web01 [3]": the server name and a counter that only ever goes up.
    QString makeSessionTitle(const QString& serverName) override;
    void addOpenItem(const QString& title, const QString& serverName, QMdiSubWindow* form) override;
    void removeOpenItem(QMdiSubWindow* form) override;
    // Makes the tab of a window the active tab.
    void selectTabOf(QMdiSubWindow* form) override;
    // The user chose a session window (its tab, its list entry): it comes
    // forward and a hosted program in it gets the keyboard.
    void activateSessionWindow(QMdiSubWindow* form);
    // The child windows, the most recently active first.
    QList<QMdiSubWindow*> sessionWindows() const;
    TabStrip* tabStrip() const { return m_tabStrip; }
    QTreeWidget* openSessionList() const { return m_openSessionList; }

    // The session tree's view (its model is the filter over sessionModel()).
    QTreeView* sessionTree() const { return m_sessionTree; }
    // The find box above the tree; it filters the tree while it holds a text.
    FindBox* findBox() const { return m_findBox; }
    SessionFilterModel* sessionFilter() const { return m_sessionFilter; }
    SessionTreeModel* sessionModel() const { return m_sessionModel; }
    QMdiArea* clientArea() const override { return m_mdiArea; }
    void fitToFreeArea(QMdiSubWindow* form) override;
    // View -> Sessions Fill the Area: every session window is fitted to the free area.
    bool sessionsFillArea() const { return m_fillArea; }
    QTimer* pingTimer() const { return m_pingTimer; }
    // 1 when the tree is built and expand/collapse are the user's; 0 during a rebuild.
    int treeTag() const { return m_treeTag; }

public Q_SLOTS:
    void newSessionFile();
    void openSessionFile();
    void addFolder();
    void addSessionToSelectedFolder();
    void modifySelectedFolder();
    void modifySelectedSession();
    void openSelectedSession();
    // The selected rows: every session chosen (SSH and Remote Desktop).
    void openSelectedSessions();
    // Every SSH session in the selected folder and the folders in it.
    void openAllSessionsOfFolder();
    // Deletes the selected folders (with everything in them) and sessions
    // after one confirmation that says what goes.
    void deleteSelection();
    // Moves the selection into a folder chosen in a dialog.
    void moveSelection();
    // Copies the selected sessions; one copy opens in the session dialog.
    void duplicateSelection();
    void undoLastChange();
    void openSelectedNotes();
    void showOptions();
    void showAbout();
    void askAndCloseAllSessions();
    void cascadeSessions();
    void tileSessions();
    void tileSessionsHorizontally();
    void tileSessionsVertically();
    void arrangeIcons();
    void resizeSessionsTo400x300();
    void resizeSessionsTo600x400();
    void setSessionsFillArea(bool checked);
    void toggleSessionTree();
    void toggleOpenSessionList();
    void hideSessionTree();
    void hideOpenSessionList();
    // Master password (MainWindowLock.cpp).
    void setMasterPassword();
    void changeMasterPassword();
    void removeMasterPassword();
    // Closes the catalogue and hides the notes and every dialog that shows a
    // stored password until the master password is typed again; the open
    // sessions keep running. Only a file with a master password locks.
    void lockSessionFile();
    void unlockSessionFile();
    // Edit -> Find: the find box gets the keyboard, its text selected.
    void focusFindBox();

    // Opening by other ways than the tree (MainWindowQuickOpen.cpp).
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

public:
    // The start-up file, when it is still to be read after the first paint, is
    // read now (for a request from outside that needs the catalogue at once).
    void readStartFileNow();
    // The Recent menu's sessions, newest first: keys of the open file only.
    QStringList recentSessionKeys() const;

    bool isLocked() const { return !m_lockedFile.isEmpty(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishExitWithoutQuestions(int attempt);
    void createSessionTree(QWidget* parent);
    // The model follows the catalogue row by row; the window opens the
    // folders the settings remember open: all of them after a reset, a new
    // one when it is added.
    void sessionTreeReset();
    void expandRememberedFolder(const QModelIndex& folder);
    // Whether the settings remember the folder open (the default).
    bool isFolderOpen(const QString& key) const;
    // The model's index of a view row and the view's row of a model index.
    QModelIndex sourceIndex(const QModelIndex& viewIndex) const;
    QModelIndex viewIndex(const QModelIndex& sourceIndex) const;
    // The folder row of a session row, the row itself for a folder.
    QString folderNameOf(const QModelIndex& index) const;
    void createControls();
    void createMenus();
    void createPopupMenus();
    void applyStyle();
    void restorePlacement();
    void savePlacement();
    void restorePanelWidths();
    void setCurrentFile(const QString& file);
    void clearTree();
    // An empty tree says what to do next: make or open a session file, or add a folder.
    void updateEmptyTree();
    // Reads the last session file of the configuration into the catalogue.
    void loadLastFile();
    // The start-up file wants its master password: asks, and without it no file is open.
    void unlockAtStart();
    // The key of a file with a master password: the one the system keyring
    // remembers when useKeyring and it still opens the file, else asked for
    // until it opens the file; null when the user cancels.
    std::shared_ptr<const catalog::FileKey> askForKey(const QString& file, bool useKeyring = true);
    // After the file's key changed: a key the keyring remembers for it is replaced (or forgotten, for none).
    void updateRememberedKey();
    // Runs a master password dialog and, once it is accepted, writes the file
    // anew with the new password's key (none: the built-in passphrase).
    void replaceKeyThrough(MasterPasswordDialog& dialog);
    // Offers a master password for the file just made (New Session File).
    void offerMasterPassword();
    void updatePasswordActions();
    // Tools -> Options: lock after this many idle minutes (0: never).
    void applyIdleLock();
    void forgetHiddenWindows();
    void loadAfterFirstPaint();
    // The model's index of the selected row; invalid when nothing is selected.
    QModelIndex selectedIndex() const;
    // The folders and sessions selected in the tree.
    catalog::Selection selectedItems() const;
    // Opens each session (with its folder's name) still in the catalogue,
    // after the question when there are many.
    void openSessions(const QList<QPair<catalog::SessionRecord, QString>>& records, const QString& question);
    // False, after saying how to make one, while no session file is open.
    bool hasSessionFileOrSaySo();
    // Runs a File → Import or Export step of the import controller on the open file.
    void importOrExport(void (ImportController::*step)());
    void sessionTreePressed(QMouseEvent* event);
    void sessionTreeDoubleClicked();
    // Enter opens, Delete deletes, F2 modifies the selected node; true when the key was one of them.
    bool sessionTreeKeyPressed(QKeyEvent* event);
    void sessionTreeExpandedChanged(const QModelIndex& viewIndex, bool expanded);
    void prepareSessionMenu();
    void openSftpClientOfSelection(const QString& client);
    // Every session opened from the catalogue goes to the front of the Recent list.
    void rememberRecent(const QString& key);
    void fillRecentMenu();
    void openPendingSession();
    void tearDown();
    // Asks once before open sessions are closed, unless the user said not to.
    // False: keep them open. (Notes with unsaved changes ask on their own.)
    bool mayCloseSessions();
    // Ends every session window without asking.
    void closeAllSessions();

    // Find box (MainWindowFind.cpp): while it holds a text the tree shows only
    // what is found, every folder of it open; emptied, the tree is opened and
    // closed as it was before, on the session chosen while finding.
    QWidget* createFindBox(QWidget* parent);
    void findTextChanged(const QString& text);
    void rememberTreeBeforeFind();
    void restoreTreeAfterFind();
    // Opens every folder shown; with chooseFirst the first session found
    // becomes the current row, else only when the current row is gone.
    void showFound(bool chooseFirst);
    // Down/Up in the box: the next or previous session shown.
    void stepThroughFound(int step);
    void openFound();
    // A printable key typed in the tree starts finding with it (true: taken).
    bool startFindFromTree(QKeyEvent* event);
    void startFindWith(const QString& text);
    FindBox* m_findBox = nullptr;
    // Says so in the tree when nothing is found.
    QLabel* m_nothingFoundLabel = nullptr;
    bool m_finding = false;
    // The folders and whether each was open, and the current row, before finding began.
    QList<QPair<QPersistentModelIndex, bool>> m_expansionBeforeFind;
    QPersistentModelIndex m_currentBeforeFind;

    // Reachability monitor (MainWindowPing.cpp): made once at start-up; m_pingTimer
    // ticks pingNext, and every rebuild of the tree restarts the timer.
    // loadOptions() and the settings' changed() tell it which checks to make.
    void createPingMonitor();
    void pingNext();
    // Which checks the monitor makes: ping, the service port or both (Tools -> Options).
    void applyReachChecks();
    // The tree font of Tools -> Options on both trees.
    void applyTreeFont();
    QObject* m_pingMonitor = nullptr;

    // Tools menu and SFTP clients (MainWindowTools.cpp): wires the Tools menu;
    // made once at start-up.
    void createTools();

    // Notes window of a session record, centred over the main window (MainWindowNotes.cpp).
    void showNoteWindow(const catalog::SessionRecord& record);
    void attachTabActivation(bool attach);
    void currentTabChanged(int index);
    void tabClicked(int index);
    // Brings a session window forward without moving the keyboard.
    void showSessionWindow(QMdiSubWindow* form);
    void closeTab(int index);
    void showTabMenu(int index, const QPoint& globalPos);
    void tabMenuItemChosen(QAction* item);
    void addTabMenuItem(QMenu* menu, const QString& caption, int tag, int popupIndex);
    void openSessionListReleased(QMouseEvent* event);
    void tileChildren(Qt::Orientation orientation);
    // Window placement (MainWindowPlacement.cpp): a new window opens inside the
    // free area, below and right of the others; a window that is chosen or
    // that the area no longer holds comes back into view.
    void placeNewWindow(QMdiSubWindow* form);
    void keepInView(QMdiSubWindow* form);
    void followFreeArea();
    bool isFitted(QMdiSubWindow* form) const;
    void setFitted(QMdiSubWindow* form, bool fitted);
    QRect freeArea() const;
    int cascadeStep() const;
    // Follows the free area's size, and notes when the user moves or sizes a fitted window.
    void placementEvent(QObject* watched, QEvent* event);
    void setChildrenSize(int width, int height);

    Config m_config;
    QString m_sessionFile;
    std::unique_ptr<catalog::Catalog> m_catalog;
    QString m_pingedKey;
    SessionOpener* m_opener = nullptr;
    int m_treeTag = 0;
    bool m_destroyed = false;
    bool m_exitingUnasked = false;
    bool m_loadAfterPaint = false; // the last session file is read after the first paint
    bool m_loadScheduled = false;
    bool m_tearingDown = false;    // the lists are going: child windows find nothing to remove
    int m_titleCounter = 0;
    Qt::Orientation m_tileMode = Qt::Horizontal;
    bool m_fillArea = false;
    // Geometry changes Korvane makes itself, told apart from the user's.
    int m_placing = 0;
    QMetaObject::Connection m_tabActivation;

    QPointer<FolderDialog> m_folderDialog;
    QPointer<SessionDialog> m_sessionDialog;
    QPointer<OptionsDialog> m_optionsDialog;

    // While locked: the file to unlock, and the windows hidden until then.
    QString m_lockedFile;
    QList<QPointer<QWidget>> m_hiddenWhileLocked;
    QTimer* m_idleTimer = nullptr;
    QObject* m_idleWatch = nullptr;
    QAction* m_setPasswordAction = nullptr;
    QAction* m_changePasswordAction = nullptr;
    QAction* m_removePasswordAction = nullptr;
    QAction* m_lockAction = nullptr;
    QPushButton* m_emptyUnlockButton = nullptr;

    // Controls, named as the rest of the program knows them.
    TypingBar* m_typingBar = nullptr;
    // File → Import and Export.
    ImportController* m_importController = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_sessionPanel = nullptr;
    QWidget* m_sessionPanelHeader = nullptr;
    ImageButton* m_addFolderButton = nullptr;
    ImageButton* m_addSessionButton = nullptr;
    ImageButton* m_closeSessionPanelButton = nullptr;
    QTreeView* m_sessionTree = nullptr;
    SessionTreeModel* m_sessionModel = nullptr;
    SessionFilterModel* m_sessionFilter = nullptr;
    QWidget* m_emptyTreePanel = nullptr;
    QLabel* m_emptyTreeLabel = nullptr;
    QPushButton* m_emptyNewFileButton = nullptr;
    QPushButton* m_emptyOpenFileButton = nullptr;
    QPushButton* m_emptyAddFolderButton = nullptr;
    QWidget* m_openPanel = nullptr;
    QWidget* m_openPanelHeader = nullptr;
    ImageButton* m_closeOpenPanelButton = nullptr;
    QTreeWidget* m_openSessionList = nullptr;
    QWidget* m_tabPanel = nullptr;
    TabStrip* m_tabStrip = nullptr;
    QMenu* m_tabMenu = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QTimer* m_pingTimer = nullptr;

    QAction* m_undoAction = nullptr;
    QMenu* m_recentMenu = nullptr;
    // A session named from outside, opened once the start-up file is read.
    QString m_pendingOpen;
    QMenu* m_folderMenu = nullptr;
    QMenu* m_sessionMenu = nullptr;
    QAction* m_sftpSeparator = nullptr;
    QAction* m_fillAreaAction = nullptr;
    QList<QAction*> m_sftpActions;
};

} // namespace korvane
