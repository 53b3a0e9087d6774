// The typing input bar end to end: the real main window under Xvfb with real
// PuTTY sessions against a real sshd on 127.0.0.1, and what the bar sends is
// checked by what the remote bash 5.2 has run (with bracketed paste on and off).

#include "SshFixture.h"

#include "widgets/ImageButton.h"
#include "platform/WindowSystem.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "dialogs/MessageBoxes.h"
#include "ssh/SshSessionWindow.h"
#include "catalog/SessionRecord.h"
#include "tests/e2e/E2eUtil.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace korvane;
using namespace korvane::testing;
using platform::WindowSystem;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

using test::typeText; // straight into one PuTTY window, past the bar

} // namespace

class TestTypingInput : public QObject {
    Q_OBJECT

private:
    test::SshServer m_server{"korvane-e2e7"};
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;

    QLineEdit* command() const { return m_window->findChild<QLineEdit*>(QStringLiteral("typingInput")); }
    ImageButton* sendButton() const { return m_window->findChild<ImageButton*>(QStringLiteral("sendButton")); }
    QCheckBox* allBox() const { return m_window->findChild<QCheckBox*>(QStringLiteral("broadcastCheck")); }
    QCheckBox* realTime() const { return m_window->findChild<QCheckBox*>(QStringLiteral("realTimeCheck")); }
    QLabel* targets() const { return m_window->findChild<QLabel*>(QStringLiteral("targetsLabel")); }

    QString home(const QString& name) const { return m_server.home() + QLatin1Char('/') + name; }

    void writeHomeFile(const QString& name, const QByteArray& text)
    {
        QFile file(home(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QStringList lines(const QString& name) const
    {
        QFile file(home(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        result.sort();
        return result;
    }

    // One file per bash that has shown its prompt, holding its paste mode.
    QStringList readyShells() const
    {
        QStringList modes;
        for (const QFileInfo& ready : QDir(m_server.home()).entryInfoList({QStringLiteral("ready-*")}, QDir::Files)) {
            QFile file(ready.filePath());
            const QByteArray mode = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            if (!mode.isEmpty()) // not half written
                modes << QString::fromLatin1(mode);
        }
        return modes;
    }

    int shells() const { return test::loginShells(m_server.user()); }

    QList<SshSessionWindow*> sessions() const
    {
        QList<SshSessionWindow*> list;
        for (QMdiSubWindow* child : m_window->clientArea()->subWindowList(QMdiArea::CreationOrder))
            if (auto* putty = qobject_cast<SshSessionWindow*>(child))
                list << putty;
        return list;
    }

    // Opens count more sessions; each shell knows its window's number as $w.
    QList<SshSessionWindow*> openSessions(int count)
    {
        const int before = static_cast<int>(sessions().size());
        const int readyBefore = static_cast<int>(readyShells().size());
        QTreeView* tree = m_window->sessionTreePanel()->view();
        const TreeRow found = node(tree, QStringLiteral("lab-host"));
        if (!found)
            return {};
        for (int i = before; i < before + count; ++i) {
            found.select();
            m_window->findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
            if (!QTest::qWaitFor([&] { return readyShells().size() == readyBefore + i - before + 1; }, 15000))
                return {};
            typeText(sessions().constLast()->puttyWindow(), QStringLiteral("export w=%1\r").arg(i + 1));
        }
        return sessions();
    }

    static QStringList sortedList(QStringList list)
    {
        list.sort();
        return list;
    }

    static QStringList expected(const QString& prefix, const QList<int>& windows)
    {
        QStringList result;
        for (int w : windows)
            result << prefix + QString::number(w);
        result.sort();
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString skip = m_server.start();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(WindowSystem::instance().isAvailable(), "needs an X display");
        // Every prompt notes its shell and whether readline brackets pastes.
        writeHomeFile(QStringLiteral(".bash_profile"), ". ~/.bashrc\n");
        writeHomeFile(QStringLiteral(".bashrc"),
                      "PROMPT_COMMAND='if bind -v | grep -q \"bracketed-paste on\"; then echo on; else echo off; fi "
                      "> ~/.ready-$$ && mv -f ~/.ready-$$ ~/ready-$$'\n"); // never seen half written

        const QString file = m_dir.filePath(QStringLiteral("typing.dat"));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("lab"),
                      catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                {QStringLiteral("expand"), QStringLiteral("1")}}));
        db.saveSession(QStringLiteral("lab"), QStringLiteral("s1"),
                       catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                 {QStringLiteral("sid"), QStringLiteral("s1")},
                                                 {QStringLiteral("svnm"), QStringLiteral("lab-host")},
                                                 {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                                 {QStringLiteral("svport"), QString::number(m_server.port())},
                                                 {QStringLiteral("userid"), m_server.user()},
                                                 {QStringLiteral("password"), m_server.password()},
                                                 {QStringLiteral("script"), QString()},
                                                 {QStringLiteral("stype"), QStringLiteral("ssh")},
                                                 {QStringLiteral("keytype"), QStringLiteral("password")}}));
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
    }

    void init()
    {
        const QStringList ours = {QStringLiteral("ready-*"), QStringLiteral("sent"), QStringLiteral("sel"),
                                  QStringLiteral("rt"), QStringLiteral("read"), QStringLiteral("tab*"), QStringLiteral(".inputrc")};
        for (const QFileInfo& file : QDir(m_server.home()).entryInfoList(ours, QDir::Files | QDir::Hidden))
            QFile::remove(file.filePath());
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 0, 10000); // every PuTTY went with its window
    }

    void cleanupTestCase()
    {
        for (const char* name : {".bashrc", ".bash_profile", ".inputrc"})
            QFile::remove(home(QString::fromLatin1(name)));
        m_server.stop();
    }

    void sendRunsTheLineOnceInEverySession_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("bracketed");
        QTest::newRow("two sessions, bracketed paste") << 2 << true;
        QTest::newRow("two sessions, plain paste") << 2 << false;
        QTest::newRow("three sessions, bracketed paste") << 3 << true;
        QTest::newRow("three sessions, plain paste") << 3 << false;
    }

    void sendRunsTheLineOnceInEverySession()
    {
        QFETCH(int, count);
        QFETCH(bool, bracketed);
        writeHomeFile(QStringLiteral(".inputrc"), bracketed ? "set enable-bracketed-paste on\n"
                                                            : "set enable-bracketed-paste off\n");
        const QList<SshSessionWindow*> windows = openSessions(count);
        QCOMPARE(windows.size(), count);
        QCOMPARE(readyShells(), QStringList(count, bracketed ? QStringLiteral("on") : QStringLiteral("off")));

        QTest::mouseClick(allBox(), Qt::LeftButton);
        for (SshSessionWindow* window : windows)
            QVERIFY(window->typingInputBox()->isChecked());
        QTRY_COMPARE(targets()->text(), QStringLiteral("%1 sessions").arg(count));

        // The second line is sent while the first is still going out.
        command()->setText(QStringLiteral("echo first-$w >> ~/sent"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QCOMPARE(command()->text(), QString());
        command()->setText(QStringLiteral("echo second-$w >> ~/sent"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);

        QList<int> all;
        for (int w = 1; w <= count; ++w)
            all << w;
        const QStringList wanted = sortedList(expected(QStringLiteral("first-"), all) + expected(QStringLiteral("second-"), all));
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("sent")).size(), wanted.size(), 5000);
        QTest::qWait(500); // a line run twice would show by now
        QCOMPARE(lines(QStringLiteral("sent")), wanted);

        // The Return goes out exactly once: a stray one would answer the read at once.
        command()->setText(QStringLiteral("read -r v; echo got-$w-$v >> ~/read"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QTest::qWait(700); // every shell waits in read
        QCOMPARE(lines(QStringLiteral("read")), QStringList());
        command()->setText(QStringLiteral("answer"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("read")).size(), count, 5000);
        QCOMPARE(lines(QStringLiteral("read")), expected(QStringLiteral("got-"), all).replaceInStrings(QRegularExpression(QStringLiteral("$")), QStringLiteral("-answer")));
        // The line stays on both selections for the user.
        QClipboard* clipboard = QGuiApplication::clipboard();
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("answer"));
        QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("answer"));
    }

    void selectedWindowsOnly()
    {
        QList<QPointer<SshSessionWindow>> windows;
        for (SshSessionWindow* window : openSessions(3))
            windows << window;
        QCOMPARE(windows.size(), 3);
        QCOMPARE(targets()->text(), QStringLiteral("no session"));

        QTest::mouseClick(allBox(), Qt::LeftButton);
        windows[1]->typingInputBox()->setChecked(false);
        QTRY_COMPARE(targets()->text(), QStringLiteral("2 sessions"));

        // While every key goes out at once, the receiving windows are marked.
        realTime()->setChecked(true);
        QTRY_VERIFY(!windows[0]->typingInputBox()->styleSheet().isEmpty());
        QVERIFY(!windows[2]->typingInputBox()->styleSheet().isEmpty());
        QVERIFY(windows[1]->typingInputBox()->styleSheet().isEmpty());
        realTime()->setChecked(false);
        QTRY_VERIFY(windows[0]->typingInputBox()->styleSheet().isEmpty());

        // An empty line sends nothing and leaves the clipboard alone.
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("keep"), QClipboard::Clipboard);
        clipboard->setText(QStringLiteral("keep"), QClipboard::Selection);
        command()->clear();
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("keep"));
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("keep"));

        command()->setText(QStringLiteral("echo only-$w >> ~/sel"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("sel")), expected(QStringLiteral("only-"), {1, 3}), 5000);

        // A window that closes while the line goes out is skipped; the others still run it.
        windows[1]->typingInputBox()->setChecked(true);
        command()->setText(QStringLiteral("echo closing-$w >> ~/sel"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        setMessageHandler([](const MessageRequest&) { return QMessageBox::Yes; }); // "Close the session…?"
        auto resetHandler = qScopeGuard([] { setMessageHandler({}); });
        windows[0]->close();
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("sel")),
                                  sortedList(expected(QStringLiteral("only-"), {1, 3}) + expected(QStringLiteral("closing-"), {2, 3})),
                                  5000);
        QTRY_VERIFY(windows[0].isNull());
        QTRY_COMPARE(targets()->text(), QStringLiteral("2 sessions"));

        // A session opened later is not selected, whatever "Send All Open Sessions" shows.
        QVERIFY(allBox()->isChecked());
        QCOMPARE(openSessions(1).size(), 3);
        QVERIFY(!sessions().constLast()->typingInputBox()->isChecked());
        QTest::mouseClick(allBox(), Qt::LeftButton);
        for (SshSessionWindow* window : sessions())
            QVERIFY(!window->typingInputBox()->isChecked());
        QTRY_COMPARE(targets()->text(), QStringLiteral("no session"));
    }

    void realTimeTyping()
    {
        // Without Real Time the line takes characters, but not caret movement.
        command()->setFocus();
        QTest::keyClicks(command(), QStringLiteral("abc"));
        QTest::keyClick(command(), Qt::Key_Left);
        QTest::keyClick(command(), Qt::Key_Home);
        QTest::keyClicks(command(), QStringLiteral("d"));
        QCOMPARE(command()->text(), QStringLiteral("abcd"));
        // Enter sends the line, as the send button does (to no session here).
        QTest::keyClick(command(), Qt::Key_Return);
        QCOMPARE(command()->text(), QString());

        QCOMPARE(openSessions(2).size(), 2);
        QTest::mouseClick(allBox(), Qt::LeftButton);
        realTime()->setChecked(true);
        command()->setFocus();

        // Keys made up by a program carry no keycode: they go out as the keys that type them.
        QTest::keyClicks(command(), QStringLiteral("echo rt-$w >> ~/rt"));
        QCOMPARE(command()->text(), QStringLiteral("echo rt-$w >> ~/rt"));
        QTest::keyClick(command(), Qt::Key_Return);
        QCOMPARE(command()->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("rt")), expected(QStringLiteral("rt-"), {1, 2}), 5000);

        // Home moves the sessions' cursor, not the line's caret.
        QTest::keyClicks(command(), QStringLiteral("cho home-$w >> ~/rt"));
        QTest::keyClick(command(), Qt::Key_Home);
        QTest::keyClicks(command(), QStringLiteral("e"));
        QCOMPARE(command()->text(), QStringLiteral("cho home-$w >> ~/rte"));
        QTest::keyClick(command(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("rt")),
                                  sortedList(expected(QStringLiteral("home-"), {1, 2}) + expected(QStringLiteral("rt-"), {1, 2})), 5000);

        // Real keys from the X server go out with their own keycodes and modifiers.
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        auto xdotool = [](const QStringList& args) {
            QProcess tool;
            tool.start(QStringLiteral("xdotool"), args);
            return tool.waitForFinished(10000) && tool.exitCode() == 0;
        };
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const QPoint edit = command()->mapToGlobal(command()->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(edit.x()), QString::number(edit.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_COMPARE(QApplication::focusWidget(), command());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                         QStringLiteral("echo X-$w >> ~/rt")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("rt")).filter(QStringLiteral("X-")),
                                  expected(QStringLiteral("X-"), {1, 2}), 5000);
        QCOMPARE(command()->text(), QString());
    }

    void tabInRealTime()
    {
        const QList<SshSessionWindow*> windows = openSessions(1);
        QCOMPARE(windows.size(), 1);
        typeText(windows[0]->puttyWindow(), QStringLiteral("touch tabtarget-unique\r"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home(QStringLiteral("tabtarget-unique"))), 5000);
        windows[0]->typingInputBox()->setChecked(true);
        realTime()->setChecked(true);

        // Tab completes in the session and the focus stays in the line.
        command()->setFocus();
        QTest::keyClicks(command(), QStringLiteral("ls ~/tabtarget-u"));
        QTest::keyClick(command(), Qt::Key_Tab);
        QCOMPARE(m_window->focusWidget(), command());
        QTest::keyClicks(command(), QStringLiteral("> ~/tabresult"));
        QTest::keyClick(command(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("tabresult")), QStringList{home(QStringLiteral("tabtarget-unique"))},
                                  5000);

        // With no session selected, or without Real Time, Tab moves the focus as usual.
        windows[0]->typingInputBox()->setChecked(false);
        command()->setFocus();
        QTest::keyClick(command(), Qt::Key_Tab);
        QVERIFY(m_window->focusWidget() != command());
        windows[0]->typingInputBox()->setChecked(true);
        realTime()->setChecked(false);
        command()->setFocus();
        QTest::keyClick(command(), Qt::Key_Tab);
        QVERIFY(m_window->focusWidget() != command());
    }
};

QTEST_MAIN(TestTypingInput)
#include "tst_typingInput.moc"
