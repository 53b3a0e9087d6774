// Open session windows, their list entries and their tabs, in the real main
// window under Xvfb. The session windows here are plain child windows that
// register and leave the way the SSH and Remote Desktop windows do.

#include "dialogs/untMessageDlg.h"
#include "shell/untConfig.h"
#include "shell/untPTMain.h"
#include "shell/untTabStrip.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace korvane;

namespace {

// Minimal MDI child that registers with the main window on construction and unregisters in its
// destructor. Every way it is destroyed therefore removes its list entry and tab.
class TTestChild : public QMdiSubWindow {
public:
    TTestChild(TfrmPTMain& main, const QString& svnm) : m_main(main)
    {
        // Closing deletes the object, so the close box and the tab button both reach the
        // destructor's RemoveOpenItem.
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(new QWidget);
        // MakeSessionTitle adds a running number, e.g. two "web01" windows become "web01 [1]" and
        // "web01 [2]". The same title goes to the window and to AddOpenItem, so all three views
        // agree.
        const QString title = main.MakeSessionTitle(svnm);
        setWindowTitle(title);
        // Added to the area before show(), so the window appears inside the MDI area and not as a
        // top-level window.
        main.ClientArea()->addSubWindow(this);
        show();
        main.AddOpenItem(title, svnm, this);
    }
    // Runs on every deletion path: close with WA_DeleteOnClose, a direct delete, or teardown of
    // the main window.
    ~TTestChild() override { m_main.RemoveOpenItem(this); }

private:
    // The main window this child registered with; used again only in the destructor.
    TfrmPTMain& m_main;
};

// Collects the column-0 text of the top-level items in list order.
QStringList entries(QTreeWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// Collects the tab texts in strip order.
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
    // Recreated in init and destroyed in cleanup, so each test function starts with no windows and
    // a wiped configuration.
    std::unique_ptr<TfrmPTMain> m_window;
    // Every text shown by the message handler, in order: the question, then any check-box text.
    QStringList m_messages;
    // The answer returned for every question. m_tickDontAsk is written into the "Don't ask again"
    // box whenever one is offered.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    bool m_tickDontAsk = false;

    // Reads the confirm-close key of the Default profile. It is empty if the key was never written
    // and "0" after Yes with "Don't ask again" ticked.
    static QString confirmSetting()
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Quorlan/Korvane/Default.conf"),
                         QSettings::IniFormat)
            .value(QString::fromLatin1(kConfirmCloseSessionsKey))
            .toString();
    }

    TTestChild* open(const QString& name) { return new TTestChild(*m_window, name); }
    // On any mismatch it returns a single "out of step" line listing all three views, which fails
    // whichever comparison uses it and shows the cause.
    QStringList views() const
    {
        // The three views of one set of windows, which must never disagree.
        QStringList windows;
        // Creation order is used because the list and the strip add entries in the order windows
        // open.
        for (QMdiSubWindow* child : m_window->ClientArea()->subWindowList(QMdiArea::CreationOrder))
            windows << child->windowTitle();
        const QStringList listed = entries(m_window->OpenList());
        const QStringList tabbed = tabs(m_window->TabStrip());
        if (listed != windows || tabbed != windows)
            return {QStringLiteral("out of step: ") + windows.join(',') + " / " + listed.join(',') + " / " + tabbed.join(',')};
        return windows;
    }

private Q_SLOTS:
    void init()
    {
        // Wiping the whole config location removes a remembered "Don't ask again" from an earlier
        // test, so the close question is asked again.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
        m_messages.clear();
        m_answer = QMessageBox::Yes;
        m_tickDontAsk = false;
        SetMessageHandler([this](const TMessageRequest& request) {
            m_messages << request.text;
            // checked is set only when the dialog offers a check box. Its text is logged after the
            // question.
            if (request.checked) {
                m_messages << request.checkText;
                *request.checked = m_tickDontAsk;
            }
            return m_answer;
        });
        m_window = std::make_unique<TfrmPTMain>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first, while the handler that captures this test object is still
        // installed.
        m_window.reset();
        SetMessageHandler({});
    }

    // Numbers keep counting for the life of the main window: after Close All, "db" gets [3], not
    // [1].
    void titlesNumberAndNeverRepeat()
    {
        TTestChild* first = open(QStringLiteral("web01"));
        open(QStringLiteral("web01"));
        QCOMPARE(views(), QStringList({QStringLiteral("web01 [1]"), QStringLiteral("web01 [2]")}));
        // Each list entry keeps the svnm it was opened with and the window it belongs to.
        auto* entry = static_cast<TOpenItem*>(m_window->OpenList()->topLevelItem(0));
        QCOMPARE(entry->SVNM, QStringLiteral("web01"));
        QCOMPARE(entry->Form.data(), first);
        QCOMPARE(m_window->TabStrip()->TabForm(0), first);
        QCOMPARE(m_window->TabStrip()->currentIndex(), 1); // the new tab is active

        // Close All runs with the default Yes answer.
        m_window->findChild<QAction*>(QStringLiteral("mm_CloseAll"))->trigger();
        QCOMPARE(views(), QStringList());
        open(QStringLiteral("db"));
        QCOMPARE(views(), QStringList{QStringLiteral("db [3]")});
    }

    void eachPathRemovesOnlyItsOwn()
    {
        TTestChild* a = open(QStringLiteral("a"));
        TTestChild* b = open(QStringLiteral("b"));
        open(QStringLiteral("c"));
        open(QStringLiteral("d"));

        // The window's own close box.
        b->close();
        // QTRY because close with WA_DeleteOnClose defers deletion to the event loop.
        QTRY_COMPARE(views(), QStringList({QStringLiteral("a [1]"), QStringLiteral("c [3]"), QStringLiteral("d [4]")}));

        // The tab's close button: that tab goes, exactly once, and no neighbour with it.
        TTabStrip* strip = m_window->TabStrip();
        // Index 1 is now "c [3]", since b has gone.
        QWidget* closeButton = strip->tabButton(1, QTabBar::RightSide);
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QTRY_COMPARE(views(), QStringList({QStringLiteral("a [1]"), QStringLiteral("d [4]")}));

        // Deleting the window directly, as the main window does on Close All.
        delete a;
        // A direct delete runs the destructor at once, so no retry is needed.
        QCOMPARE(views(), QStringList{QStringLiteral("d [4]")});
    }

    void activationFollowsTabsListAndWindows()
    {
        TTestChild* a = open(QStringLiteral("a"));
        TTestChild* b = open(QStringLiteral("b"));
        TTestChild* c = open(QStringLiteral("c"));
        TTabStrip* strip = m_window->TabStrip();
        QMdiArea* area = m_window->ClientArea();

        // Tab -> window.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
        QTRY_COMPARE(area->activeSubWindow(), a);

        // Window -> tab.
        area->setActiveSubWindow(c);
        // ChangeActionSession is called after activating c, and the strip then selects c's index,
        // 2.
        m_window->ChangeActionSession(c);
        QCOMPARE(strip->currentIndex(), 2);

        // List -> window; a release over empty space selects and activates nothing.
        m_window->findChild<QAction*>(QStringLiteral("mm_OpenList"))->trigger();
        QTreeWidget* list = m_window->OpenList();
        // The list must be visible before clicks can land on it.
        QTRY_VERIFY(list->isVisible());
        // Row 1 is b's entry.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        QTRY_COMPARE(area->activeSubWindow(), b);
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        // A point 3 px above the bottom of the viewport, below the three rows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 3));
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(area->activeSubWindow(), b);
    }

    void tabMenu()
    {
        open(QStringLiteral("a"));
        TTestChild* b = open(QStringLiteral("b"));
        TTestChild* c = open(QStringLiteral("c"));
        TTabStrip* strip = m_window->TabStrip();
        // The menu is a named child of the strip and is reused for every popup.
        auto* menu = strip->findChild<QMenu*>(QStringLiteral("TabMenu"));

        // A right click makes the tab current first.
        QTest::mouseClick(strip, Qt::RightButton, {}, strip->tabRect(1).center());
        QCOMPARE(strip->currentIndex(), 1);
        QTRY_COMPARE(m_window->ClientArea()->activeSubWindow(), b);
        // The context-menu event is sent explicitly after the right click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, strip->tabRect(1).center(), strip->mapToGlobal(strip->tabRect(1).center()));
        QApplication::sendEvent(strip, &event);
        QTRY_VERIFY(menu->isVisible());

        const QList<QAction*> items = menu->actions();
        // The expected layout is Close All (data 0), a separator, then one checkable entry per tab
        // with data 10 + index, with the current tab checked; e.g. tab 2 has data 12.
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0]->text(), QStringLiteral("Close All"));
        QCOMPARE(items[0]->data().toInt(), 0);
        QVERIFY(items[1]->isSeparator());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items[2 + i]->text(), strip->tabText(i));
            QCOMPARE(items[2 + i]->data().toInt(), 10 + i);
            QVERIFY(items[2 + i]->isCheckable());
            QCOMPARE(items[2 + i]->isChecked(), i == 1);
        }
        // Choosing an entry brings its window to the front.
        menu->close();
        // items[4] is the entry for tab 2, "c [3]".
        items[4]->trigger();
        QCOMPARE(strip->currentIndex(), 2);
        QTRY_COMPARE(m_window->ClientArea()->activeSubWindow(), c);

        // "Close All" from the menu.
        QContextMenuEvent again(QContextMenuEvent::Mouse, strip->tabRect(0).center(), strip->mapToGlobal(strip->tabRect(0).center()));
        QApplication::sendEvent(strip, &again);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        // The first action is Close All.
        menu->actions().constFirst()->trigger();
        QCOMPARE(views(), QStringList());
    }

    void longTabMenuTurnsPlain()
    {
        // Opens 87 tabs, "s0 [1]" to "s86 [87]". Only tags up to 94 stay checkable.
        for (int i = 0; i < 87; ++i)
            open(QStringLiteral("s%1").arg(i));
        TTabStrip* strip = m_window->TabStrip();
        auto* menu = strip->findChild<QMenu*>(QStringLiteral("TabMenu"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), strip->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(strip, &event);
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 2 + 87);
        QVERIFY(items[2 + 84]->isCheckable());  // the 85th tab, tag 94
        QVERIFY(!items[2 + 85]->isCheckable()); // the 86th tab, tag 95
        QVERIFY(!items[2 + 86]->isCheckable());
        menu->close();
        // Opening the plain menu changes no windows: all 87 stay listed in step.
        QCOMPARE(views().size(), 87);
    }

    void clientSizePresets()
    {
        TTestChild* a = open(QStringLiteral("a"));
        TTestChild* b = open(QStringLiteral("b"));
        // A maximized child must be restored by the preset, and every child is resized, not only
        // the active one.
        b->showMaximized();
        QTRY_VERIFY(b->isMaximized());
        m_window->findChild<QAction*>(QStringLiteral("N_400X300"))->trigger();
        QVERIFY(!b->isMaximized());
        QCOMPARE(b->size(), QSize(400, 300));
        QCOMPARE(a->size(), QSize(400, 300));
        const QPoint kept = a->pos();
        m_window->findChild<QAction*>(QStringLiteral("N_600x400"))->trigger();
        QCOMPARE(a->frameGeometry().size(), QSize(600, 400));
        // The 600x400 preset keeps the window's position.
        QCOMPARE(a->pos(), kept);
    }

    void arranging()
    {
        TTestChild* a = open(QStringLiteral("a"));
        TTestChild* b = open(QStringLiteral("b"));
        // The viewport rect is read before tiling; tiled sizes must fill it exactly.
        const QRect area = m_window->ClientArea()->viewport()->rect();
        m_window->findChild<QAction*>(QStringLiteral("mm_TitleHorz"))->trigger();
        QCOMPARE(a->width(), area.width());
        QCOMPARE(b->width(), area.width());
        QCOMPARE(a->height() + b->height(), area.height());
        m_window->findChild<QAction*>(QStringLiteral("mm_TitleVert"))->trigger();
        QCOMPARE(a->height(), area.height());
        QCOMPARE(a->width() + b->width(), area.width());
        m_window->findChild<QAction*>(QStringLiteral("mm_Cascade"))->trigger();
        // Cascade only needs the two windows to be offset.
        QVERIFY(a->pos() != b->pos());
    }

    void sidePanelsAndTabStrip()
    {
        auto* strip = m_window->findChild<QWidget*>(QStringLiteral("pnlTabMain"));
        QWidget* client = m_window->centralWidget();
        auto left = [&] { return strip->mapTo(client, QPoint(0, 0)).x(); };
        auto* sessions = m_window->findChild<QWidget*>(QStringLiteral("pnlDBMain"));
        // The tab strip starts 4 px to the right of each visible side panel; with both panels
        // hidden it starts at 0 and spans the full width.
        QCOMPARE(left(), sessions->width() + 4);

        m_window->findChild<QAction*>(QStringLiteral("mm_OpenList"))->trigger();
        auto* openPanel = m_window->findChild<QWidget*>(QStringLiteral("pnlOpenMain"));
        QTRY_VERIFY(openPanel->isVisible());
        QTRY_COMPARE(left(), sessions->width() + 4 + openPanel->width() + 4);
        QVERIFY(openPanel->mapTo(client, QPoint(0, 0)).x() > sessions->mapTo(client, QPoint(0, 0)).x());

        // Both panels are closed through their own close buttons.
        m_window->btnSessionCloseClick();
        m_window->btnOpenCloseClick();
        QTRY_COMPARE(left(), 0);
        QCOMPARE(strip->width(), client->width());

        m_window->findChild<QAction*>(QStringLiteral("mm_ViewSessionTree"))->trigger();
        QTRY_COMPARE(left(), sessions->width() + 4);
    }

    // Close All, Exit and the window's close box ask once before running
    // sessions end; "No" keeps everything, "Don't ask again" is remembered.
    void closingSessionsAsksOnce_data()
    {
        // how is a QAction object name, "TabMenu" for the tab menu's first entry, or empty for the
        // main window's close box.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("endsProgram");
        QTest::newRow("Windows, Close All") << "mm_CloseAll" << false;
        QTest::newRow("tab menu, Close All") << "TabMenu" << false;
        QTest::newRow("File, Exit") << "mm_Exit" << true;
        QTest::newRow("close box") << "" << true;
    }
    void closingSessionsAsksOnce()
    {
        QFETCH(QString, how);
        QFETCH(bool, endsProgram);
        auto command = [&] {
            if (how.isEmpty()) {
                m_window->close();
            } else if (how == QLatin1String("TabMenu")) {
                auto* menu = m_window->findChild<QMenu*>(QStringLiteral("TabMenu"));
                // Emitting the strip's popup signal for tab 0 opens the menu without any mouse
                // event.
                Q_EMIT m_window->TabStrip()->TabPopupMenu(0, QPoint(10, 10));
                QTRY_VERIFY(menu->isVisible());
                menu->actions().constFirst()->trigger();
                menu->close();
            } else {
                m_window->findChild<QAction*>(how)->trigger();
            }
        };
        // QPointer lets the check after Yes see that each child was deleted.
        QList<QPointer<TTestChild>> sessions;
        for (const char* name : {"a", "b", "c"})
            sessions << open(QString::fromLatin1(name));

        // First pass: No keeps all three sessions and the main window, and the unticked check box
        // text is still shown.
        m_answer = QMessageBox::No;
        command();
        QCOMPARE(m_messages, QStringList({QStringLiteral("Close 3 open sessions?"), QStringLiteral("Don't ask again")}));
        QCOMPARE(views().size(), 3);
        QVERIFY(m_window->isVisible());

        m_messages.clear();
        // Second pass: Yes with the box ticked deletes every child. The main window is hidden only
        // for Exit and the close box, and the setting becomes "0".
        m_answer = QMessageBox::Yes;
        m_tickDontAsk = true;
        command();
        QCOMPARE(m_messages, QStringList({QStringLiteral("Close 3 open sessions?"), QStringLiteral("Don't ask again")}));
        for (const QPointer<TTestChild>& session : std::as_const(sessions))
            QVERIFY(session.isNull());
        QCOMPARE(m_window->isVisible(), !endsProgram);
        QCOMPARE(confirmSetting(), QStringLiteral("0"));

        // Asked no more, in this run or the next.
        m_window = std::make_unique<TfrmPTMain>(QStringLiteral("Default"));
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
        QWidget* closeButton = m_window->TabStrip()->tabButton(0, QTabBar::RightSide);
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QTRY_COMPARE(views(), QStringList{QStringLiteral("b [2]")});
        m_window->findChild<QAction*>(QStringLiteral("mm_CloseAll"))->trigger();
        // The question uses the singular for one session, unlike "Close 3 open sessions?", and the
        // tab close before it asked nothing.
        QCOMPARE(m_messages, QStringList({QStringLiteral("Close 1 open session?"), QStringLiteral("Don't ask again")}));
        QCOMPARE(views(), QStringList());
        m_messages.clear();
        m_window->findChild<QAction*>(QStringLiteral("mm_CloseAll"))->trigger();
        m_window->close();
        QCOMPARE(m_messages, QStringList());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(confirmSetting(), QString()); // "Yes" alone changes no setting
    }

    void closingTheMainWindowClosesSessions()
    {
        QPointer<TTestChild> a = open(QStringLiteral("a"));
        m_window->close();
        // Checked right after close() with no wait, so the child is already gone when close
        // returns.
        QVERIFY(a.isNull());
        m_window.reset(); // children destroyed after the lists must not touch them
    }
};

QTEST_MAIN(TestOpenSessions)
#include "tst_openSessions.moc"
