// Where typed keys land, under stress: two real PuTTY sessions against a real
// sshd on 127.0.0.1 inside the real main window, and a long run of randomly
// chosen acts of a user, given as real pointer and keyboard input through the
// X server (xdotool): a click into terminal A or B, choosing A or B by its tab
// or its entry in the open-sessions list, a click into the typing input line,
// opening and closing the About box. After each act a short word is typed; it
// must land exactly where the act says: in the session's shell (read back on
// the server) or in the input line.
//
// KORVANE_FOCUS_CYCLES sets the number of acts (default 200),
// KORVANE_FOCUS_SEED the random seed (printed, to repeat a run).

#include "SshFixture.h"

#include "platform/WindowSystem.h"
#include "app/MainWindow.h"
#include "app/SessionArea.h"
#include "app/SessionTreePanel.h"
#include "views/TabStrip.h"
#include "ssh/SshSessionWindow.h"
#include "tests/e2e/E2eUtil.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace korvane;
using namespace korvane::testing;
using platform::WindowSystem;

namespace {

enum class Act { TerminalA, TerminalB, TabA, TabB, ListA, ListB, InputLine, AboutBox, Count };
enum class Place { SessionA, SessionB, InputLine };

const char* actName(Act act)
{
    static const char* const names[] = {"click into A", "click into B", "tab A", "tab B",
                                        "list A", "list B", "input line", "About box"};
    return names[static_cast<int>(act)];
}

const char* placeName(Place place)
{
    static const char* const names[] = {"session A", "session B", "input line"};
    return names[static_cast<int>(place)];
}

// Real input through the X server, as a user gives it.
bool xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

bool clickAt(QPoint global)
{
    // Only places on the screen can be clicked; anything else is a fault of the test.
    if (!QGuiApplication::primaryScreen()->geometry().contains(global)) {
        qWarning() << "not on the screen:" << global;
        return false;
    }
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class TestKeyboardStress : public QObject {
    Q_OBJECT

private:
    test::SshServer m_server{"korvane-focus"};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    SshSessionWindow* m_a = nullptr;
    SshSessionWindow* m_b = nullptr;
    QLineEdit* m_line = nullptr;

    int shells() const { return test::loginShells(m_server.user()); }

    QString capture(Place place) const
    {
        return m_server.home() + (place == Place::SessionA ? QStringLiteral("/focus-a") : QStringLiteral("/focus-b"));
    }

    // What the session's shell has received so far, line by line.
    QStringList received(Place place) const
    {
        QFile file(capture(place));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    SshSessionWindow* openAndLogIn(const QString& name, int shellsBefore)
    {
        const TreeRow found = node(m_window->sessionTreePanel()->view(), name);
        if (!found)
            return nullptr;
        found.select();
        m_window->findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
        const auto windows = m_window->clientArea()->subWindowList(QMdiArea::CreationOrder);
        auto* session = windows.isEmpty() ? nullptr : qobject_cast<SshSessionWindow*>(windows.constLast());
        if (!session || !QTest::qWaitFor([&] { return shells() > shellsBefore && session->puttyWindow(); }, 30000))
            return nullptr;
        return session;
    }

    QPoint centreOf(QWidget* widget, QRect rect) const { return widget->mapToGlobal(rect.center()); }

    QPoint terminal(SshSessionWindow* session) const
    {
        auto* area = session->findChild<QWidget*>(QStringLiteral("puttyArea"));
        return centreOf(area, area->rect());
    }

    QPoint tab(SshSessionWindow* session) const
    {
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        return centreOf(strip, strip->tabRect(strip->indexOfWindow(session)));
    }

    QPoint listEntry(SshSessionWindow* session) const
    {
        auto* list = m_window->findChild<QTreeWidget*>(QStringLiteral("openSessionList"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) ==
                m_window->sessionArea()->tabStrip()->tabText(m_window->sessionArea()->tabStrip()->indexOfWindow(session)))
                return centreOf(list->viewport(), list->visualItemRect(list->topLevelItem(i)));
        }
        return {};
    }

    // Help → About with real clicks; the box is closed with a real Return,
    // which only works while the box has the keyboard. False when the box did
    // not come up or did not close.
    bool aboutBox()
    {
        QMenu* help = m_window->findChild<QMenu*>(QStringLiteral("helpMenu"));
        QMenuBar* bar = m_window->menuBar();
        const QRect item = bar->actionGeometry(help->menuAction());
        if (!clickAt(centreOf(bar, item)))
            return false;
        if (!QTest::qWaitFor([&] { return help->isVisible(); }, 5000))
            return false;
        QAction* about = m_window->findChild<QAction*>(QStringLiteral("aboutAction"));
        const QPoint entry = help->mapToGlobal(help->actionGeometry(about).center());
        // The box runs its own event loop until it closes: what happens while it
        // is open is driven from inside that loop.
        bool sawBox = false;
        bool boxHadKeyboard = false;
        QTimer watch;
        watch.setInterval(20);
        QElapsedTimer open;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            if (!sawBox) {
                sawBox = true;
                open.start();
            }
            WindowSystem& ws = WindowSystem::instance();
            if (!boxHadKeyboard && ws.hasInputFocus(box->winId()) && open.elapsed() > 150) {
                boxHadKeyboard = true;
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            } else if (open.elapsed() > 8000) {
                box->close(); // it never got the keyboard: the act failed
            }
        });
        watch.start();
        if (!clickAt(entry))
            return false;
        const bool closed = QTest::qWaitFor([&] { return sawBox && !QApplication::activeModalWidget(); }, 15000);
        return closed && boxHadKeyboard;
    }

    bool perform(Act act)
    {
        switch (act) {
        case Act::TerminalA:
            return clickAt(terminal(m_a));
        case Act::TerminalB:
            return clickAt(terminal(m_b));
        case Act::TabA:
            return clickAt(tab(m_a));
        case Act::TabB:
            return clickAt(tab(m_b));
        case Act::ListA:
            return clickAt(listEntry(m_a));
        case Act::ListB:
            return clickAt(listEntry(m_b));
        case Act::InputLine:
            return clickAt(centreOf(m_line, m_line->rect()));
        case Act::AboutBox:
            return aboutBox();
        case Act::Count:
            break;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        const QString skip = m_server.start();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(WindowSystem::instance().isAvailable(), "needs an X display");

        m_dir = std::make_unique<QTemporaryDir>();
        const QString password = QStringLiteral("password");
        test::SshServer::writeCatalogue(
            m_dir->filePath(QStringLiteral("stress.dat")),
            {{QStringLiteral("a"), m_server.record(QStringLiteral("a"), QStringLiteral("alpha"), password, m_server.password())},
             {QStringLiteral("b"), m_server.record(QStringLiteral("b"), QStringLiteral("beta"), password, m_server.password())}});
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->setGeometry(40, 40, 1400, 860); // all of it on the 1600 x 1000 screen
        m_window->show();
        m_window->findChild<QAction*>(QStringLiteral("showOpenSessionsAction"))->trigger();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_line = m_window->findChild<QLineEdit*>(QStringLiteral("typingInput"));
        QVERIFY(m_line);

        m_a = openAndLogIn(QStringLiteral("alpha"), 0);
        QVERIFY2(m_a, qPrintable(m_server.log()));
        m_b = openAndLogIn(QStringLiteral("beta"), 1);
        QVERIFY2(m_b, qPrintable(m_server.log()));
        // Side by side, so that either terminal can be clicked.
        const QRect area = m_window->clientArea()->viewport()->rect();
        m_a->setGeometry(0, 0, area.width() / 2, area.height());
        m_b->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());

        // Each shell writes what it is typed into a file of its own.
        for (Place place : {Place::SessionA, Place::SessionB}) {
            QFile::remove(capture(place));
            SshSessionWindow* session = place == Place::SessionA ? m_a : m_b;
            const QString name = place == Place::SessionA ? QStringLiteral("focus-a") : QStringLiteral("focus-b");
            test::typeText(session->puttyWindow(), QStringLiteral("exec cat >~/") + name + QStringLiteral("\r"));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(capture(place)), 10000);
        }
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_server.stop();
    }

    void keysLandWhereTheLastActSays()
    {
        const int cycles = qEnvironmentVariableIsSet("KORVANE_FOCUS_CYCLES")
                               ? qEnvironmentVariableIntValue("KORVANE_FOCUS_CYCLES")
                               : 200;
        const quint32 seed = qEnvironmentVariableIsSet("KORVANE_FOCUS_SEED")
                                 ? qgetenv("KORVANE_FOCUS_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
        qInfo("seed %u, %d acts", seed, cycles);
        QRandomGenerator random(seed);

        // The act that chose the keyboard's place; the About box gives it back.
        Place expected = Place::InputLine;
        QVERIFY(perform(Act::InputLine));
        QTest::qWait(150);
        QStringList failures;
        for (int i = 0; i < cycles; ++i) {
            const auto act = static_cast<Act>(random.bounded(static_cast<int>(Act::Count)));
            qDebug("act %d: %s", i, actName(act));
            const bool done = perform(act);
            switch (act) {
            case Act::TerminalA: case Act::TabA: case Act::ListA: expected = Place::SessionA; break;
            case Act::TerminalB: case Act::TabB: case Act::ListB: expected = Place::SessionB; break;
            case Act::InputLine: expected = Place::InputLine; break;
            case Act::AboutBox: case Act::Count: break;
            }
            // A user starts typing a moment after the click.
            QTest::qWait(150);
            const QString word = QStringLiteral("w%1x").arg(i);
            const QStringList beforeA = received(Place::SessionA);
            const QStringList beforeB = received(Place::SessionB);
            bool landed = done && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), word});
            if (landed && expected == Place::InputLine) {
                landed = QTest::qWaitFor([&] { return m_line->text() == word; }, 3000);
            } else if (landed) {
                landed = xdotool({QStringLiteral("key"), QStringLiteral("Return")}) &&
                         QTest::qWaitFor([&] { return received(expected).value(received(expected).size() - 1) == word; },
                                         5000);
                landed = landed && m_line->text().isEmpty();
            }
            // Nothing went to the other places either.
            QTest::qWait(20);
            const Place others[] = {Place::SessionA, Place::SessionB};
            for (Place other : others) {
                const QStringList before = other == Place::SessionA ? beforeA : beforeB;
                if (other != expected && received(other) != before)
                    landed = false;
            }
            if (expected != Place::InputLine && !m_line->text().isEmpty())
                landed = false;
            if (!landed) {
                failures << QStringLiteral("act %1 (%2): typed \"%3\" for %4; input line \"%5\", A %6, B %7")
                                .arg(i)
                                .arg(QString::fromLatin1(actName(act)), word, QString::fromLatin1(placeName(expected)),
                                     m_line->text(), received(Place::SessionA).join(QLatin1Char(',')).right(40),
                                     received(Place::SessionB).join(QLatin1Char(',')).right(40));
                // Flush what may sit half-typed in a shell, so the next act starts clean.
                test::typeText(m_a->puttyWindow(), QStringLiteral("\r"));
                test::typeText(m_b->puttyWindow(), QStringLiteral("\r"));
                QTest::qWait(300);
            }
            m_line->clear();
        }
        qInfo("%lld of %d acts put the keys where they belonged", cycles - failures.size(), cycles);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestKeyboardStress)
#include "tst_keyboardStress.moc"
