// The X11 window-system layer against a real X server (Xvfb).

#include "platform/WindowSystem.h"

#include <QDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace korvane::platform;

namespace {

QStringList g_messages;

// What Qt says of the errors the X server reports (off unless asked for).
void collectXcbErrors(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("XCB error")))
        g_messages << message;
}

// Runs xdotool (real requests from another program) and answers what it printed.
QByteArray xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0 ? tool.readAllStandardOutput() : QByteArray();
}

} // namespace

class TestWindowSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(WindowSystem::instance().isAvailable(), "needs an X display"); }

    void waitingLeavesOurOwnWindowsAlone()
    {
        // A window of ours made while a search for another program's window
        // runs (the event loop keeps running) must still get its events.
        WindowSystem& ws = WindowSystem::instance();
        QProcess quiet;
        quiet.start(QStringLiteral("sleep"), {QStringLiteral("5")});
        QVERIFY(quiet.waitForStarted());
        QDialog* made = nullptr;
        QTimer::singleShot(50, this, [&] {
            made = new QDialog;
            made->resize(300, 200);
            made->show();
        });
        QCOMPARE(ws.waitForProcessTopWindow(quiet.processId(), 600, QSize(100, 100)), WindowHandle(0));
        quiet.kill(); // the sleep we started
        quiet.waitForFinished();
        QVERIFY(made);
        QVERIFY(QTest::qWaitForWindowExposed(made));
        // Resized from outside: Qt hears of it only if its event mask is intact.
        ws.moveResize(made->winId(), QRect(made->x(), made->y(), 420, 260));
        QTRY_COMPARE(made->size(), QSize(420, 260));
        delete made;
    }

    // Qt's keys reach a window as the keys of a US keyboard: Shift in the
    // modifiers gives the shifted face, Control reaches the program.
    void postedKeysType_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("letter") << QString() << int(Qt::Key_A) << none << QStringLiteral("a") << 1;
        QTest::newRow("capital") << QString() << int(Qt::Key_A) << shift << QStringLiteral("A") << 1;
        QTest::newRow("digit") << QString() << int(Qt::Key_7) << none << QStringLiteral("7") << 1;
        QTest::newRow("shifted digit") << QString() << int(Qt::Key_1) << shift << QStringLiteral("!") << 1;
        QTest::newRow("space") << QString() << int(Qt::Key_Space) << none << QStringLiteral(" ") << 1;
        QTest::newRow("colon") << QString() << int(Qt::Key_Semicolon) << shift << QStringLiteral(":") << 1;
        QTest::newRow("underscore") << QString() << int(Qt::Key_Minus) << shift << QStringLiteral("_") << 1;
        QTest::newRow("tilde") << QString() << int(Qt::Key_QuoteLeft) << shift << QStringLiteral("~") << 1;
        QTest::newRow("backslash") << QString() << int(Qt::Key_Backslash) << none << QStringLiteral("\\") << 1;
        QTest::newRow("quote") << QString() << int(Qt::Key_Apostrophe) << shift << QStringLiteral("\"") << 1;
        QTest::newRow("backspace") << QStringLiteral("ab") << int(Qt::Key_Backspace) << none << QStringLiteral("a") << 1;
        QTest::newRow("left") << QStringLiteral("ab") << int(Qt::Key_Left) << none << QStringLiteral("ab") << 1;
        QTest::newRow("home") << QStringLiteral("ab") << int(Qt::Key_Home) << none << QStringLiteral("ab") << 0;
        QTest::newRow("control") << QStringLiteral("ab cd") << int(Qt::Key_Backspace) << int(Qt::ControlModifier)
                                 << QStringLiteral("ab ") << 3;
    }

    void postedKeysType()
    {
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        WindowSystem& ws = WindowSystem::instance();
        QLineEdit edit(before);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();
        ws.postKeyToWindow(edit.winId(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(edit.text(), after);
        QTRY_COMPARE(edit.cursorPosition(), cursor);
    }

    // A key without a face on the keyboard is not sent at all.
    void unknownKeyIsNotSent()
    {
        WindowSystem& ws = WindowSystem::instance();
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();
        ws.postKeyToWindow(edit.winId(), Qt::Key_Eacute, Qt::NoModifier);
        ws.postKeyToWindow(edit.winId(), Qt::Key_B, Qt::NoModifier);
        QTRY_COMPARE(edit.text(), QStringLiteral("b"));
    }

    // The same key to several windows at once: each gets it, and a window that
    // has gone meanwhile is passed over without a word from the X server.
    void keysToSeveralWindows()
    {
        WindowSystem& ws = WindowSystem::instance();
        QLineEdit first;
        QLineEdit second;
        for (QLineEdit* edit : {&first, &second}) {
            edit->show();
            QVERIFY(QTest::qWaitForWindowExposed(edit));
            edit->setFocus();
        }
        WindowHandle gone = 0;
        {
            QWidget closed;
            gone = closed.winId();
        }
        g_messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(collectXcbErrors);
        ws.sendKeyToWindows({first.winId(), gone, second.winId()}, Qt::Key_A, Qt::ShiftModifier);
        ws.sendKeyToWindows({gone, second.winId()}, Qt::Key_B, Qt::NoModifier);
        const bool typed =
            QTest::qWaitFor([&] { return first.text() == QLatin1String("A") && second.text() == QLatin1String("Ab"); });
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(typed, qPrintable(first.text() + QLatin1Char('|') + second.text()));
        QCOMPARE(g_messages, QStringList());
    }

    // Another program's window, watched: the focus moving into it and out of
    // it (whoever moves it), its leaving the screen and its end are reported.
    void watchedWindowIsFollowed()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
            QSKIP("needs xdotool and xmessage");
        WindowSystem& ws = WindowSystem::instance();
        QLineEdit ours;
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        QProcess other;
        other.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-geometry"), QStringLiteral("240x80+400+300"), QStringLiteral("watched")});
        QVERIFY(other.waitForStarted());
        const QList<QByteArray> found =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--class"), QStringLiteral("xmessage")})
                .trimmed()
                .split('\n');
        const WindowHandle window = found.constLast().toULongLong();
        QVERIFY(window);
        QSignalSpy moved(&ws, &WindowSystem::inputFocusChanged);
        QSignalSpy hidden(&ws, &WindowSystem::windowHidden);
        QSignalSpy destroyed(&ws, &WindowSystem::windowDestroyed);
        ws.watchWindow(window, true);

        const QString id = QString::number(window);
        xdotool({QStringLiteral("windowfocus"), id});
        QTRY_VERIFY(ws.watchedWindowHasFocus(window));
        QTRY_VERIFY(!moved.isEmpty());
        moved.clear();
        xdotool({QStringLiteral("windowfocus"), QString::number(ours.winId())});
        QTRY_VERIFY(!ws.watchedWindowHasFocus(window));
        QTRY_VERIFY(!moved.isEmpty());

        xdotool({QStringLiteral("windowunmap"), id});
        QTRY_COMPARE(hidden.size(), 1);
        QCOMPARE(hidden.constFirst().constFirst().value<WindowHandle>(), window);
        QCOMPARE(destroyed.size(), 0);
        other.kill(); // the xmessage we started
        other.waitForFinished();
        QTRY_COMPARE(destroyed.size(), 1);
        QCOMPARE(destroyed.constFirst().constFirst().value<WindowHandle>(), window);
    }

    void nothingFoundForAProcessWithoutWindows()
    {
        WindowSystem& ws = WindowSystem::instance();
        QProcess quiet;
        quiet.start(QStringLiteral("sleep"), {QStringLiteral("5")});
        QVERIFY(quiet.waitForStarted());
        QCOMPARE(ws.processTopWindow(quiet.processId()), WindowHandle(0));
        QCOMPARE(ws.findProcessWindowByClass(quiet.processId(), QStringLiteral("sleep")), WindowHandle(0));
        quiet.kill();
        quiet.waitForFinished();
    }
};

QTEST_MAIN(TestWindowSystem)
#include "tst_windowSystem.moc"
