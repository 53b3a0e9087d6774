// The real echo worker: answers from loopback, a host that never answers and
// names that do not resolve. Packets go only to loopback and to two network
// namespaces this test makes and removes itself:
//   client  - where socket-mode pings run (datagram sockets opened for all
//             groups there) and where no name server can be reached;
//   silent  - 10.213.77.2 behind a veth pair, ignoring every echo request.

#include "monitor/Pinger.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>

using namespace korvane;

Q_DECLARE_METATYPE(korvane::PingMethod)

namespace {

const QString kSilentHost = QStringLiteral("10.213.77.2");

QString ipProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                   QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

bool ip(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ipProgram(), arguments);
    const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ok;
}

// Moves the calling thread into a namespace for as long as it lives. The
// worker thread of a pinger made meanwhile, and the ping program it starts,
// stay in that namespace.
class NetnsScope {
public:
    explicit NetnsScope(const QString& name)
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const QByteArray path = QFile::encodeName(QStringLiteral("/var/run/netns/") + name);
        const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    ~NetnsScope()
    {
        if (m_entered && ::setns(m_home, CLONE_NEWNET) != 0)
            qFatal("cannot leave the test namespace");
        if (m_home >= 0)
            ::close(m_home);
    }
    bool entered() const { return m_entered; }

private:
    int m_home = -1;
    bool m_entered = false;
};

enum Where { Host, Client };

} // namespace

class TestIcmpPinger : public QObject {
    Q_OBJECT

    QString m_client;
    QString m_silent;
    QString m_clientEnd;
    QString m_noNamespaces;  // why there are none, when there are none

    // Namespaces of earlier runs that died before removing theirs.
    void removeStaleNamespaces()
    {
        QString list;
        if (!ip({QStringLiteral("netns"), QStringLiteral("list")}, &list))
            return;
        for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            if (!name.startsWith(QLatin1String("kvping-")))
                continue;
            const qint64 pid = name.section(QLatin1Char('-'), 1, 1).toLongLong();
            if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
        }
    }

    QString makeNamespaces()
    {
        if (::geteuid() != 0)
            return QStringLiteral("network namespaces need root; this test runs as uid %1").arg(::geteuid());
        if (ipProgram().isEmpty())
            return QStringLiteral("the ip program (iproute2) is not installed");
        removeStaleNamespaces();
        const QString pid = QString::number(QCoreApplication::applicationPid());
        m_client = QStringLiteral("kvping-%1-client").arg(pid);
        m_silent = QStringLiteral("kvping-%1-silent").arg(pid);
        const QString clientEnd = m_clientEnd = QStringLiteral("kvc") + pid;
        const QString silentEnd = QStringLiteral("kvs") + pid;
        const QList<QStringList> steps{
            {QStringLiteral("netns"), QStringLiteral("add"), m_client},
            {QStringLiteral("netns"), QStringLiteral("add"), m_silent},
            {QStringLiteral("link"), QStringLiteral("add"), clientEnd, QStringLiteral("type"), QStringLiteral("veth"),
             QStringLiteral("peer"), QStringLiteral("name"), silentEnd},
            {QStringLiteral("link"), QStringLiteral("set"), clientEnd, QStringLiteral("netns"), m_client},
            {QStringLiteral("link"), QStringLiteral("set"), silentEnd, QStringLiteral("netns"), m_silent},
            {QStringLiteral("-n"), m_client, QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.213.77.1/30"),
             QStringLiteral("dev"), clientEnd},
            {QStringLiteral("-n"), m_silent, QStringLiteral("addr"), QStringLiteral("add"), kSilentHost + QStringLiteral("/30"),
             QStringLiteral("dev"), silentEnd},
            {QStringLiteral("-n"), m_client, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
            {QStringLiteral("-n"), m_client, QStringLiteral("link"), QStringLiteral("set"), clientEnd, QStringLiteral("up")},
            {QStringLiteral("-n"), m_silent, QStringLiteral("link"), QStringLiteral("set"), silentEnd, QStringLiteral("up")},
            {QStringLiteral("netns"), QStringLiteral("exec"), m_client, QStringLiteral("sysctl"), QStringLiteral("-qw"),
             QStringLiteral("net.ipv4.ping_group_range=0 2147483647")},
            {QStringLiteral("netns"), QStringLiteral("exec"), m_silent, QStringLiteral("sysctl"), QStringLiteral("-qw"),
             QStringLiteral("net.ipv4.icmp_echo_ignore_all=1")},
        };
        for (const QStringList& step : steps) {
            QString output;
            if (!ip(step, &output))
                return QStringLiteral("cannot make the test namespaces (ip %1: %2)").arg(step.join(QLatin1Char(' ')), output);
        }
        // Nothing but loopback and the silent host can be reached from the
        // client namespace: no name server, no default route.
        QString route;
        if (ip({QStringLiteral("-n"), m_client, QStringLiteral("route"), QStringLiteral("get"), QStringLiteral("10.255.255.53")}, &route))
            return QStringLiteral("the client namespace has a route out: ") + route;
        return {};
    }

    void removeNamespaces()
    {
        // Left in this namespace only when moving it failed; the veth pair goes with either end.
        if (!m_clientEnd.isEmpty())
            ip({QStringLiteral("link"), QStringLiteral("delete"), m_clientEnd});
        for (const QString& name : {m_client, m_silent}) {
            if (!name.isEmpty())
                ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
        }
    }

    // Runs one request where asked and returns the result; how long it took in *elapsed.
    PingResult ping(PingMethod method, Where where, const QString& host, qint64* elapsed = nullptr,
                     int* eventLoopTurns = nullptr)
    {
        std::unique_ptr<NetnsScope> scope;
        if (where == Client)
            scope = std::make_unique<NetnsScope>(m_client);
        IcmpPinger pinger(method);
        scope.reset();  // the worker stays in the namespace; this thread goes home
        QSignalSpy finished(&pinger, &Pinger::finished);
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start();
        PingRequest request;
        request.serial = 7;
        request.pingId = 3;
        request.key = QStringLiteral("key");
        request.hostName = host;
        QElapsedTimer clock;
        clock.start();
        pinger.ping(request);
        finished.wait(8000);
        if (elapsed)
            *elapsed = clock.elapsed();
        if (eventLoopTurns)
            *eventLoopTurns = turns;
        if (finished.count() != 1)
            return {0, -1, {}, -1};
        return finished.at(0).at(0).value<PingResult>();
    }

    // Why a case cannot run here, or empty.
    QString namespaceMissing(Where where)
    {
        if (where != Client)
            return {};
        if (!m_noNamespaces.isEmpty())
            return QStringLiteral("skipped, no network namespaces here: ") + m_noNamespaces;
        if (!NetnsScope(m_client).entered())
            return QStringLiteral("skipped, this system does not let a thread enter a network namespace (setns)");
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!IcmpPinger::pingProgram().isEmpty(), "the system's ping program (iputils-ping) is not installed");
        m_noNamespaces = makeNamespaces();
        if (!m_noNamespaces.isEmpty()) {
            removeNamespaces();
            m_client.clear();
            m_silent.clear();
            qWarning("%s", qPrintable(m_noNamespaces));
        }
        qInfo("datagram sockets here: IPv4 %s, IPv6 %s",
              IcmpPinger::datagramSocketsAllowed(AF_INET) ? "open" : "closed",
              IcmpPinger::datagramSocketsAllowed(AF_INET6) ? "open" : "closed");
    }

    void cleanupTestCase() { removeNamespaces(); }

    void echo_data()
    {
        QTest::addColumn<PingMethod>("method");
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("replies");
        const auto program = PingMethod::Program;
        const auto socket = PingMethod::Socket;
        const auto automatic = PingMethod::Auto;
        QTest::newRow("program 127.0.0.1") << program << int(Host) << "127.0.0.1" << 1;
        QTest::newRow("program 127.1.2.3") << program << int(Host) << "127.1.2.3" << 1;
        QTest::newRow("program ::1") << program << int(Host) << "::1" << 1;
        QTest::newRow("program [::1]") << program << int(Host) << "[::1]" << 1;
        QTest::newRow("auto 127.0.0.1") << automatic << int(Host) << "127.0.0.1" << 1;
        QTest::newRow("auto ::1") << automatic << int(Host) << "::1" << 1;
        QTest::newRow("socket 127.0.0.1") << socket << int(Client) << "127.0.0.1" << 1;
        QTest::newRow("socket ::1") << socket << int(Client) << "::1" << 1;
        QTest::newRow("auto in open namespace ::1") << automatic << int(Client) << "::1" << 1;
        // An option of the ping program ("-V" prints its version and exits 0)
        // must never pass for an answering host.
        QTest::newRow("program -V") << program << int(Host) << "-V" << 0;
        QTest::newRow("program --help") << program << int(Host) << "--help" << 0;
        QTest::newRow("empty address") << automatic << int(Host) << "" << 0;
    }
    void echo()
    {
        QFETCH(PingMethod, method);
        QFETCH(int, where);
        QFETCH(QString, host);
        QFETCH(int, replies);
        if (const QString why = namespaceMissing(Where(where)); !why.isEmpty())
            QSKIP(qPrintable(why));
        const PingResult result = ping(method, Where(where), host);
        QCOMPARE(result.replyTotal, replies);
        QCOMPARE(result.serial, quint64(7));
        QCOMPARE(result.pingId, 3);
        QCOMPARE(result.key, QStringLiteral("key"));
    }

    // A host that never answers costs the whole timeout, off this thread.
    void silentHost_data()
    {
        QTest::addColumn<PingMethod>("method");
        QTest::newRow("program") << PingMethod::Program;
        QTest::newRow("socket") << PingMethod::Socket;
    }
    void silentHost()
    {
        QFETCH(PingMethod, method);
        if (const QString why = namespaceMissing(Client); !why.isEmpty())
            QSKIP(qPrintable(why));
        qint64 elapsed = 0;
        int turns = 0;
        const PingResult result = ping(method, Client, kSilentHost, &elapsed, &turns);
        QCOMPARE(result.replyTotal, 0);
        // Less would mean the request never went out, more that the timeout is not kept.
        QVERIFY2(elapsed >= 900 && elapsed < 2500, qPrintable(QString::number(elapsed)));
        QVERIFY2(turns >= 40, qPrintable(QStringLiteral("event loop turned %1 times in %2 ms").arg(turns).arg(elapsed)));
    }

    // Names that do not resolve end fast with no answer. Under .invalid no
    // name server is asked at all; the other name is looked up for real, from
    // the client namespace, where no name server can be reached.
    void unresolvableName_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("host");
        QTest::newRow(".invalid") << int(Host) << "kvping-no-such-host.invalid";
        QTest::newRow(".invalid with a dot") << int(Host) << "NO-SUCH.Invalid.";
        QTest::newRow("lookup fails") << int(Client) << "kvping-no-such-host.test";
    }
    void unresolvableName()
    {
        QFETCH(int, where);
        QFETCH(QString, host);
        if (const QString why = namespaceMissing(Where(where)); !why.isEmpty())
            QSKIP(qPrintable(why));
        for (const PingMethod method : {PingMethod::Program, PingMethod::Socket}) {
            qint64 elapsed = 0;
            const PingResult result = ping(method, Where(where), host, &elapsed);
            QCOMPARE(result.replyTotal, 0);
            QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        }
    }

    // The program may end while a request is out: the pinger must neither
    // hold it up for the timeout nor crash on the way.
    void destroyedWhileOut_data() { silentHost_data(); }
    void destroyedWhileOut()
    {
        QFETCH(PingMethod, method);
        if (const QString why = namespaceMissing(Client); !why.isEmpty())
            QSKIP(qPrintable(why));
        std::unique_ptr<IcmpPinger> pinger;
        {
            NetnsScope scope(m_client);
            pinger = std::make_unique<IcmpPinger>(method);
        }
        PingRequest request;
        request.hostName = kSilentHost;
        pinger->ping(request);
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        pinger.reset();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100);  // a result that still arrived would have nowhere to go
    }
};

QTEST_GUILESS_MAIN(TestIcmpPinger)
#include "tst_icmpPinger.moc"
