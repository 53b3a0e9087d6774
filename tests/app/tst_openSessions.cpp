// Open session windows, their list entries and their tabs, in the real main
// window under Xvfb. The session windows here are plain child windows that
// register and leave the way the SSH and Remote Desktop windows do.

#include "dialogs/MessageBoxes.h"
#include "config/Config.h"
#include "app/MainWindow.h"
#include "app/SessionArea.h"
#include "app/SessionTreePanel.h"
#include "views/OpenSessionItem.h"
#include "views/TabStrip.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace korvane;

namespace {

class TestChild : public QMdiSubWindow {
public:
    TestChild(MainWindow& main, const QString& serverName) : m_main(main)
    {
        // With this flag close() deletes the window, so the destructor runs and removes its list
        // entry and tab; without it the close box would only hide the window and leave the entry
        // and tab behind.
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(new QWidget);
        // The outer size session windows ask for when they open.
        resize(800, 480);
        // The main window numbers each title, so two windows for "web01" become "web01 [1]" and
        // "web01 [2]", and the counter keeps going after all windows close ("db [3]").
        const QString title = main.makeSessionTitle(serverName);
        setWindowTitle(title);
        // The window is already in the MDI area and shown before its entry and tab exist.
        // addSubWindow reparents it, so from here the area owns it.
        main.clientArea()->addSubWindow(this);
        show();
        main.addOpenItem(title, serverName, this);
    }
    // Each way a window can go (its close box, a direct delete, the main window's teardown) ends
    // here, so the main window must still exist whenever a TestChild is destroyed.
    ~TestChild() override { m_main.removeOpenItem(this); }

private:
    MainWindow& m_main;
};

// Returns the column-0 texts of the top-level items in list order, for comparison with window
// titles.
QStringList entries(QTreeWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// Returns the tab texts in strip order, for comparison with window titles.
QStringList tabs(QTabBar* strip)
{
    QStringList texts;
    for (int i = 0; i < strip->count(); ++i)
        texts << strip->tabText(i);
    return texts;
}

} // namespace

class TestOpenSessions : public QObject {
    Q_OBJECT

private:
    // A new main window is made in init and destroyed in cleanup, which also destroys whatever
    // session windows are still open.
    std::unique_ptr<MainWindow> m_window;
    // Every message text, followed by its check-box text when it has one, in the order the message
    // handler received them.
    QStringList m_messages;
    // The answer the handler returns to every message. init resets it to Yes, so unexpected
    // questions are accepted.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Written into the check box the message offers ("Don't ask again"), so a test can tick it.
    bool m_tickDontAsk = false;

    // Reads the key straight from the Default profile's INI file, not through the main window, so
    // it checks what was actually saved. A key that was never written gives an empty string.
    static QString setting(const char* key)
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Quorlan/Korvane/Default.conf"),
                         QSettings::IniFormat)
            .value(QString::fromLatin1(key))
            .toString();
    }
    static QString confirmSetting() { return setting("confirm.close.sessions"); }

    // The viewport rect has its origin at 0,0. Session windows are children of the viewport, so
    // their geometry uses the same coordinates and can be tested with contains().
    QRect freeArea() const { return m_window->clientArea()->viewport()->rect(); }
    // Every session window wholly inside the free area, and nothing to scroll to.
    QString outOfView() const
    {
        // Empty when every window fits. Otherwise each offender is listed as "title x,y wxh", for
        // example "s0 [1] -300,-200 800x480". "scroll bars" is added when the area can scroll, and
        // all items are joined with "; ", so a failed compare against QString() shows the cause.
        QMdiArea* area = m_window->clientArea();
        QStringList out;
        for (QMdiSubWindow* child : area->subWindowList()) {
            if (!freeArea().contains(child->geometry()))
                out << child->windowTitle() + QLatin1Char(' ') + QString::number(child->x()) + QLatin1Char(',') +
                           QString::number(child->y()) + QLatin1Char(' ') + QString::number(child->width()) +
                           QLatin1Char('x') + QString::number(child->height());
        }
        if (area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())
            out << QStringLiteral("scroll bars");
        return out.join(QStringLiteral("; "));
    }
    void resizeMain(int width, int height)
    {
        // showNormal comes first so a window maximised earlier in the test accepts the new size.
        // QTRY_COMPARE then waits for the window manager to apply it.
        m_window->showNormal();
        m_window->resize(width, height);
        QTRY_COMPARE(m_window->size(), QSize(width, height));
    }
    void fillTheArea(bool on)
    {
        QAction* fill = m_window->findChild<QAction*>(QStringLiteral("fillAreaAction"));
        QVERIFY(fill && fill->isCheckable());
        // trigger() toggles a checkable action, so it runs only when the state differs. Triggering
        // unconditionally would switch an already-on setting off.
        if (fill->isChecked() != on)
            fill->trigger();
        QCOMPARE(fill->isChecked(), on);
    }

    // Returns a raw pointer. A window that closes deletes itself, so tests that must see it go
    // hold a QPointer instead.
    TestChild* open(const QString& name) { return new TestChild(*m_window, name); }
    QStringList views() const
    {
        // The three views of one set of windows, which must never disagree.
        QStringList windows;
        // Creation order matches the order in which entries and tabs are added, so the three lists
        // should be equal element by element.
        for (QMdiSubWindow* child : m_window->clientArea()->subWindowList(QMdiArea::CreationOrder))
            windows << child->windowTitle();
        const QStringList listed = entries(m_window->sessionArea()->openSessionList());
        const QStringList tabbed = tabs(m_window->sessionArea()->tabStrip());
        // A mismatch becomes one "out of step" string holding all three lists, so the compare
        // fails and prints them. For example, if the list lost "b [2]": "out of step: a [1],b [2]
        // / a [1] / a [1],b [2]".
        if (listed != windows || tabbed != windows)
            return {QStringLiteral("out of step: ") + windows.join(',') + " / " + listed.join(',') + " / " + tabbed.join(',')};
        return windows;
    }

private Q_SLOTS:
    void init()
    {
        // Wiping the whole generic config folder removes Default.conf. Each test starts with no
        // remembered fill or confirm setting, and setting() returns empty strings.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
        m_messages.clear();
        m_answer = QMessageBox::Yes;
        m_tickDontAsk = false;
        // Replaces the real message boxes. request.checked is set only when the message offers a
        // check box; its text is then recorded and m_tickDontAsk is written into it.
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            if (request.checked) {
                m_messages << request.checkText;
                *request.checked = m_tickDontAsk;
            }
            return m_answer;
        });
        // The window is created after the wipe and the handler, so it reads the clean
        // configuration and its questions reach the handler.
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        // Under Xvfb, geometry and mouse clicks can only be trusted after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window is destroyed while the handler is still installed; the handler is cleared
        // only afterwards.
        m_window.reset();
        setMessageHandler({});
    }

    void titlesNumberAndNeverRepeat()
    {
        TestChild* first = open(QStringLiteral("web01"));
        open(QStringLiteral("web01"));
        QCOMPARE(views(), QStringList({QStringLiteral("web01 [1]"), QStringLiteral("web01 [2]")}));
        // Entry 0 belongs to the first window: it keeps the server name without the number, and a
        // pointer to its window.
        auto* entry = static_cast<OpenSessionItem*>(m_window->sessionArea()->openSessionList()->topLevelItem(0));
        QCOMPARE(entry->serverName, QStringLiteral("web01"));
        QCOMPARE(entry->form.data(), first);
        QCOMPARE(m_window->sessionArea()->tabStrip()->tabWindow(0), first);
        QCOMPARE(m_window->sessionArea()->tabStrip()->currentIndex(), 1); // the new tab is active

        // If Close All asks, m_answer is Yes, so every window goes and all three views become
        // empty.
        m_window->findChild<QAction*>(QStringLiteral("closeAllSessionsAction"))->trigger();
        QCOMPARE(views(), QStringList());
        open(QStringLiteral("db"));
        QCOMPARE(views(), QStringList{QStringLiteral("db [3]")});
    }

    void eachPathRemovesOnlyItsOwn()
    {
        TestChild* a = open(QStringLiteral("a"));
        TestChild* b = open(QStringLiteral("b"));
        open(QStringLiteral("c"));
        open(QStringLiteral("d"));

        // The window's own close box.
        b->close();
        // Closing from the close box is queued through the event loop, hence QTRY.
        QTRY_COMPARE(views(), QStringList({QStringLiteral("a [1]"), QStringLiteral("c [3]"), QStringLiteral("d [4]")}));

        // The tab's close button: that tab goes, exactly once, and no neighbour with it.
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        // Once b is gone, tab index 1 belongs to "c [3]". Clicking its close button must remove
        // only c.
        QWidget* closeButton = strip->tabButton(1, QTabBar::RightSide);
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QTRY_COMPARE(views(), QStringList({QStringLiteral("a [1]"), QStringLiteral("d [4]")}));

        // Deleting the window directly, as the main window does on Close All.
        delete a;
        // A direct delete runs the destructor at once, so the views are compared without waiting.
        QCOMPARE(views(), QStringList{QStringLiteral("d [4]")});
    }

    void activationFollowsTabsListAndWindows()
    {
        TestChild* a = open(QStringLiteral("a"));
        TestChild* b = open(QStringLiteral("b"));
        TestChild* c = open(QStringLiteral("c"));
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        QMdiArea* area = m_window->clientArea();

        // Tab -> window.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
        QTRY_COMPARE(area->activeSubWindow(), a);

        // Window -> tab.
        area->setActiveSubWindow(c);
        // Activating a window in the area does not itself move the tab here; selectTabOf(c) is
        // called and must make c's tab (index 2) current.
        m_window->selectTabOf(c);
        QCOMPARE(strip->currentIndex(), 2);

        // List -> window; a release over empty space selects and activates nothing.
        m_window->findChild<QAction*>(QStringLiteral("showOpenSessionsAction"))->trigger();
        QTreeWidget* list = m_window->sessionArea()->openSessionList();
        QTRY_VERIFY(list->isVisible());
        // Clicks the centre of row 1, which is b's entry, after the list panel has been made
        // visible.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        QTRY_COMPARE(area->activeSubWindow(), b);
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        // A point 10 px from the left and 3 px above the viewport's bottom lies below the three
        // rows. The click must clear the selection and leave b active.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 3));
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(area->activeSubWindow(), b);
    }

    void tabMenu()
    {
        open(QStringLiteral("a"));
        TestChild* b = open(QStringLiteral("b"));
        TestChild* c = open(QStringLiteral("c"));
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        auto* menu = strip->findChild<QMenu*>(QStringLiteral("tabMenu"));

        // A right click makes the tab current first.
        QTest::mouseClick(strip, Qt::RightButton, {}, strip->tabRect(1).center());
        QCOMPARE(strip->currentIndex(), 1);
        QTRY_COMPARE(m_window->clientArea()->activeSubWindow(), b);
        QContextMenuEvent event(QContextMenuEvent::Mouse, strip->tabRect(1).center(), strip->mapToGlobal(strip->tabRect(1).center()));
        QApplication::sendEvent(strip, &event);
        QTRY_VERIFY(menu->isVisible());

        // Expected layout: "Close All", a separator, then one checkable entry per tab in tab
        // order. Each entry carries its tab's window as data, and only the current tab (index 1)
        // is checked.
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0]->text(), QStringLiteral("Close All"));
        QVERIFY(items[1]->isSeparator());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items[2 + i]->text(), strip->tabText(i));
            QCOMPARE(items[2 + i]->data().value<QObject*>(), strip->tabWindow(i));
            QVERIFY(items[2 + i]->isCheckable());
            QCOMPARE(items[2 + i]->isChecked(), i == 1);
        }
        // Choosing an entry brings its window to the front.
        menu->close();
        items[4]->trigger();
        QCOMPARE(strip->currentIndex(), 2);
        QTRY_COMPARE(m_window->clientArea()->activeSubWindow(), c);

        // "Close All" from the menu.
        QContextMenuEvent again(QContextMenuEvent::Mouse, strip->tabRect(0).center(), strip->mapToGlobal(strip->tabRect(0).center()));
        QApplication::sendEvent(strip, &again);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        // The first action is "Close All". With m_answer Yes, all three windows go.
        menu->actions().constFirst()->trigger();
        QCOMPARE(views(), QStringList());
    }

    void longTabMenuTurnsPlain()
    {
        // 87 windows give 89 menu actions: "Close All", the separator and 87 tab entries.
        for (int i = 0; i < 87; ++i)
            open(QStringLiteral("s%1").arg(i));
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        auto* menu = strip->findChild<QMenu*>(QStringLiteral("tabMenu"));
        // Sent at 1,1 on the strip, so the menu opens without pointing at any particular tab.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), strip->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(strip, &event);
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 2 + 87);
        // Entries up to the 85th tab are checkable; from the 86th on they are plain. The index is
        // 2 + tab index, so 2 + 84 is the 85th tab.
        QVERIFY(items[2 + 84]->isCheckable());  // the 85th tab
        QVERIFY(!items[2 + 85]->isCheckable()); // the 86th tab
        QVERIFY(!items[2 + 86]->isCheckable());
        menu->close();
        QCOMPARE(views().size(), 87);
    }

    void clientSizePresets()
    {
        TestChild* a = open(QStringLiteral("a"));
        TestChild* b = open(QStringLiteral("b"));
        // A maximised window must be restored by a preset, not just left behind.
        b->showMaximized();
        QTRY_VERIFY(b->isMaximized());
        // A preset resizes every session window, not only the active one.
        m_window->findChild<QAction*>(QStringLiteral("size400x300Action"))->trigger();
        QVERIFY(!b->isMaximized());
        QCOMPARE(b->size(), QSize(400, 300));
        QCOMPARE(a->size(), QSize(400, 300));
        // Only the size changes; a's position must stay where it was.
        const QPoint kept = a->pos();
        m_window->findChild<QAction*>(QStringLiteral("size600x400Action"))->trigger();
        QCOMPARE(a->frameGeometry().size(), QSize(600, 400));
        QCOMPARE(a->pos(), kept);
    }

    void arranging()
    {
        TestChild* a = open(QStringLiteral("a"));
        TestChild* b = open(QStringLiteral("b"));
        // Taken before tiling. The tiled sizes must add up to exactly this rect.
        const QRect area = m_window->clientArea()->viewport()->rect();
        m_window->findChild<QAction*>(QStringLiteral("tileHorizontallyAction"))->trigger();
        // Tiling horizontally stacks the windows: both are full width, and their heights add up to
        // the area height.
        QCOMPARE(a->width(), area.width());
        QCOMPARE(b->width(), area.width());
        QCOMPARE(a->height() + b->height(), area.height());
        m_window->findChild<QAction*>(QStringLiteral("tileVerticallyAction"))->trigger();
        // Tiling vertically sets them side by side: full height, and their widths add up to the
        // area width.
        QCOMPARE(a->height(), area.height());
        QCOMPARE(a->width() + b->width(), area.width());
        m_window->findChild<QAction*>(QStringLiteral("cascadeAction"))->trigger();
        QVERIFY(a->pos() != b->pos());
    }

    // New windows cascade inside the free area whatever its size; a window
    // out of view comes back when it is chosen or when the area shrinks.
    void windowsStayInView_data()
    {
        // Each row resizes the main window first, then opens `count` session windows in it.
        QTest::addColumn<QSize>("mainSize");
        QTest::addColumn<int>("count");
        QTest::newRow("large, three") << QSize(1200, 800) << 3;
        QTest::newRow("large, twelve") << QSize(1200, 800) << 12;
        QTest::newRow("800 x 500, one") << QSize(800, 500) << 1;
        QTest::newRow("800 x 500, four") << QSize(800, 500) << 4;
    }

    void windowsStayInView()
    {
        QFETCH(QSize, mainSize);
        QFETCH(int, count);
        resizeMain(mainSize.width(), mainSize.height());
        QList<TestChild*> opened;
        for (int i = 0; i < count; ++i) {
            opened << open(QStringLiteral("s%1").arg(i));
            // Checked after each opening, not only at the end, so the first window that lands out
            // of view is the one reported.
            QCOMPARE(outOfView(), QString());
            // Only the first three windows must differ in position from the one before. Beyond
            // that the test only requires every window to be in view.
            if (i > 0 && opened.size() <= 3) // the first steps of the cascade
                QVERIFY(opened.at(i)->pos() != opened.at(i - 1)->pos());
        }

        // Out of sight (dragged away, say), then chosen by its tab or its entry.
        TestChild* first = opened.first();
        // Leaves only about 40 by 20 px of the window inside the area, so outOfView() reports it
        // until its tab is clicked.
        first->move(freeArea().width() - 40, freeArea().height() - 20);
        QTRY_VERIFY(!outOfView().isEmpty());
        QTest::mouseClick(m_window->sessionArea()->tabStrip(), Qt::LeftButton, {}, m_window->sessionArea()->tabStrip()->tabRect(0).center());
        QTRY_COMPARE(outOfView(), QString());
        // A negative position puts the window above and left of the area. This time it is chosen
        // through the list entry instead of the tab.
        first->move(-300, -200);
        m_window->findChild<QAction*>(QStringLiteral("showOpenSessionsAction"))->trigger();
        QTreeWidget* list = m_window->sessionArea()->openSessionList();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QTRY_COMPARE(outOfView(), QString());

        // The main window made smaller.
        resizeMain(700, 500);
        QTRY_COMPARE(outOfView(), QString());
    }

    void cascadeKeepsAUsableSize_data()
    {
        // Each row opens `count` windows in a 1000 by 700 main window, then cascades them.
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("six") << 6;
        QTest::newRow("twenty") << 20;
    }

    void cascadeKeepsAUsableSize()
    {
        QFETCH(int, count);
        resizeMain(1000, 700);
        for (int i = 0; i < count; ++i)
            open(QStringLiteral("s%1").arg(i));
        // Taken before the cascade, which must leave the same window active.
        QMdiSubWindow* active = m_window->clientArea()->activeSubWindow();
        m_window->findChild<QAction*>(QStringLiteral("cascadeAction"))->trigger();
        const QRect area = freeArea();
        for (QMdiSubWindow* child : m_window->clientArea()->subWindowList()) {
            // Integer form of "at least two thirds of the free area" that avoids rounding. A 900
            // px wide area needs a child at least 600 px wide (600*3 >= 900*2).
            QVERIFY2(child->width() * 3 >= area.width() * 2 && child->height() * 3 >= area.height() * 2,
                     qPrintable(child->windowTitle()));
        }
        QCOMPARE(outOfView(), QString());
        QCOMPARE(m_window->clientArea()->activeSubWindow(), active);
    }

    // Sessions Fill the Area: every window fits the free area, opening and
    // after the main window changes size; it is remembered; off, windows float.
    void sessionsFillTheArea()
    {
        // A fixed size keeps the opening size of a window (800 by 480) from matching the free area
        // by chance.
        resizeMain(1000, 700);
        TestChild* floating = open(QStringLiteral("a"));
        QVERIFY(floating->geometry() != freeArea());
        fillTheArea(true);
        // Switching on is saved at once as "1", read straight from the file.
        QCOMPARE(setting("sessions.fill.area"), QStringLiteral("1"));
        QCOMPARE(floating->geometry(), freeArea());
        TestChild* b = open(QStringLiteral("b"));
        QCOMPARE(b->geometry(), freeArea());

        // Both windows must refit after a resize and after maximising. QTRY waits for the geometry
        // updates that follow.
        resizeMain(820, 520);
        QTRY_COMPARE(floating->geometry(), freeArea());
        QTRY_COMPARE(b->geometry(), freeArea());
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        QTRY_COMPARE(b->geometry(), freeArea());
        QTRY_COMPARE(floating->geometry(), freeArea());
        QCOMPARE(outOfView(), QString());

        // Tabs switch between full-size sessions.
        QTest::mouseClick(m_window->sessionArea()->tabStrip(), Qt::LeftButton, {}, m_window->sessionArea()->tabStrip()->tabRect(0).center());
        QTRY_COMPARE(m_window->clientArea()->activeSubWindow(), floating);
        QCOMPARE(floating->geometry(), freeArea());

        // Remembered at the next start.
        m_window.reset();
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_window->findChild<QAction*>(QStringLiteral("fillAreaAction"))->isChecked());
        QCOMPARE(open(QStringLiteral("c"))->geometry(), freeArea());

        // Switched off and saved as "0". A new window keeps its own size, yet must still lie
        // wholly in view.
        fillTheArea(false);
        QCOMPARE(setting("sessions.fill.area"), QStringLiteral("0"));
        TestChild* d = open(QStringLiteral("d"));
        QVERIFY(d->geometry() != freeArea());
        QCOMPARE(outOfView(), QString());
    }

    // A maximised session, or one fitted to the area (what a session window's
    // maximise button does), is still so after the tabs went to another.
    void maximisedStaysWhenSwitchingTabs()
    {
        resizeMain(1000, 700);
        TestChild* a = open(QStringLiteral("a"));
        TestChild* b = open(QStringLiteral("b"));
        TestChild* c = open(QStringLiteral("c"));
        // Three kinds of window: a is maximised, b is fitted to the free area, and c is left
        // plain.
        a->showMaximized();
        m_window->fitToFreeArea(b);
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        for (int round = 0; round < 2; ++round) {
            // The tab order 2, 0, 2, 1 activates every window and leaves each maximised or fitted
            // one at least once.
            for (int tab : {2, 0, 2, 1}) {
                QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(tab).center());
                QTRY_COMPARE(m_window->clientArea()->activeSubWindow(), strip->tabWindow(tab));
            }
            QVERIFY(a->isMaximized());
            QVERIFY(!c->isMaximized());
            QCOMPARE(b->geometry(), freeArea());
            // Resizing at the end of the first round makes the second round check that b followed
            // the new area size.
            resizeMain(900, 600); // a fitted window follows the area
        }
        // Moved by the user, it floats again.
        b->move(30, 30);
        resizeMain(1000, 700);
        QVERIFY(b->geometry() != freeArea());
    }

    void sidePanelsAndTabStrip()
    {
        // The strip's left edge, in central-widget coordinates, is compared with the widths of the
        // panels to its left.
        auto* strip = m_window->findChild<QWidget*>(QStringLiteral("tabPanel"));
        QWidget* client = m_window->centralWidget();
        auto left = [&] { return strip->mapTo(client, QPoint(0, 0)).x(); };
        auto* sessions = m_window->findChild<QWidget*>(QStringLiteral("sessionTreePanel"));
        // With only the session tree shown, the strip starts 4 px right of the tree panel.
        QCOMPARE(left(), sessions->width() + 4);

        m_window->findChild<QAction*>(QStringLiteral("showOpenSessionsAction"))->trigger();
        auto* openPanel = m_window->findChild<QWidget*>(QStringLiteral("openSessionsPanel"));
        QTRY_VERIFY(openPanel->isVisible());
        // The open-sessions panel goes between the tree and the strip and adds its own width plus
        // another 4 px.
        QTRY_COMPARE(left(), sessions->width() + 4 + openPanel->width() + 4);
        QVERIFY(openPanel->mapTo(client, QPoint(0, 0)).x() > sessions->mapTo(client, QPoint(0, 0)).x());

        m_window->sessionTreePanel()->hide();
        m_window->sessionArea()->hideOpenSessionList();
        // With both panels hidden the strip starts at 0 and takes the whole width of the central
        // widget.
        QTRY_COMPARE(left(), 0);
        QCOMPARE(strip->width(), client->width());

        m_window->findChild<QAction*>(QStringLiteral("showSessionTreeAction"))->trigger();
        QTRY_COMPARE(left(), sessions->width() + 4);
    }

    // Close All, Exit and the window's close box ask once before running
    // sessions end; "No" keeps everything, "Don't ask again" is remembered.
    void closingSessionsAsksOnce_data()
    {
        // `how` names the action to trigger. "tabMenu" opens the tab menu, and an empty string
        // closes the main window itself. endsProgram says whether the window should be gone after
        // a Yes.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("endsProgram");
        QTest::newRow("Windows, Close All") << "closeAllSessionsAction" << false;
        QTest::newRow("tab menu, Close All") << "tabMenu" << false;
        QTest::newRow("File, Exit") << "exitAction" << true;
        QTest::newRow("close box") << "" << true;
    }
    void closingSessionsAsksOnce()
    {
        QFETCH(QString, how);
        QFETCH(bool, endsProgram);
        // Captures by reference and reads m_window on each call, so the same command reaches the
        // new main window created further down.
        auto command = [&] {
            if (how.isEmpty()) {
                m_window->close();
            } else if (how == QLatin1String("tabMenu")) {
                auto* menu = m_window->findChild<QMenu*>(QStringLiteral("tabMenu"));
                // The menu is opened by emitting the strip's signal directly, with tab 0 and a
                // local point, rather than by a context-menu event.
                Q_EMIT m_window->sessionArea()->tabStrip()->tabPopupMenu(0, QPoint(10, 10));
                QTRY_VERIFY(menu->isVisible());
                menu->actions().constFirst()->trigger();
                menu->close();
            } else {
                m_window->findChild<QAction*>(how)->trigger();
            }
        };
        // QPointer becomes null when its window is deleted, so the check below never touches freed
        // memory.
        QList<QPointer<TestChild>> sessions;
        for (const char* name : {"a", "b", "c"})
            sessions << open(QString::fromLatin1(name));

        m_answer = QMessageBox::No;
        // Answering No must keep all three sessions, and must keep the main window open even for
        // Exit and the close box.
        command();
        QCOMPARE(m_messages, QStringList({QStringLiteral("Close 3 open sessions?"), QStringLiteral("Don't ask again")}));
        QCOMPARE(views().size(), 3);
        QVERIFY(m_window->isVisible());

        m_messages.clear();
        m_answer = QMessageBox::Yes;
        m_tickDontAsk = true;
        // Yes with the box ticked: every session is deleted, the main window hides only for
        // commands that end the program, and "confirm.close.sessions" is saved as "0".
        command();
        QCOMPARE(m_messages, QStringList({QStringLiteral("Close 3 open sessions?"), QStringLiteral("Don't ask again")}));
        for (const QPointer<TestChild>& session : std::as_const(sessions))
            QVERIFY(session.isNull());
        QCOMPARE(m_window->isVisible(), !endsProgram);
        QCOMPARE(confirmSetting(), QStringLiteral("0"));

        // Asked no more, in this run or the next.
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_messages.clear();
        open(QStringLiteral("d"));
        command();
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(views(), QStringList());
    }

    // One session's tab closes at once; with no session open nothing is asked.
    void closingOneSessionOrNoneAsksNothing()
    {
        open(QStringLiteral("a"));
        open(QStringLiteral("b"));
        // Tab 0 belongs to "a [1]". Closing one session from its tab asks nothing, which
        // m_messages shows below, since it then holds only the Close All question.
        QWidget* closeButton = m_window->sessionArea()->tabStrip()->tabButton(0, QTabBar::RightSide);
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QTRY_COMPARE(views(), QStringList{QStringLiteral("b [2]")});
        m_window->findChild<QAction*>(QStringLiteral("closeAllSessionsAction"))->trigger();
        // With a single session the question is worded in the singular.
        QCOMPARE(m_messages, QStringList({QStringLiteral("Close 1 open session?"), QStringLiteral("Don't ask again")}));
        QCOMPARE(views(), QStringList());
        m_messages.clear();
        // With no sessions left, neither Close All nor closing the main window asks anything.
        m_window->findChild<QAction*>(QStringLiteral("closeAllSessionsAction"))->trigger();
        m_window->close();
        QCOMPARE(m_messages, QStringList());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(confirmSetting(), QString()); // "Yes" alone changes no setting
    }

    void closingTheMainWindowClosesSessions()
    {
        // QPointer shows whether closing the main window deleted the session window synchronously.
        QPointer<TestChild> a = open(QStringLiteral("a"));
        m_window->close();
        QVERIFY(a.isNull());
        m_window.reset(); // children destroyed after the lists must not touch them
    }
};

// QTEST_MAIN provides main() and the application object. The .moc include is needed because
// Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(TestOpenSessions)
#include "tst_openSessions.moc"
