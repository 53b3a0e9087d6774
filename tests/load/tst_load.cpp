// Load: 30 embedded PuTTY sessions opened, one line broadcast to all, Close
// All; again and again (KORVANE_LOAD_ROUNDS, 10 by default). Afterwards no
// PuTTY process and no X window of ours is left over, every round ran the line
// in every session, and Korvane's memory has grown by less than 5 MB.

#include "../e2e/SshFixture.h"

#include "widgets/ImageButton.h"
#include "dialogs/MessageBoxes.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "ssh/SshSessionWindow.h"
#include "catalog/SessionRecord.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The value passed to the SessionStore that writes the load file.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");
// Per round: sessions opened, subwindows and logged-in shells expected, and lines the broadcast
// command must append.
constexpr int kSessions = 30;

// Reads VmRSS from /proc/self/status, in kB: for "VmRSS:    123456 kB" it skips the six-character
// prefix, trims, and takes the first field, 123456; -1 if no such line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // If the file cannot be opened, readAll yields nothing and the result is -1.
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Counts top-level X windows from xwininfo's children line: "42 children:" gives 42; -1 when no
// such line is found.
int rootWindows()
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    info.waitForFinished(10000);
    for (const QByteArray& line : info.readAllStandardOutput().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.endsWith("children:") || trimmed.endsWith("child:") || trimmed.endsWith("children."))
            return trimmed.split(' ').value(0).toInt();
    }
    return -1;
}

// A pid counts as alive while /proc/<pid>/stat opens and does not show state Z, so reaped and
// zombie processes both count as gone.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}

} // namespace

class TestLoad : public QObject {
    Q_OBJECT

private:
    // Local SSH server whose port, user, password and home feed the session record and the marker
    // file.
    test::SshServer m_server{"korvane-load"};

    // Logged-in shells of the server's user, which is how many sessions are actually connected.
    int shells() const { return test::loginShells(m_server.user()); }

private Q_SLOTS:
    void initTestCase()
    {
        // A non-empty result is the reason the server could not start, and the whole test is
        // skipped.
        const QString why = m_server.start();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("xwininfo is not installed");
    }

    void cleanupTestCase() { m_server.stop(); }

    void thirtySessionsAgainAndAgain()
    {
        bool ok = false;
        // A missing, non-numeric or non-positive KORVANE_LOAD_ROUNDS falls back to 10.
        int rounds = qEnvironmentVariableIntValue("KORVANE_LOAD_ROUNDS", &ok);
        if (!ok || rounds <= 0)
            rounds = 10;

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("load.dat"));
        {
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            // One folder with one password-login SSH session to the local server; each round opens
            // that session 30 times.
            db.saveFolder(QStringLiteral("f"), QStringLiteral("{\"cid\":\"f\",\"cname\":\"Load\",\"expand\":\"\"}"));
            db.saveSession(QStringLiteral("f"), QStringLiteral("s"),
                           catalog::writeJsonRecord({{QStringLiteral("svnm"), QStringLiteral("target")},
                                                     {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                                     {QStringLiteral("svport"), QString::number(m_server.port())},
                                                     {QStringLiteral("userid"), m_server.user()},
                                                     {QStringLiteral("password"), m_server.password()},
                                                     {QStringLiteral("stype"), QStringLiteral("ssh")},
                                                     {QStringLiteral("keytype"), QStringLiteral("password")}}));
        }
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);

        MainWindow window(QStringLiteral("Default"));
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The same "target" row is selected again before each open.
        const TreeRow found = node(window.sessionTreePanel()->view(), QStringLiteral("target"));
        QVERIFY(found);
        auto* all = window.findChild<QCheckBox*>(QStringLiteral("broadcastCheck"));
        auto* command = window.findChild<QLineEdit*>(QStringLiteral("typingInput"));
        auto* send = window.findChild<ImageButton*>(QStringLiteral("sendButton"));
        QVERIFY(all && command && send);

        int windowsBefore = 0; // after the first round: Korvane makes a few helper windows once
        // Baseline taken after round 0, so one-time allocations made then do not count as growth.
        qint64 memoryAfterFirst = 0;
        // PuTTY pids from every round, all checked for exit after the loop.
        QList<qint64> everyPid;
        QElapsedTimer total;
        total.start();
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < kSessions; ++i) {
                found.select();
                window.findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
            }
            const QList<QMdiSubWindow*> children = window.clientArea()->subWindowList();
            QCOMPARE(children.size(), kSessions);
            for (QMdiSubWindow* child : children)
                everyPid << qobject_cast<SshSessionWindow*>(child)->puttyPid();
            // Up to 60 s for all 30 sessions to log in.
            QTRY_COMPARE_WITH_TIMEOUT(shells(), kSessions, 60000);

            // One line to all of them.
            const QString marker = m_server.home() + QStringLiteral("/load-%1").arg(round);
            // The marker is removed so the line count covers this round only.
            QFile::remove(marker);
            // Clicks off if ticked, then on, so broadcast ends ticked by a real click whatever its
            // earlier state.
            if (all->isChecked())
                all->click();
            all->click();
            // Each session appends one line to the round's file, so 30 lines proves every session
            // ran it.
            command->setText(QStringLiteral("echo x >> ~/load-%1").arg(round));
            QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
            auto lines = [&] {
                QFile f(marker);
                return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
            };
            QTRY_COMPARE_WITH_TIMEOUT(lines(), kSessions, 20000);

            // The question before closing running sessions is answered as a user would.
            setMessageHandler([](const MessageRequest&) { return QMessageBox::Yes; });
            // The Yes handler covers only Close All; it is removed right after so no later box is
            // answered silently.
            window.findChild<QAction*>(QStringLiteral("closeAllSessionsAction"))->trigger();
            setMessageHandler({});
            QCOMPARE(window.clientArea()->subWindowList().size(), 0);
            // Subwindows close at once; their shells may take up to 20 s to end.
            QTRY_COMPARE_WITH_TIMEOUT(shells(), 0, 20000);
            if (round == 0) {
                QTest::qWait(200);
                memoryAfterFirst = residentKiB();
                windowsBefore = rootWindows();
            }
        }
        // Each pid gets up to 5 s to exit.
        for (qint64 pid : std::as_const(everyPid))
            QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 5000);
        // A positive count shows xwininfo answered after round 0, so the comparison below is
        // meaningful.
        QVERIFY(windowsBefore > 0);
        QTRY_COMPARE_WITH_TIMEOUT(rootWindows(), windowsBefore, 5000);
        QTest::qWait(200);
        // Growth in KiB; 5120 KiB is the 5 MB limit.
        const qint64 growth = residentKiB() - memoryAfterFirst;
        std::printf("load: %d rounds of %d sessions in %.1f s, 0 PuTTY left, %d top-level windows as after the first round, "
                    "memory grew %lld KiB after the first round (goal < 5120 KiB)\n",
                    rounds, kSessions, total.elapsed() / 1000.0, windowsBefore, growth);
        QVERIFY2(growth < 5120, qPrintable(QString::number(growth)));
    }
};

QTEST_MAIN(TestLoad)
#include "tst_load.moc"
