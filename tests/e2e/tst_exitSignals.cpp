// How Korvane ends with real sessions open: PuTTY against a local sshd and
// xfreerdp against a local RDP server (or one that never answers), inside a
// Korvane process of its own.
// SIGTERM, SIGHUP and SIGINT end it as File → Exit does: placement saved,
// both sessions closed (PuTTY logged out, xfreerdp gone), exit status 0. When
// it is killed outright, PuTTY lives on as a window of the desktop, but
// xfreerdp, whose window was inside Korvane's, ends with it.

#include "SshFixture.h"
#include "tests/rdp/RdpFixture.h"

#include "catalog/SessionRecord.h"
#include "platform/WindowSystem.h"
#include "tests/e2e/E2eUtil.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace korvane;
using platform::WindowSystem;
using test::processAlive;

class TestExitSignals : public QObject {
    Q_OBJECT

private:
    test::SshServer m_ssh{"korvane-exit"};
    test::RdpServer m_rdp;
    test::SilentServer m_silent;
    std::unique_ptr<QTemporaryDir> m_dir;

    int shells() const { return test::loginShells(m_ssh.user()); }

    static QString setting(const QString& key)
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Quorlan/Korvane/Default.conf"),
                         QSettings::IniFormat)
            .value(key)
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip = m_ssh.start();
        if (skip.isEmpty())
            skip = m_rdp.start();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(WindowSystem::instance().isAvailable(), "needs an X display");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const auto rdp = [this](const QString& sid, const QString& name, int port) {
            return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                             {QStringLiteral("sid"), sid},
                                             {QStringLiteral("svnm"), name},
                                             {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                             {QStringLiteral("svport"), QString::number(port)},
                                             {QStringLiteral("userid"), m_rdp.user()},
                                             {QStringLiteral("password"), m_rdp.password()},
                                             {QStringLiteral("script"), QString()},
                                             {QStringLiteral("stype"), QStringLiteral("rdp")}});
        };
        test::SshServer::writeCatalogue(
            m_dir->filePath(QStringLiteral("e2e.dat")),
            {{QStringLiteral("s1"), m_ssh.record(QStringLiteral("s1"), QStringLiteral("shell"),
                                                 QStringLiteral("password"), m_ssh.password())},
             {QStringLiteral("s2"), rdp(QStringLiteral("s2"), QStringLiteral("desk"), m_rdp.port())},
             {QStringLiteral("s3"), rdp(QStringLiteral("s3"), QStringLiteral("silent"), m_silent.port())}});
        // Written only by the exit.
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/Quorlan/Korvane/Default.conf"),
                           QSettings::IniFormat);
        settings.remove(QStringLiteral("Position"));
        settings.remove(QStringLiteral("Window.Maxmized"));
        // "Close 2 open sessions?" stays on: a signal must end Korvane without it.
        settings.remove(QStringLiteral("confirm.close.sessions"));
    }

    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 0, 10000);
        m_dir.reset();
    }

    void cleanupTestCase()
    {
        m_rdp.stop();
        m_ssh.stop();
    }

    void endsWithItsSessions_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("connecting");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
        // xfreerdp still waiting for a server that never answers: nothing of
        // the dead Korvane would stop that wait but the parent-death signal.
        QTest::newRow("SIGKILL while connecting") << int(SIGKILL) << true;
        QTest::newRow("SIGTERM while connecting") << int(SIGTERM) << true;
    }

    void endsWithItsSessions()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, connecting);
        QProcess holder;
        holder.setProcessChannelMode(QProcess::SeparateChannels);
        // A signal ignored at start stays ignored (nohup); a runner in the
        // background of a shell may pass them on so.
        holder.setChildProcessModifier([] {
            std::signal(SIGHUP, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
        });
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/session_holder"),
                     connecting ? QStringList{QStringLiteral("shell"), QStringLiteral("silent"), QStringLiteral("connecting")}
                                : QStringList{QStringLiteral("shell"), QStringLiteral("desk")});
        QVERIFY(holder.waitForStarted(5000));
        QVERIFY2(QTest::qWaitFor([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 60000),
                 "the sessions did not come up");
        const QList<QByteArray> printed = holder.readLine().trimmed().split(' ');
        QVERIFY2(printed.size() == 3, qPrintable(QString::fromLocal8Bit(holder.readAllStandardError())));
        const qint64 putty = printed[0].toLongLong();
        const platform::WindowHandle puttyWindow = printed[1].toULongLong();
        const qint64 xfreerdp = printed[2].toLongLong();
        QVERIFY(putty > 0 && puttyWindow && xfreerdp > 0);
        // Whatever a failed check leaves running goes, by the ids printed.
        const auto leftovers = qScopeGuard([&] {
            for (qint64 pid : {xfreerdp, putty}) {
                if (processAlive(pid))
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
            if (holder.state() != QProcess::NotRunning) {
                holder.kill();
                holder.waitForFinished(5000);
            }
        });
        QVERIFY(processAlive(putty));
        QVERIFY(processAlive(xfreerdp));
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 1, 30000);
        WindowSystem& ws = WindowSystem::instance();

        ::kill(static_cast<pid_t>(holder.processId()), signalNumber);
        QVERIFY(holder.waitForFinished(20000));

        if (signalNumber == SIGKILL) {
            QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
            // xfreerdp has nothing left to draw into (or to connect for): it ends at once.
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(xfreerdp), 3000);
            // PuTTY lives on, its window a top-level of the desktop again,
            // still logged in; the user closes it as any window.
            QVERIFY(processAlive(putty));
            QTRY_COMPARE(ws.processTopWindow(putty), puttyWindow);
            QCOMPARE(shells(), 1);
            ws.postClose(puttyWindow);
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(putty), 5000);
            return;
        }
        const QString errors = QString::fromLocal8Bit(holder.readAllStandardError());
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QVERIFY2(holder.exitCode() == 0, qPrintable(errors));
        // As File → Exit: the placement is saved and both sessions are closed,
        // the PuTTY user logged out; nothing asked, nothing left running.
        QCOMPARE(setting(QStringLiteral("Window.Maxmized")), QStringLiteral("0"));
        QVERIFY(!setting(QStringLiteral("Position")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(putty), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(xfreerdp), 5000);
        QVERIFY(!ws.isWindow(puttyWindow));
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 0, 10000);
    }
};

QTEST_MAIN(TestExitSignals)
#include "tst_exitSignals.moc"
