/*
 * Holds the session windows in a QMdiArea with two views of them: a tab strip above and an Open
 * Sessions list, each entry pointing at its window. addOpenItem adds both views and places the
 * window, and removeOpenItem drops them. Windows marked fitted, or all windows while sessions fill
 * the area, are kept at the viewport's full rect. Others are cascaded on arrival and pulled back
 * inside the viewport when it shrinks. An event filter on the viewport, the windows and the panel
 * drives this, and m_placing counts placements made by code so the filter can tell them from the
 * user's moves.
 */
#include "app/SessionArea.h"

#include "app/AppStyle.h"
#include "config/Config.h"
#include "dialogs/MessageBoxes.h"
#include "notes/NoteWindow.h"
#include "sessions/KeyboardHandOff.h"
#include "views/OpenSessionItem.h"
#include "views/TabStrip.h"
#include "widgets/ImageButton.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

// Remembered on the window itself: the area sees session windows only as child windows.
const char* const kFittedProperty = "korvaneFitted";

// The tab menu's entries are radio items up to this many tabs; those beyond are plain.
constexpr int kMaxRadioTabs = 85;

// Cascading never shrinks windows below this share of the area, so that each
// still shows a usable terminal.
constexpr int kCascadeShareNumerator = 2;
constexpr int kCascadeShareDenominator = 3;

// Rounds up: an 800×601 area gives 534×401, since (1600+2)/3 = 534 and (1202+2)/3 = 401.
QSize leastCascadeSize(QSize area)
{
    auto share = [](int length) {
        return (length * kCascadeShareNumerator + kCascadeShareDenominator - 1) / kCascadeShareDenominator;
    };
    return {share(area.width()), share(area.height())};
}

// How many places a window of this size has on the cascade's diagonal
// before the next step would reach past the area.
int cascadeSlots(QSize area, QSize size, int step)
{
    // Example: area 1000×800, window 700×600, step 24 give min(12, 8) + 1 = 9 slots. A window
    // larger than the area gives a negative count, so the result is held at least one.
    return qMax(1, qMin((area.width() - size.width()) / step, (area.height() - size.height()) / step) + 1);
}

bool isFitted(const QMdiSubWindow* window)
{
    // A null window counts as not fitted; the flag lives as a dynamic property on the window.
    return window && window->property(kFittedProperty).toBool();
}

void setFitted(QMdiSubWindow* window, bool fitted)
{
    window->setProperty(kFittedProperty, fitted);
}

// Raises the counter for its lifetime, so geometry changes made inside it are not taken for the
// user's by windowMovedOrSized. A count rather than a flag lets guards nest.
class PlacingGuard {
public:
    explicit PlacingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~PlacingGuard() { --m_depth; }
    PlacingGuard(const PlacingGuard&) = delete;
    PlacingGuard& operator=(const PlacingGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

SessionArea::SessionArea(Config& config, QWidget* parent) : QWidget(parent), m_config(config)
{
    setObjectName(QStringLiteral("sessionArea"));
    // The panel is not put in this widget's layout and stays hidden until showOpenSessionList.
    createOpenSessionsPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabPanel = new QWidget(this);
    m_tabPanel->setObjectName(QStringLiteral("tabPanel"));
    m_tabPanel->setMinimumHeight(30);
    appstyle::setBackground(m_tabPanel, appstyle::kPanel);
    auto* tabLayout = new QHBoxLayout(m_tabPanel);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    m_tabStrip = new TabStrip(m_tabPanel);
    m_tabStrip->setObjectName(QStringLiteral("tabStrip"));
    tabLayout->addWidget(m_tabStrip);
    m_tabMenu = new QMenu(m_tabStrip);
    m_tabMenu->setObjectName(QStringLiteral("tabMenu"));
    connect(m_tabMenu, &QMenu::triggered, this, [this](QAction* item) {
        // Only compared with the tabs' windows: one that went meanwhile has no tab.
        const auto* window = static_cast<const QWidget*>(item->data().value<QObject*>());
        // indexOfWindow gives -1 for a window that has lost its tab, so an entry left from before
        // does nothing.
        const int tab = window ? m_tabStrip->indexOfWindow(window) : -1;
        if (tab >= 0) {
            m_tabStrip->setCurrentIndex(tab);
            // Setting the current tab only shows the window; tabClicked also hands the keyboard to
            // its program.
            tabClicked(tab);
        }
    });
    connect(m_tabStrip, &QTabBar::tabCloseRequested, this, &SessionArea::closeTab);
    connect(m_tabStrip, &QTabBar::tabBarClicked, this, [this](int index) {
        // tabBarClicked fires for every mouse button; only the left one counts as the user
        // choosing the tab.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            tabClicked(index);
    });
    connect(m_tabStrip, &TabStrip::tabPopupMenu, this, &SessionArea::showTabMenu);
    // The connection is kept in m_tabActivation so closeAllSessions can cut it and attach it
    // again.
    attachTabActivation(true);
    layout->addWidget(m_tabPanel);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setBackground(appstyle::kWindow);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A session the user maximised stays so while the tabs switch to others.
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // The viewport's resizes reach eventFilter, which refits or pulls back the windows.
    m_mdiArea->viewport()->installEventFilter(this);
    layout->addWidget(m_mdiArea, 1);
}

void SessionArea::createOpenSessionsPanel()
{
    // Parented here until the window lays it out.
    m_openPanel = new QWidget(this);
    m_openPanel->setObjectName(QStringLiteral("openSessionsPanel"));
    m_openPanel->setMinimumWidth(appstyle::kMinPanelWidth);
    appstyle::setBackground(m_openPanel, appstyle::kPanel);
    auto* layout = new QVBoxLayout(m_openPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_openPanelHeader = new QWidget(m_openPanel);
    m_openPanelHeader->setObjectName(QStringLiteral("openSessionsHeader"));
    m_openPanelHeader->setMinimumHeight(29);
    appstyle::setBackground(m_openPanelHeader, appstyle::kPanel);
    QPalette captionPalette = m_openPanelHeader->palette();
    captionPalette.setColor(QPalette::WindowText, appstyle::kCaption);
    m_openPanelHeader->setPalette(captionPalette);
    auto* header = new QHBoxLayout(m_openPanelHeader);
    header->setContentsMargins(8, 0, 4, 0);
    auto* caption = new QLabel(tr("Open Sessions"), m_openPanelHeader);
    caption->setObjectName(QStringLiteral("openSessionsCaption"));
    header->addWidget(caption);
    header->addStretch(1);
    ImageButton* closeButton = appstyle::makeHeaderButton(m_openPanelHeader, QStringLiteral("closeOpenSessionsButton"),
                                                          QString(), QStringLiteral("main/btnOpenClose"));
    connect(closeButton, &ImageButton::clicked, this, &SessionArea::hideOpenSessionList);
    header->addWidget(closeButton);
    layout->addWidget(m_openPanelHeader);
    auto* line = new QWidget(m_openPanel);
    line->setObjectName(QStringLiteral("openSessionsHeaderLine"));
    line->setFixedHeight(1);
    appstyle::setBackground(line, appstyle::kLine);
    layout->addWidget(line);

    m_openSessionList = new QTreeWidget(m_openPanel);
    m_openSessionList->setObjectName(QStringLiteral("openSessionList"));
    m_openSessionList->setHeaderHidden(true);
    m_openSessionList->setRootIsDecorated(false);
    m_openSessionList->setFrameShape(QFrame::NoFrame);
    m_openSessionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_openSessionList->setSelectionMode(QAbstractItemView::SingleSelection);
    appstyle::setRowHeight(m_openSessionList, 22);
    // A mouse release on the list's viewport activates the window of the entry under it.
    m_openSessionList->viewport()->installEventFilter(this);
    appstyle::applyListColours(m_openSessionList);
    layout->addWidget(m_openSessionList, 1);
    // The panel's resizes are watched to save its width.
    m_openPanel->installEventFilter(this);
    m_openPanel->hide();
}

int SessionArea::defaultOpenSessionsWidth() const
{
    // Wide enough for the caption and the button in any font.
    return qMax(appstyle::kDefaultPanelWidth, m_openPanelHeader->sizeHint().width());
}

// ---- open sessions and tabs ----

QString SessionArea::makeSessionTitle(const QString& serverName)
{
    // The counter only grows, numbering across all servers: the third session opened is "name [3]"
    // whatever its server.
    ++m_titleCounter;
    return QStringLiteral("%1 [%2]").arg(serverName).arg(m_titleCounter);
}

void SessionArea::addOpenItem(const QString& title, const QString& serverName, QMdiSubWindow* window)
{
    auto* entry = new OpenSessionItem(m_openSessionList);
    entry->setText(0, title);
    entry->serverName = serverName;
    entry->form = window;
    // A new tab is active at once; it has no window yet, so activating it does nothing.
    const int index = m_tabStrip->addTab(title);
    m_tabStrip->setCurrentIndex(index);
    m_tabStrip->setTabWindow(index, window);
    // Placing comes last, after the tab already points at the window.
    placeNewWindow(window);
}

void SessionArea::retitleOpenItem(QMdiSubWindow* window, const QString& title, const QString& serverName)
{
    // Every entry of this window is retitled, not just the first.
    for (int i = 0; i < m_openSessionList->topLevelItemCount(); ++i) {
        auto* entry = static_cast<OpenSessionItem*>(m_openSessionList->topLevelItem(i));
        if (entry->form == window) {
            entry->setText(0, title);
            entry->serverName = serverName;
        }
    }
    const int index = m_tabStrip->indexOfWindow(window);
    if (index >= 0)
        m_tabStrip->setTabText(index, title);
}

void SessionArea::removeOpenItem(QMdiSubWindow* window)
{
    for (int i = 0; i < m_openSessionList->topLevelItemCount(); ++i) {
        auto* entry = static_cast<OpenSessionItem*>(m_openSessionList->topLevelItem(i));
        if (entry->form == window) {
            // Deleting the item removes it from the tree widget; only the first match goes.
            delete entry;
            break;
        }
    }
    const int index = m_tabStrip->indexOfWindow(window);
    if (index >= 0)
        m_tabStrip->removeTab(index);
}

void SessionArea::selectTabOf(QMdiSubWindow* window)
{
    const int index = m_tabStrip->indexOfWindow(window);
    if (index >= 0)
        m_tabStrip->setCurrentIndex(index);
}

QList<QMdiSubWindow*> SessionArea::sessionWindows() const
{
    QList<QMdiSubWindow*> children = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The activation history lists the most recently active window last; reversed, it comes first.
    std::reverse(children.begin(), children.end());
    return children;
}

void SessionArea::attachTabActivation(bool attach)
{
    // The old connection is cut first, so attaching twice never calls currentTabChanged twice.
    QObject::disconnect(m_tabActivation);
    if (attach)
        m_tabActivation = connect(m_tabStrip, &QTabBar::currentChanged, this, &SessionArea::currentTabChanged);
}

void SessionArea::showSessionWindow(QMdiSubWindow* window)
{
    if (!window)
        return;
    m_mdiArea->setActiveSubWindow(window);
    window->raise();
    window->setFocus();
    // Fitted windows, or all while sessions fill the area, are refitted; others are only moved
    // back inside the viewport.
    if (m_fillArea || isFitted(window))
        fitToFreeArea(window);
    else
        keepInView(window);
}

void SessionArea::activateSessionWindow(QMdiSubWindow* window)
{
    if (!window)
        return;
    showSessionWindow(window);
    // The user chose it: a hosted program in it gets the keyboard.
    if (KeyboardHandOff* keyboard = KeyboardHandOff::of(window))
        keyboard->chooseProgram();
}

void SessionArea::currentTabChanged(int index)
{
    // The current tab also follows the active window by itself: that alone
    // moves no keyboard. A click on a tab is the user's choice (below).
    if (index >= 0)
        showSessionWindow(qobject_cast<QMdiSubWindow*>(m_tabStrip->tabWindow(index)));
}

void SessionArea::tabClicked(int index)
{
    if (index >= 0)
        activateSessionWindow(qobject_cast<QMdiSubWindow*>(m_tabStrip->tabWindow(index)));
}

void SessionArea::closeTab(int index)
{
    // The window's destruction takes its entry and its tab, and only those.
    auto* window = qobject_cast<QMdiSubWindow*>(m_tabStrip->tabWindow(index));
    // Notes in the window are asked about first; a refusal leaves the tab and the window as they
    // are.
    if (!window || !NoteWindow::mayCloseNotesIn(window))
        return;
    // A live session asks first; the window goes at once, not on the next event pass.
    if (window->close())
        delete window;
}

void SessionArea::showTabMenu(int index, const QPoint& globalPos)
{
    m_tabMenu->clear();
    // clear() takes the actions, but the last popup's group, a child of the menu, would stay; each
    // popup builds one group.
    delete m_tabMenu->findChild<QActionGroup*>();
    QAction* closeAll = m_tabMenu->addAction(tr("Close All"));
    closeAll->setObjectName(QStringLiteral("tabMenuCloseAllAction"));
    connect(closeAll, &QAction::triggered, this, &SessionArea::askAndCloseAllSessions);
    m_tabMenu->addSeparator();
    auto* group = new QActionGroup(m_tabMenu);
    group->setExclusive(true);
    for (int i = 0; i < m_tabStrip->count(); ++i) {
        QAction* item = m_tabMenu->addAction(m_tabStrip->tabText(i));
        // The window, not the tab's place: tabs may come and go while the menu is open.
        item->setData(QVariant::fromValue(static_cast<QObject*>(m_tabStrip->tabWindow(i))));
        if (i < kMaxRadioTabs) {
            item->setCheckable(true);
            item->setActionGroup(group);
            item->setChecked(i == index);
        }
    }
    m_tabMenu->popup(globalPos);
}

void SessionArea::openSessionListReleased(QMouseEvent* event)
{
    QTreeWidgetItem* hit = m_openSessionList->itemAt(event->position().toPoint());
    m_openSessionList->setCurrentItem(hit);
    // A release on empty space clears both the current item and the selection.
    if (!hit) {
        m_openSessionList->clearSelection();
        return;
    }
    // If form no longer refers to a subwindow, the cast gives null and activateSessionWindow
    // returns at once.
    activateSessionWindow(qobject_cast<QMdiSubWindow*>(static_cast<OpenSessionItem*>(hit)->form.data()));
}

bool SessionArea::mayCloseSessions()
{
    const qsizetype count = sessionWindows().size();
    // Asks only when a session is open and the setting allows it; "Don't ask again" turns the
    // setting off only after Yes.
    if (count > 0 && m_config.get(Config::ConfirmCloseSessions).toBool()) {
        bool dontAsk = false;
        const QString text = count == 1 ? tr("Close 1 open session?") : tr("Close %1 open sessions?").arg(count);
        if (showCenteredQuestion(window(), text, QMessageBox::Yes | QMessageBox::No, tr("Don't ask again"), &dontAsk) !=
            QMessageBox::Yes)
            return false;
        if (dontAsk)
            m_config.set(Config::ConfirmCloseSessions, false);
    }
    return true;
}

bool SessionArea::mayCloseSession(const QString& name)
{
    if (!m_config.get(Config::ConfirmCloseSession).toBool())
        return true;
    bool dontAsk = false;
    if (showCenteredQuestion(window(), tr("Close the session to %1?").arg(name), QMessageBox::Yes | QMessageBox::No,
                             tr("Don't ask again"), &dontAsk) != QMessageBox::Yes)
        return false;
    if (dontAsk)
        m_config.set(Config::ConfirmCloseSession, false);
    return true;
}

void SessionArea::closeActiveSession()
{
    // With no active window the index is -1 and nothing closes.
    const int tab = m_tabStrip->indexOfWindow(m_mdiArea->activeSubWindow());
    if (tab >= 0)
        closeTab(tab);
}

void SessionArea::askAndCloseAllSessions()
{
    // Both the sessions question and the notes of the whole area must allow closing.
    if (mayCloseSessions() && NoteWindow::mayCloseNotesIn(m_mdiArea))
        closeAllSessions();
}

void SessionArea::closeAllSessions()
{
    // Closing sessions must not activate tabs on the way.
    attachTabActivation(false);
    const QList<QMdiSubWindow*> children = sessionWindows();
    // The list is most recent first, so this deletes the oldest window first and the active one
    // last.
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        delete children.at(i);
    // After closeForExit the tabs are never attached again.
    attachTabActivation(!m_closing);
}

void SessionArea::closeForExit()
{
    m_closing = true;
    closeAllSessions();
}

// ---- arranging ----

void SessionArea::tileChildren(Qt::Orientation orientation)
{
    // Horizontal: one above the other, each the full width; vertical: side by side.
    QList<QMdiSubWindow*> tiled;
    for (QMdiSubWindow* child : sessionWindows()) {
        if (!child->isMinimized() && child->isVisible())
            tiled.append(child);
    }
    if (tiled.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = static_cast<int>(tiled.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = tiled.at(i);
        if (child->isMaximized())
            child->showNormal();
        if (orientation == Qt::Horizontal) {
            // Example: height 700 and n = 3 give tops 0, 233, 466 and heights 233, 233, 234, so
            // the rows add up to the full height.
            const int top = area.height() * i / n;
            child->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            child->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void SessionArea::tileSessions()
{
    tileChildren(m_tileMode);
}

void SessionArea::tileSessionsHorizontally()
{
    m_tileMode = Qt::Horizontal;
    tileChildren(m_tileMode);
}

void SessionArea::tileSessionsVertically()
{
    m_tileMode = Qt::Vertical;
    tileChildren(m_tileMode);
}

void SessionArea::arrangeIcons()
{
    // Minimised windows are lined up left to right along the bottom, most recently active first.
    int left = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (QMdiSubWindow* child : sessionWindows()) {
        if (!child->isMinimized())
            continue;
        child->move(left, bottom - child->height());
        left += child->width();
    }
}

void SessionArea::resizeSessions(const QSize& size)
{
    const QList<QMdiSubWindow*> children = sessionWindows();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QMdiSubWindow* child = children.at(i);
        // Maximised or minimised windows are restored first, so the new size applies to the normal
        // window.
        if (child->isMaximized() || child->isMinimized())
            child->showNormal();
        child->resize(size);
    }
}

void SessionArea::cascadeSessions()
{
    // The most recently active window ends on top; every window keeps at
    // least two thirds of the area, and the cascade starts over at the top
    // left when the next step would reach past the area.
    QList<QMdiSubWindow*> children;
    // Prepending turns the most-recent-first list around, so the most recent window is raised last
    // and ends on top.
    for (QMdiSubWindow* child : sessionWindows()) {
        if (child->isVisible() && !child->isMinimized())
            children.prepend(child);
    }
    if (children.isEmpty())
        return;
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    const QRect area = freeArea();
    const int step = cascadeStep();
    const int n = static_cast<int>(children.size());
    // Example: area 1000×800, step 24, n = 4 give 928×728 and 4 slots at offsets 0 to 72. With n =
    // 20 the size is held at 667×534, which gives 12 slots, so the thirteenth window starts again
    // at the top left.
    const QSize size =
        QSize(area.width() - (n - 1) * step, area.height() - (n - 1) * step).expandedTo(leastCascadeSize(area.size()));
    const int slots = cascadeSlots(area.size(), size, step);
    PlacingGuard placing(m_placing);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = children.at(i);
        if (child->isMaximized())
            child->showNormal();
        // A cascaded window no longer follows the area.
        setFitted(child, false);
        const int slot = i % slots;
        child->setGeometry(QRect(area.topLeft() + QPoint(slot * step, slot * step), size));
        child->raise();
    }
    // Raising changes the stacking only; the window active before becomes active again.
    if (active)
        m_mdiArea->setActiveSubWindow(active);
}

void SessionArea::showOpenSessionList()
{
    m_openPanel->show();
}

void SessionArea::hideOpenSessionList()
{
    m_openPanel->hide();
}

// ---- placement ----

QRect SessionArea::freeArea() const
{
    return m_mdiArea->viewport()->rect();
}

int SessionArea::cascadeStep() const
{
    // One title bar: each window's caption stays readable below the one before.
    return qMax(20, m_mdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4);
}

void SessionArea::fitToFreeArea(QMdiSubWindow* window)
{
    if (!window)
        return;
    // The guard covers the restore and the move, so neither is taken for the user's and unmarks
    // the window.
    PlacingGuard placing(m_placing);
    if (window->isMaximized() || window->isMinimized())
        window->showNormal();
    window->setGeometry(freeArea());
    setFitted(window, true);
}

void SessionArea::keepInView(QMdiSubWindow* window)
{
    if (!window || window->isMaximized() || window->isMinimized())
        return;
    const QRect area = freeArea();
    QRect rect = window->geometry();
    // The size is held within the area but never below the window's minimum.
    rect.setSize(rect.size().boundedTo(area.size()).expandedTo(window->minimumSize()));
    // Example: area width 800 and a window 300 wide at x = 700 move to x = 500 (799 − 300 + 1).
    // For a window wider than the area, qMax keeps the bound at the left edge.
    rect.moveLeft(qBound(area.left(), rect.left(), qMax(area.left(), area.right() - rect.width() + 1)));
    rect.moveTop(qBound(area.top(), rect.top(), qMax(area.top(), area.bottom() - rect.height() + 1)));
    // Geometry is set only when it changes, so no needless move events reach the filter.
    if (rect != window->geometry()) {
        PlacingGuard placing(m_placing);
        window->setGeometry(rect);
    }
}

void SessionArea::placeNewWindow(QMdiSubWindow* window)
{
    // The filter sees this window's moves and resizes from now on.
    window->installEventFilter(this);
    if (m_fillArea || isFitted(window)) {
        fitToFreeArea(window);
        return;
    }
    int others = 0;
    // Only other windows that are shown and not minimised take a place on the cascade.
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (child != window && child->isVisible() && !child->isMinimized())
            ++others;
    }
    const QRect area = freeArea();
    const int step = cascadeStep();
    // Smaller than it asks for where the area is small, so that it still
    // cascades below the others, but never below the share cascading keeps.
    const QSize asked = window->size().boundedTo(area.size());
    const QSize roomy = area.size() - QSize(others * step, others * step);
    const QSize size = asked.boundedTo(roomy)
                           .expandedTo(leastCascadeSize(area.size()).boundedTo(asked))
                           .expandedTo(window->minimumSize());
    const int slot = others % cascadeSlots(area.size(), size, step);
    PlacingGuard placing(m_placing);
    if (window->isMaximized())
        window->showNormal();
    window->setGeometry(QRect(area.topLeft() + QPoint(slot * step, slot * step), size));
}

void SessionArea::followFreeArea()
{
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (child->isMaximized() || child->isMinimized())
            continue;
        // Runs on every viewport resize, skipping maximised and minimised windows.
        if (m_fillArea || isFitted(child))
            fitToFreeArea(child);
        else
            keepInView(child);
    }
}

void SessionArea::windowMovedOrSized(QMdiSubWindow* window)
{
    // The user moved or sized a fitted window: it floats from now on.
    if (!m_placing && isFitted(window) && !window->isMaximized() && !window->isMinimized() &&
        window->geometry() != freeArea())
        setFitted(window, false);
}

void SessionArea::setSessionsFillArea(bool fill)
{
    m_fillArea = fill;
    // The choice is saved to the settings at once.
    m_config.set(Config::SessionsFillArea, fill);
    // Fitted windows never reach past the area: no scroll bars to flicker.
    const Qt::ScrollBarPolicy policy = fill ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    m_mdiArea->setHorizontalScrollBarPolicy(policy);
    m_mdiArea->setVerticalScrollBarPolicy(policy);
    // Turning filling off only unmarks the windows; they keep their current geometry and float
    // from now on.
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (fill)
            fitToFreeArea(child);
        else
            setFitted(child, false);
    }
}

bool SessionArea::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // createOpenSessionsPanel installs filters before m_mdiArea exists, so events can arrive while
    // it is still null.
    if (!m_mdiArea) {
        // Still being made.
    } else if (watched == m_mdiArea->viewport()) {
        // While closing for exit, windows are not refitted.
        if (type == QEvent::Resize && !m_closing)
            followFreeArea();
    } else if (auto* window = qobject_cast<QMdiSubWindow*>(watched);
               window && window->mdiArea() == m_mdiArea && (type == QEvent::Move || type == QEvent::Resize)) {
        windowMovedOrSized(window);
    } else if (watched == m_openPanel && type == QEvent::Resize && !m_closing && m_openPanel->isVisible()) {
        m_config.set(Config::OpenPanelWidth, m_openPanel->width());
    } else if (watched == m_openSessionList->viewport() && type == QEvent::MouseButtonRelease) {
        openSessionListReleased(static_cast<QMouseEvent*>(event));
    }
    // No event is swallowed; every one goes on to its target.
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane
