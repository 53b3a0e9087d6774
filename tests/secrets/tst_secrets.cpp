// Stored passwords never leak while sessions start: not on any process's
// command line (checked every 10 ms while real PuTTY and xfreerdp sessions
// open against local servers), not in anything Korvane prints or logs; and the
// files that hold them are readable by their owner only.

#include "../e2e/SshFixture.h"
#include "../rdp/RdpFixture.h"

#include "dialogs/MessageBoxes.h"
#include "rdp/RdpCertificateDialog.h"
#include "rdp/RdpSessionWindow.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "ssh/SshSessionWindow.h"
#include "catalog/SessionRecord.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QDirIterator>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Given to the SessionStore that writes this test's session file.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");
// Receives every message Qt routes through collect while that handler is installed. It is global
// because a QtMessageHandler is a plain function pointer and cannot capture the test object.
QStringList s_messages;

// Only records the text, so nothing is printed while it is installed. The message type and context
// are ignored, so every category is checked alike.
void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_messages << message;
}

// Returns only the permission bits, masked with 0777 so file-type bits stay out of the comparison;
// e.g. an owner-only read/write file gives 0600. If stat fails, the zero-initialised struct gives
// 0, which fails any 0600 check.
unsigned modeOf(const QString& file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 0777u;
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT

private:
    // Both servers are started once in initTestCase and stopped in cleanupTestCase, so every test
    // function logs in to the same running pair.
    test::SshServer m_ssh{"korvane-e2e11"};
    test::RdpServer m_rdp;
    // Holds the passwords of both fixtures, filled in initTestCase. scan and the message check
    // each look for them as plain substrings.
    QStringList m_secrets;
    // Each entry is a whole command line that held a secret. A line holding both secrets is added
    // once per secret.
    QStringList m_leaks;

    // Runs on each tick of the 10 ms timer over every directory under /proc. Directories without a
    // readable cmdline, such as non-process entries or processes that already exited, fail to open
    // and are skipped.
    void scan()
    {
        QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            QFile cmdline(it.filePath() + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            // cmdline separates arguments with NUL bytes, so a secret passed as one argument
            // appears contiguously and contains() finds it. The NULs are turned into blanks only
            // for the failure text.
            const QByteArray line = cmdline.readAll();
            for (const QString& secret : std::as_const(m_secrets)) {
                if (line.contains(secret.toUtf8()))
                    m_leaks << QString::fromLocal8Bit(line).replace(QLatin1Char('\0'), QLatin1Char(' '));
            }
        }
    }

private Q_SLOTS:
    // A non-empty string from start() is the reason a server could not run, and the whole test
    // case is skipped with it.
    void initTestCase()
    {
        const QString ssh = m_ssh.start();
        if (!ssh.isEmpty())
            QSKIP(qPrintable(ssh));
        const QString rdp = m_rdp.start();
        if (!rdp.isEmpty())
            QSKIP(qPrintable(rdp));
        // Filled only after both servers started, since the passwords come from the fixtures.
        m_secrets << m_ssh.password() << m_rdp.password();
    }

    void cleanupTestCase()
    {
        m_ssh.stop();
        m_rdp.stop();
    }

    void noLeaksWhileSessionsStart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("secrets.dat"));
        {
            // Scoped so the store is destroyed before the main window opens the same file.
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            // One folder "f" holds SSH session "s" and RDP session "r", each storing its fixture's
            // real password, so both launchers have a real secret to handle.
            db.saveFolder(QStringLiteral("f"), QStringLiteral("{\"cid\":\"f\",\"cname\":\"F\",\"expand\":\"\"}"));
            db.saveSession(QStringLiteral("f"), QStringLiteral("s"),
                           catalog::writeJsonRecord({{QStringLiteral("svnm"), QStringLiteral("ssh")},
                                                     {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                                     {QStringLiteral("svport"), QString::number(m_ssh.port())},
                                                     {QStringLiteral("userid"), m_ssh.user()},
                                                     {QStringLiteral("password"), m_ssh.password()},
                                                     {QStringLiteral("stype"), QStringLiteral("ssh")},
                                                     {QStringLiteral("keytype"), QStringLiteral("password")}}));
            db.saveSession(QStringLiteral("f"), QStringLiteral("r"),
                           catalog::writeJsonRecord({{QStringLiteral("svnm"), QStringLiteral("rdp")},
                                                     {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                                     {QStringLiteral("svport"), QString::number(m_rdp.port())},
                                                     {QStringLiteral("userid"), m_rdp.user()},
                                                     {QStringLiteral("password"), m_rdp.password()},
                                                     {QStringLiteral("stype"), QStringLiteral("rdp")}}));
        }
        // Settings file of the "Default" profile, the name MainWindow is constructed with below.
        // Its "db" key points at the session file just written.
        const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/Quorlan/Korvane/Default.conf");
        QSettings(settings, QSettings::IniFormat).setValue(QStringLiteral("db"), file);

        s_messages.clear();
        // The previous handler is kept so it can be restored once the window has closed.
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        // Accepts the RDP server's certificate once without showing a dialog, so the session
        // proceeds with no user.
        rdp::setCertificateHandler([](const rdp::CertificateRequest&) { return rdp::CertificateAnswer::AcceptOnce; });
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, &TestSecrets::scan);
        // The timer fires only while the event loop spins, which happens inside
        // qWaitForWindowExposed and qWait.
        watch.start(10);
        {
            MainWindow window(QStringLiteral("Default"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (const char* name : {"ssh", "rdp"}) {
                // The names "ssh" and "rdp" are the svnm values saved above; the row must exist
                // before it is selected.
                const TreeRow found = node(window.sessionTreePanel()->view(), QString::fromLatin1(name));
                QVERIFY(found);
                found.select();
                window.findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
            }
            QCOMPARE(window.clientArea()->subWindowList().size(), 2);
            // Both log in (the RDP picture arrives; the SSH user's shell runs).
            QTest::qWait(4000);
            // The question before closing running sessions is answered as a user would.
            setMessageHandler([](const MessageRequest&) { return QMessageBox::Yes; });
            window.close();
            setMessageHandler({});
        }
        // Stopped before the checks so scan cannot add to m_leaks while it is read.
        watch.stop();
        rdp::setCertificateHandler({});
        qInstallMessageHandler(previous);

        // Any command line that held a secret is printed as the failure message.
        QVERIFY2(m_leaks.isEmpty(), qPrintable(m_leaks.join(QStringLiteral("\n"))));
        for (const QString& message : std::as_const(s_messages)) {
            for (const QString& secret : std::as_const(m_secrets))
                QVERIFY2(!message.contains(secret), qPrintable(message));
        }
        // Both the session file and the settings file must end with mode 0600, owner read/write
        // and nothing else.
        QCOMPARE(modeOf(file), 0600u);
        QCOMPARE(modeOf(settings), 0600u);
    }
};

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
