#pragma once

// The main window: the session tree on the left, the open-sessions list beside
// it, the tab strip above the child windows of the sessions and the typing
// input bar at the bottom. It owns the application's one SessionDB, the
// settings of the configuration chosen on the command line and the editing
// dialogs (at most one of each kind).

#include "sessions/SessionHost.h"
#include "config/Config.h"
#include "views/OpenSessionItem.h"
#include "views/SessionTreeModel.h"
#include "catalog/Catalog.h"
#include "catalog/SessionStore.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QTimer;
class QModelIndex;
class QSortFilterProxyModel;
class QTreeView;
class QTreeWidget;

namespace korvane {

class ImageButton;
class TabStrip;
class FolderDialog;
class SessionDialog;
class OptionsDialog;

// Stands in for the opening of sessions, notes and SFTP clients (tests observe
// what the tree asks for through it).
class SessionOpener {
public:
    virtual ~SessionOpener() = default;
    virtual void openSshSession(const catalog::SessionRecord& record, const QString& folderName) = 0;
    virtual void openRdpSession(const catalog::SessionRecord& record, const QString& folderName) = 0;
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
    static void PrefetchSessionKey(const QString& configName);
    // What the first window waits for, started on threads of its own before the
    // application object exists: the session file's key (above) and the font
    // configuration the first line of text needs.
    //
    // It also makes the first window of the program show before its session
    // file is read: the window paints at once, and the tree fills right after
    // its first paint (windows made without it read the file while they are
    // being made).
    static void PrepareStart(const QString& configName);

    // DialogHost
    catalog::Catalog& sessionCatalog() override { return *m_catalog; }
    QString sessionFile() const override { return FDBFile; }
    // The store of the open file, for tests that change the file behind the catalogue.
    catalog::SessionStore& SessionDB();
    // Reads the session file again and rebuilds the tree from it.
    void LoadSessionList();
    void selectTreeNode(const QString& key) override;
    QString setting(const QString& section, const QString& key) const override;
    void setSetting(const QString& section, const QString& key, const QString& value) override;
    void loadOptions() override;
    void reportError(const QString& text) override;
    QWidget* hostWindow() override { return this; }

    QString configName() const { return FConfig.configName(); }
    const Config& config() const { return FConfig; }

    // The key of the row the reachability monitor visited last (empty for none).
    QString pingedKey() const { return m_pingedKey; }
    void setPingedKey(const QString& key) { m_pingedKey = key; }

    void openSshSession(const catalog::SessionRecord& record, const QString& folderName) override;
    void openRdpSession(const catalog::SessionRecord& record, const QString& folderName);
    void openSftpClient(const catalog::SessionRecord& record) override;
    void SetSessionOpener(SessionOpener* opener) { FOpener = opener; }

    void ApplyColors();
    void ArrangeTabStrip();

    // Open session windows: each child window of the client area has exactly
    // one entry in the open-sessions list and one tab, made together by
    // addOpenItem and removed together by removeOpenItem, which every child
    // window calls while it is destroyed.
    // "web01 [3]": the server name and a counter that only ever goes up.
    QString makeSessionTitle(const QString& svnm) override;
    void addOpenItem(const QString& title, const QString& svnm, QMdiSubWindow* form) override;
    void removeOpenItem(QMdiSubWindow* form) override;
    // Makes the tab of a window the active tab.
    void selectTabOf(QMdiSubWindow* form) override;
    // The user chose a session window (its tab, its list entry): it comes
    // forward and a hosted program in it gets the keyboard.
    void ActivateForm(QMdiSubWindow* form);
    // The child windows, the most recently active first.
    QList<QMdiSubWindow*> MDIChildren() const;
    TabStrip* tabStrip() const { return TabManager; }
    QTreeWidget* OpenList() const { return lvOpenList; }

    // The session tree's view (its model is the filter over sessionModel()).
    QTreeView* sessionTree() const { return m_sessionTree; }
    SessionTreeModel* sessionModel() const { return m_sessionModel; }
    QMdiArea* clientArea() const override { return FMdiArea; }
    void fitToFreeArea(QMdiSubWindow* form) override;
    // View -> Sessions Fill the Area: every session window is fitted to the free area.
    bool SessionsFillArea() const { return FFillArea; }
    QTimer* PingTimer() const { return TimerPing; }
    // 1 when the tree is built and expand/collapse are the user's; 0 during a rebuild.
    int TreeTag() const { return FTreeTag; }

    // Runs a command; any error it raises goes to the error report.
    void RunCommand(const std::function<void()>& command);

public Q_SLOTS:
    void newSessionFile();
    void openSessionFile();
    void addFolder();
    void addSessionToSelectedFolder();
    void modifySelectedFolder();
    void deleteSelectedFolder();
    void modifySelectedSession();
    void deleteSelectedSession();
    void openSelectedSession();
    void openAllSessionsOfFolder();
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateSessionTree(QWidget* parent);
    // The model follows the catalogue row by row; the window opens the
    // folders the settings remember open: all of them after a reset, a new
    // one when it is added.
    void sessionTreeReset();
    void expandRememberedFolder(const QModelIndex& folder);
    // Whether the settings remember the folder open (the default).
    bool FolderOpen(const QString& key) const;
    // The model's index of a view row and the view's row of a model index.
    QModelIndex sourceIndex(const QModelIndex& viewIndex) const;
    QModelIndex viewIndex(const QModelIndex& sourceIndex) const;
    // The folder row of a session row, the row itself for a folder.
    QString folderNameOf(const QModelIndex& index) const;
    void CreateControls();
    void CreateMenus();
    void CreatePopupMenus();
    void ApplyStyle();
    void RestorePlacement();
    void SavePlacement();
    void RestorePanelWidths();
    void SetCurrentFile(const QString& file);
    void ClearTree();
    // An empty tree says what to do next: make or open a session file, or add a folder.
    void UpdateEmptyTree();
    // Reads the last session file of the configuration into the catalogue.
    void loadLastFile();
    void loadAfterFirstPaint();
    // The model's index of the selected row; invalid when nothing is selected.
    QModelIndex SelectedItem() const;
    // The key of the selected row once the user has confirmed its deletion, else empty.
    QString KeyToDelete();
    void lvListMouseDown(QMouseEvent* event);
    void sessionTreeDoubleClicked();
    // Enter opens, Delete deletes, F2 modifies the selected node; true when the key was one of them.
    bool lvListKeyDown(QKeyEvent* event);
    void lvListItemExpandedChanged(const QModelIndex& viewIndex, bool expanded);
    void popmListPopup();
    void openSftpClient(const QString& client);
    void Destroying();
    // Asks once before open sessions are closed, unless the user said not to.
    // False: keep them open. (Notes with unsaved changes ask on their own.)
    bool MayCloseSessions();
    // Ends every session window without asking.
    void CloseAllSessions();

    // Reachability monitor (MainWindowPing.cpp): made once at start-up; TimerPing
    // ticks pingNext, and every rebuild of the tree restarts the timer.
    void CreatePingMonitor();
    void pingNext();
    QObject* FPingMonitor = nullptr;

    // Typing input bar (MainWindowTyping.cpp): wires the bar's controls; made
    // once at start-up. FTypingInput may hold the bar's own state.
    void CreateTypingInput();
    QObject* FTypingInput = nullptr;

    // Tools menu and SFTP clients (MainWindowTools.cpp): wires the Tools menu;
    // made once at start-up.
    void CreateTools();

    // Notes window of a session record, centred over the main window (MainWindowNotes.cpp).
    void ShowNoteWindow(const catalog::SessionRecord& record);
    void AttachTabActivation(bool attach);
    void TabManagerActiveTabChanged(int index);
    void TabManagerTabClicked(int index);
    // Brings a session window forward without moving the keyboard.
    void ShowForm(QMdiSubWindow* form);
    void closeTab(int index);
    void TabManagerTabPopupMenu(int index, const QPoint& globalPos);
    void tabMenuItemChosen(QAction* item);
    void AddTabMenuItem(QMenu* menu, const QString& caption, int tag, int popupIndex);
    void lvOpenListMouseUp(QMouseEvent* event);
    void TileChildren(Qt::Orientation orientation);
    // Window placement (MainWindowPlacement.cpp): a new window opens inside the
    // free area, below and right of the others; a window that is chosen or
    // that the area no longer holds comes back into view.
    void PlaceNewForm(QMdiSubWindow* form);
    void KeepInView(QMdiSubWindow* form);
    void FollowFreeArea();
    bool IsFitted(QMdiSubWindow* form) const;
    void SetFitted(QMdiSubWindow* form, bool fitted);
    QRect FreeArea() const;
    int CascadeStep() const;
    // Follows the free area's size, and notes when the user moves or sizes a fitted window.
    void PlacementEvent(QObject* watched, QEvent* event);
    void SetChildrenSize(int width, int height);

    Config FConfig;
    QString FDBFile;
    std::unique_ptr<catalog::Catalog> m_catalog;
    QString m_pingedKey;
    SessionOpener* FOpener = nullptr;
    int FTreeTag = 0;
    bool FDestroyed = false;
    bool m_loadAfterPaint = false; // the last session file is read after the first paint
    bool m_loadScheduled = false;
    bool FTearingDown = false;  // the lists are going: child windows find nothing to remove
    int FTitleCounter = 0;
    Qt::Orientation FTileMode = Qt::Horizontal;
    bool FFillArea = false;
    // Geometry changes Korvane makes itself, told apart from the user's.
    int FPlacing = 0;
    QMetaObject::Connection FTabActivation;

    QPointer<FolderDialog> FGroupConfig;
    QPointer<SessionDialog> FPuttyConfig;
    QPointer<OptionsDialog> FOption;

    // Controls, named as the rest of the program knows them.
    QWidget* pnlBTMain = nullptr;
    QCheckBox* cbRealMode = nullptr;
    QCheckBox* cbxAll = nullptr;
    QLineEdit* edtCommand = nullptr;
    ImageButton* btnSend = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* pnlDBMain = nullptr;
    QWidget* pnlDBMainTab = nullptr;
    ImageButton* btnGroupAdd = nullptr;
    ImageButton* btnNewSession = nullptr;
    ImageButton* btnSessionClose = nullptr;
    QTreeView* m_sessionTree = nullptr;
    SessionTreeModel* m_sessionModel = nullptr;
    QSortFilterProxyModel* m_sessionFilter = nullptr;
    QWidget* pnlEmptyTree = nullptr;
    QLabel* lblEmptyTree = nullptr;
    QPushButton* btnEmptyNewFile = nullptr;
    QPushButton* btnEmptyOpenFile = nullptr;
    QPushButton* btnEmptyAddFolder = nullptr;
    QWidget* pnlOpenMain = nullptr;
    QWidget* pnlOpenMainTab = nullptr;
    ImageButton* btnOpenClose = nullptr;
    QTreeWidget* lvOpenList = nullptr;
    QWidget* pnlTabMain = nullptr;
    TabStrip* TabManager = nullptr;
    QMenu* FTabMenu = nullptr;
    QMdiArea* FMdiArea = nullptr;
    QTimer* TimerPing = nullptr;

    QMenu* popmGroup = nullptr;
    QMenu* popmList = nullptr;
    QAction* N4 = nullptr;
    QAction* mm_FillArea = nullptr;
    QList<QAction*> FSftpActions;
};

} // namespace korvane
