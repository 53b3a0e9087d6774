// The X11 window-system layer against a real X server (Xvfb).

#include "platform/WindowSystem.h"

#include <QDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace korvane::platform;

class TestWindowSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(WindowSystem::Instance().IsAvailable(), "needs an X display"); }

    void waitingLeavesOurOwnWindowsAlone()
    {
        // A window of ours made while a search for another program's window
        // runs (the event loop keeps running) must still get its events.
        WindowSystem& ws = WindowSystem::Instance();
        QProcess quiet;
        quiet.start(QStringLiteral("sleep"), {QStringLiteral("5")});
        QVERIFY(quiet.waitForStarted());
        QDialog* made = nullptr;
        QTimer::singleShot(50, this, [&] {
            made = new QDialog;
            made->resize(300, 200);
            made->show();
        });
        QCOMPARE(ws.WaitForProcessTopWindow(quiet.processId(), 600, QSize(100, 100)), WindowHandle(0));
        quiet.kill(); // the sleep we started
        quiet.waitForFinished();
        QVERIFY(made);
        QVERIFY(QTest::qWaitForWindowExposed(made));
        // Resized from outside: Qt hears of it only if its event mask is intact.
        ws.MoveResize(made->winId(), QRect(made->x(), made->y(), 420, 260));
        QTRY_COMPARE(made->size(), QSize(420, 260));
        delete made;
    }

    void nothingFoundForAProcessWithoutWindows()
    {
        WindowSystem& ws = WindowSystem::Instance();
        QProcess quiet;
        quiet.start(QStringLiteral("sleep"), {QStringLiteral("5")});
        QVERIFY(quiet.waitForStarted());
        QCOMPARE(ws.GetProcessTopWindow(quiet.processId()), WindowHandle(0));
        QCOMPARE(ws.FindProcessWindowByClass(quiet.processId(), QStringLiteral("sleep")), WindowHandle(0));
        quiet.kill();
        quiet.waitForFinished();
    }
};

QTEST_MAIN(TestWindowSystem)
#include "tst_windowSystem.moc"
