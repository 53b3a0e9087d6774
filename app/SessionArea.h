#pragma once

// Where the open sessions live: the tab strip above the child windows of the
// session windows, the open-sessions list (a panel the main window lays out
// beside the session tree) and the placement of the windows in the area.
//
// Each child window has exactly one entry in the list and one tab, made
// together by addOpenItem and removed together by removeOpenItem, which every
// child window calls while it is destroyed. A new window opens inside the free
// area, cascading below and right of the others; windows the user fitted (or
// all of them, with "Sessions Fill the Area") follow the area's size; a window
// the user chooses, or one the shrinking area would leave out of sight, comes
// back into view.

#include <QList>
#include <QMetaObject>
#include <QWidget>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMouseEvent;
class QMenu;
class QTreeWidget;

namespace korvane {

class Config;
class ImageButton;
class TabStrip;

class SessionArea : public QWidget {
    Q_OBJECT
public:
    SessionArea(Config& config, QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return m_mdiArea; }
    TabStrip* tabStrip() const { return m_tabStrip; }
    QTreeWidget* openSessionList() const { return m_openSessionList; }
    // The open-sessions panel (hidden at start), for the window's layout.
    QWidget* openSessionsPanel() const { return m_openPanel; }
    // The open-sessions panel's width until the user gives it one.
    int defaultOpenSessionsWidth() const;

    // "web01 [3]": the server name and a counter that only ever goes up.
    QString makeSessionTitle(const QString& serverName);
    void addOpenItem(const QString& title, const QString& serverName, QMdiSubWindow* window);
    void retitleOpenItem(QMdiSubWindow* window, const QString& title, const QString& serverName);
    void removeOpenItem(QMdiSubWindow* window);
    // Makes the tab of a window the active tab.
    void selectTabOf(QMdiSubWindow* window);
    // The user chose a session window (its tab, its list entry): it comes
    // forward and a hosted program in it gets the keyboard.
    void activateSessionWindow(QMdiSubWindow* window);
    // The child windows, the most recently active first.
    QList<QMdiSubWindow*> sessionWindows() const;
    // Lays a window over the free area; it stays fitted until the user moves or sizes it.
    void fitToFreeArea(QMdiSubWindow* window);
    bool sessionsFillArea() const { return m_fillArea; }

    // Asks once before open sessions are closed, unless the user said not to.
    // False: keep them open. (Notes with unsaved changes ask on their own.)
    bool mayCloseSessions();
    // Asks before one live session is closed, unless the user said not to.
    bool mayCloseSession(const QString& name);
    // Ends every session window without asking.
    void closeAllSessions();
    // The window is going: every session window ends, and no tab is activated on the way.
    void closeForExit();

public Q_SLOTS:
    void askAndCloseAllSessions();
    // Closes the active session window as its tab's close button does.
    void closeActiveSession();
    void cascadeSessions();
    void tileSessionsHorizontally();
    void tileSessionsVertically();
    // In the direction chosen last (horizontally at first).
    void tileSessions();
    // Minimised windows in a row along the bottom edge.
    void arrangeIcons();
    // View -> Client Size: every window gets this size (its frame included).
    void resizeSessions(const QSize& size);
    // View -> Sessions Fill the Area: every session window is fitted to the free area.
    void setSessionsFillArea(bool fill);
    void showOpenSessionList();
    void hideOpenSessionList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createOpenSessionsPanel();
    void attachTabActivation(bool attach);
    void currentTabChanged(int index);
    void tabClicked(int index);
    // Brings a session window forward without moving the keyboard.
    void showSessionWindow(QMdiSubWindow* window);
    void closeTab(int index);
    void showTabMenu(int index, const QPoint& globalPos);
    void openSessionListReleased(QMouseEvent* event);
    void tileChildren(Qt::Orientation orientation);
    void placeNewWindow(QMdiSubWindow* window);
    void keepInView(QMdiSubWindow* window);
    void followFreeArea();
    QRect freeArea() const;
    int cascadeStep() const;
    // Notes when the user moves or sizes a fitted window.
    void windowMovedOrSized(QMdiSubWindow* window);

    Config& m_config;
    QWidget* m_openPanel = nullptr;
    QWidget* m_openPanelHeader = nullptr;
    QTreeWidget* m_openSessionList = nullptr;
    QWidget* m_tabPanel = nullptr;
    TabStrip* m_tabStrip = nullptr;
    QMenu* m_tabMenu = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QMetaObject::Connection m_tabActivation;
    int m_titleCounter = 0;
    Qt::Orientation m_tileMode = Qt::Horizontal;
    bool m_fillArea = false;
    bool m_closing = false;
    // Geometry changes made here, told apart from the user's.
    int m_placing = 0;
};

} // namespace korvane
