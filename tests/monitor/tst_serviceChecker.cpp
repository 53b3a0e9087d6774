// The TCP service check for real: open, refused, dropped and unroutable ports,
// names that do not resolve, addresses refused before any look-up; then the
// whole monitor (pacing, pings, port checks) against hosts that answer in
// different ways, and its limits as seen on the wire.
//
// The whole test runs inside a client namespace it makes itself: its only
// ways out are its own loopback and a veth pair to a server namespace, also
// its own, so no packet can reach any other address (there is no default
// route and no name server). The server namespace holds:
//   10.213.79.2  answers ping; a listening port; nftables drops TCP to port
//                2222 and to ports 3000-3099 (timed out)
//   10.213.79.3  drops everything: nothing answers

#include "monitor/PingScheduler.h"
#include "monitor/Pinger.h"
#include "monitor/ServiceChecker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace korvane;

namespace {

// Builds a client and a server network namespace joined by a veth pair, then moves the test's main
// thread into the client with setns, so every socket and thread made afterwards lives there;
// inServer switches into the server only briefly, to open a listener and the packet capture.
// initTestCase must run first: it makes the namespaces and the loopback and server ports that the
// data rows name through negative placeholders. Single checks go through checkOnce and a
// QSignalSpy, while the monitor tests drive PingScheduler over the Tree adapter from a QTimer, and
// pacingOnTheWire judges the limits from the SYNs that SynCapture's thread records.
// cleanupTestCase returns to the starting namespace before deleting both namespaces.
const QString kServer = QStringLiteral("10.213.79.2");
const QString kSilent = QStringLiteral("10.213.79.3");
constexpr quint16 kDroppedPort = 2222;
// No nftables rule drops this port, and the rows expect the server's kernel to refuse it.
constexpr quint16 kRefusedPort = 2223;
// pacingOnTheWire uses ports kFirstPacedPort to kFirstPacedPort + 29, all inside the dropped
// range.
constexpr quint16 kFirstPacedPort = 3000; // 3000-3099 are dropped as well

// Searches only these four system directories, not PATH; an empty result means the program is
// missing, which makeNamespaces turns into a skip reason.
QString program(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Runs a program to completion with stdout and stderr merged, and is true only for a normal exit
// with code 0 within 10 s. Any input goes to stdin, which is then closed, so a reader such as nft
// -f - sees the end of its input.
bool run(const QString& name, const QStringList& arguments, QString* output = nullptr, const QByteArray& input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program(name), arguments);
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    const bool ok =
        process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The output is filled even on failure, so error messages can carry the program's own text.
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ok;
}

// Moves only the calling thread into the namespace that ip netns add bind-mounted under
// /var/run/netns; threads started later inherit it. The descriptor is closed either way, because
// setns does not need it kept open.
bool enterNamespace(const QString& name)
{
    const QByteArray path = QFile::encodeName(QStringLiteral("/var/run/netns/") + name);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// A TCP socket listening on address:port (0: any free port); its port in *port.
int listenOn(const QString& address, quint16* port)
{
    const bool v6 = address.contains(QLatin1Char(':'));
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address.toLatin1().constData(), &in6->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        ::inet_pton(AF_INET, address.toLatin1().constData(), &in4->sin_addr);
        length = sizeof(sockaddr_in);
    }
    auto* raw = reinterpret_cast<sockaddr*>(&storage);
    // getsockname writes the bound address back into storage, so a requested port 0 returns as the
    // port the kernel picked.
    if (fd < 0 || ::bind(fd, raw, length) != 0 || ::listen(fd, 64) != 0 || ::getsockname(fd, raw, &length) != 0)
        return -1;
    *port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

// A free loopback port nothing listens on: bound, so nobody else takes it, never listening.
int reserveClosedPort(quint16* port)
{
    // Binding to loopback port 0 lets the kernel choose a free port. The socket never listens, so
    // connects to that port are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return fd;
}

// Every TCP SYN (without ACK) that reaches the server namespace, with the
// kernel's time of arrival.
class SynCapture {
public:
    // ns stays 0 when no kernel timestamp came with the packet.
    struct Syn {
        qint64 ns = 0;
        quint32 destination = 0; // host order
        quint16 sourcePort = 0;
        quint16 destinationPort = 0;
    };

    // Opens the capture in the namespace the calling thread is in.
    bool open(const QString& interface)
    {
        // A SOCK_DGRAM packet socket strips the link-layer header, so each read starts at the IP
        // header, and ETH_P_IP limits it to IPv4 frames.
        m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (m_fd < 0)
            return false;
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
        sockaddr_ll link{};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(ETH_P_IP);
        // if_nametoindex returns 0 for an unknown name, which fails the check below before bind is
        // tried.
        link.sll_ifindex = int(::if_nametoindex(interface.toLatin1().constData()));
        // A socket stays in the namespace it was made in, so capture goes on after the calling
        // thread returns to the client namespace.
        return link.sll_ifindex > 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&link), sizeof(link)) == 0;
    }
    void start()
    {
        // Only valid after a successful open. The flag is cleared before the thread starts so the
        // loop does not exit at once.
        m_stop = false;
        m_thread = std::thread([this] { loop(); });
    }
    // Joins the thread before taking the SYNs, so no push_back can race the move. A second call,
    // such as the destructor's, finds nothing joinable and does not block.
    std::vector<Syn> stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_syns);
    }
    ~SynCapture()
    {
        stop();
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    // Runs on the capture thread until stop. A packet is kept only if it is an IPv4 TCP SYN
    // without ACK, and it is stored with its kernel receive time and its addresses.
    void loop()
    {
        while (!m_stop) {
            pollfd waiting{m_fd, POLLIN, 0};
            // The 50 ms poll timeout lets the loop notice m_stop within about 50 ms even when no
            // packets arrive.
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            unsigned char packet[256];
            char control[256];
            iovec vector{packet, sizeof(packet)};
            msghdr message{};
            message.msg_iov = &vector;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            const ssize_t size = ::recvmsg(m_fd, &message, 0);
            // 40 bytes is the smallest IPv4 header plus the smallest TCP header; the first nibble
            // must be version 4 and byte 9 the protocol.
            if (size < 40 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_TCP)
                continue;
            // The header length field counts 32-bit words: 5 gives 20 bytes, an IPv4 header
            // without options.
            const int ipLength = (packet[0] & 0x0f) * 4;
            // The first 14 bytes of the TCP header are enough to reach the flags byte at offset
            // 13.
            if (size < ipLength + 14)
                continue;
            const unsigned char* tcp = packet + ipLength;
            const unsigned char flags = tcp[13];
            if (!(flags & 0x02) || (flags & 0x10))
                continue; // a SYN opening a connection only
            Syn syn;
            // If the control data holds no timestamp, ns stays 0.
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec at{};
                    std::memcpy(&at, CMSG_DATA(c), sizeof(at));
                    syn.ns = qint64(at.tv_sec) * 1000000000 + at.tv_nsec;
                }
            }
            // Bytes 16 to 19 of the IPv4 header hold the destination in network order; shifting
            // them together gives host order.
            syn.destination =
                quint32(packet[16]) << 24 | quint32(packet[17]) << 16 | quint32(packet[18]) << 8 | packet[19];
            syn.sourcePort = quint16(tcp[0] << 8 | tcp[1]);
            syn.destinationPort = quint16(tcp[2] << 8 | tcp[3]);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_syns.push_back(syn);
        }
    }

    int m_fd = -1;
    // It starts true, so stop() without start() finds no thread and returns at once.
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Syn> m_syns;
};

// The session tree as the monitor sees it: one folder, then the sessions.
struct Session {
    QString key;
    QString host;
    quint16 port = 0;
    // Each session starts at image 3; the monitor tests wait for it to change to the value they
    // expect.
    int image = 3;
    QString reachText;
};

// Position 0 is the folder and has no key, host or port. Position p > 0 maps to sessions[p - 1],
// so nodeCount is the session count plus one.
class Tree : public PingTree {
public:
    std::vector<Session> sessions;
    int nodeCount() const override { return int(sessions.size()) + 1; }
    bool isSessionAt(int position) const override { return position > 0; }
    QString keyAt(int position) const override { return position ? at(position).key : QString(); }
    QString hostNameAt(int position) const override { return position ? at(position).host : QString(); }
    quint16 portAt(int position) const override { return position ? at(position).port : quint16(0); }
    bool isRdpAt(int) const override { return false; }
    // Writes straight into sessions, so the tests can read image and reachText while the scheduler
    // runs.
    void setImageIndex(int position, int index) override { sessions.at(size_t(position - 1)).image = index; }
    void setReachText(int position, const QString& text) override
    {
        sessions.at(size_t(position - 1)).reachText = text;
    }
    // There is no selection to follow, so the scheduler's call is ignored.
    void setCurrentItem(int) override {}

private:
    const Session& at(int position) const { return sessions.at(size_t(position - 1)); }
};

} // namespace

// The fields hold the namespace and interface names, the starting namespace's descriptor, and the
// sockets whose ports the rows use; -1 means the socket was not made.
class TestServiceChecker : public QObject {
    Q_OBJECT

    QString m_client;
    QString m_server;
    QString m_clientEnd;
    QString m_serverEnd;
    QString m_noNamespaces; // why there are none, when there are none
    int m_home = -1;        // the network namespace this test started in
    // These sockets stay open for the whole test case so their ports keep their state;
    // cleanupTestCase closes them.
    int m_loopbackOpen = -1;
    int m_loopbackOpen6 = -1;
    int m_loopbackClosed = -1;
    int m_serverOpen = -1;
    quint16 m_loopbackOpenPort = 0;
    quint16 m_loopbackOpen6Port = 0;
    quint16 m_loopbackClosedPort = 0;
    quint16 m_serverOpenPort = 0;

    // Deletes kvsvc- namespaces whose process is gone. The PID is the second dash-separated field,
    // e.g. 4711 in kvsvc-4711-client, and kill with signal 0 failing with ESRCH means no such
    // process exists. Namespaces of live processes, or with a PID that does not parse, are kept.
    void removeStaleNamespaces()
    {
        QString list;
        if (!run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &list))
            return;
        for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Only the first space-separated word of each listed line is taken as the name.
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            if (!name.startsWith(QLatin1String("kvsvc-")))
                continue;
            const qint64 pid = name.section(QLatin1Char('-'), 1, 1).toLongLong();
            if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), name});
        }
    }

    // Returns an empty string on success, otherwise a reason that initTestCase turns into a skip.
    // The steps run in order and stop at the first failure; removeNamespaces later clears whatever
    // was made.
    QString makeNamespaces()
    {
        if (::geteuid() != 0)
            return QStringLiteral("network namespaces need root; this test runs as uid %1").arg(::geteuid());
        if (program(QStringLiteral("ip")).isEmpty())
            return QStringLiteral("the ip program (iproute2) is not installed");
        if (program(QStringLiteral("nft")).isEmpty())
            return QStringLiteral("the nft program (nftables) is not installed");
        removeStaleNamespaces();
        // The PID in every name keeps parallel runs apart and lets removeStaleNamespaces find
        // leftovers. The veth names stay short because interface names are limited to 15
        // characters.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        m_client = QStringLiteral("kvsvc-%1-client").arg(pid);
        m_server = QStringLiteral("kvsvc-%1-server").arg(pid);
        m_clientEnd = QStringLiteral("kvtc") + pid;
        m_serverEnd = QStringLiteral("kvts") + pid;
        // Puts ip's -n option in front so that step runs inside the given namespace.
        const auto in = [](const QString& ns, QStringList arguments) {
            return QStringList{QStringLiteral("-n"), ns} + arguments;
        };
        // Both veth ends are made in the current namespace and then moved, so the address and
        // link-up steps must follow the moves. The sysctl step lets ICMP datagram sockets be
        // opened by any group ID in the client namespace.
        const QList<QStringList> steps{
            {QStringLiteral("netns"), QStringLiteral("add"), m_client},
            {QStringLiteral("netns"), QStringLiteral("add"), m_server},
            {QStringLiteral("link"), QStringLiteral("add"), m_clientEnd, QStringLiteral("type"), QStringLiteral("veth"),
             QStringLiteral("peer"), QStringLiteral("name"), m_serverEnd},
            {QStringLiteral("link"), QStringLiteral("set"), m_clientEnd, QStringLiteral("netns"), m_client},
            {QStringLiteral("link"), QStringLiteral("set"), m_serverEnd, QStringLiteral("netns"), m_server},
            in(m_client, {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.213.79.1/24"),
                          QStringLiteral("dev"), m_clientEnd}),
            in(m_server, {QStringLiteral("addr"), QStringLiteral("add"), kServer + QStringLiteral("/24"),
                          QStringLiteral("dev"), m_serverEnd}),
            in(m_server, {QStringLiteral("addr"), QStringLiteral("add"), kSilent + QStringLiteral("/24"),
                          QStringLiteral("dev"), m_serverEnd}),
            in(m_client, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}),
            in(m_server, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}),
            in(m_client, {QStringLiteral("link"), QStringLiteral("set"), m_clientEnd, QStringLiteral("up")}),
            in(m_server, {QStringLiteral("link"), QStringLiteral("set"), m_serverEnd, QStringLiteral("up")}),
            {QStringLiteral("netns"), QStringLiteral("exec"), m_client, QStringLiteral("sysctl"), QStringLiteral("-qw"),
             QStringLiteral("net.ipv4.ping_group_range=0 2147483647")},
        };
        for (const QStringList& step : steps) {
            QString output;
            if (!run(QStringLiteral("ip"), step, &output))
                return QStringLiteral("cannot make the test namespaces (ip %1: %2)")
                    .arg(step.join(QLatin1Char(' ')), output);
        }
        // An inet table matches both IPv4 and IPv6 on the input hook, so the drops apply only to
        // packets arriving in the server namespace; everything else is accepted.
        const QByteArray rules = "table inet korvane_test {\n"
                                 "  chain input {\n"
                                 "    type filter hook input priority 0; policy accept;\n"
                                 "    ip daddr " +
                                 kSilent.toLatin1() +
                                 " drop\n"
                                 "    tcp dport { 2222, 3000-3099 } drop\n"
                                 "  }\n"
                                 "}\n";
        QString output;
        // nft runs inside the server namespace through ip netns exec, and -f - makes it read the
        // rules from the input passed to run.
        if (!run(QStringLiteral("ip"),
                 {QStringLiteral("netns"), QStringLiteral("exec"), m_server, program(QStringLiteral("nft")),
                  QStringLiteral("-f"), QStringLiteral("-")},
                 &output, rules))
            return QStringLiteral("cannot set the drop rules in the server namespace: ") + output;
        // Nothing but loopback and the server namespace can be reached from the client.
        QString route;
        // ip route get fails when no route matches, which is the wanted result; a success means an
        // outside address is reachable, and the test will not run.
        if (run(QStringLiteral("ip"),
                {QStringLiteral("-n"), m_client, QStringLiteral("route"), QStringLiteral("get"),
                 QStringLiteral("10.255.255.53")},
                &route))
            return QStringLiteral("the client namespace has a route out: ") + route;
        return {};
    }

    // Each step is tried whether or not the earlier ones worked. Names left empty because
    // makeNamespaces stopped early are skipped.
    void removeNamespaces()
    {
        if (!m_clientEnd.isEmpty())
            run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("delete"), m_clientEnd});
        for (const QString& name : {m_client, m_server}) {
            if (!name.isEmpty())
                run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), name});
        }
    }

    // Runs the calling thread in the server namespace while f runs.
    template <typename F> bool inServer(F f)
    {
        // If entering the server fails, f does not run. The result is whether the thread got back
        // to the client, where every later socket must be made.
        if (!enterNamespace(m_server))
            return false;
        f();
        return enterNamespace(m_client);
    }

    // Runs one check on a fresh checker and waits up to 8 s for finished; elapsed covers both the
    // call and the wait. Anything but exactly one signal yields a result built here with
    // ProbeError::Failed, so the row's comparisons fail instead of reading an argument that is not
    // there.
    ServiceCheckResult checkOnce(const QString& host, quint16 port, qint64* elapsed)
    {
        TcpServiceChecker checker;
        QSignalSpy finished(&checker, &ServiceChecker::finished);
        ServiceCheckRequest request;
        // check compares the serial and key in the result against these values, so the checker
        // must echo them back.
        request.serial = 41;
        request.key = QStringLiteral("key");
        request.hostName = host;
        request.port = port;
        QElapsedTimer clock;
        clock.start();
        checker.check(request);
        finished.wait(8000);
        *elapsed = clock.elapsed();
        if (finished.count() != 1)
            return {0, {}, false, -1, ProbeError::Failed};
        // The first argument of the single finished signal is the ServiceCheckResult.
        return finished.at(0).at(0).value<ServiceCheckResult>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_noNamespaces = makeNamespaces();
        if (!m_noNamespaces.isEmpty()) {
            removeNamespaces();
            QSKIP(qPrintable(QStringLiteral("skipped, no network namespaces here: ") + m_noNamespaces));
        }
        // The starting namespace is opened before leaving it so cleanupTestCase can return there;
        // /proc/thread-self names this thread's own namespace, which setns changes per thread.
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        // From here on every thread this test starts is made in the client namespace.
        QVERIFY2(enterNamespace(m_client), "cannot enter the client namespace (setns)");
        m_loopbackOpen = listenOn(QStringLiteral("127.0.0.1"), &m_loopbackOpenPort);
        // This gives -1 when the namespace has no usable ::1. Only the row that uses it then
        // skips, so it is not verified here.
        m_loopbackOpen6 = listenOn(QStringLiteral("::1"), &m_loopbackOpen6Port);
        m_loopbackClosed = reserveClosedPort(&m_loopbackClosedPort);
        QVERIFY(m_loopbackOpen >= 0 && m_loopbackClosed >= 0);
        // The server listener is made while the thread is in the server namespace and keeps
        // working after the thread returns.
        QVERIFY(inServer([this] { m_serverOpen = listenOn(kServer, &m_serverOpenPort); }));
        QVERIFY(m_serverOpen >= 0);
    }

    void cleanupTestCase()
    {
        // The sockets are closed before their namespaces are deleted.
        for (int fd : {m_loopbackOpen, m_loopbackOpen6, m_loopbackClosed, m_serverOpen}) {
            if (fd >= 0)
                ::close(fd);
        }
        if (m_home >= 0) {
            // The thread must be back in its starting namespace before the namespaces are deleted;
            // qFatal stops the process rather than go on inside the test namespace.
            if (::setns(m_home, CLONE_NEWNET) != 0)
                qFatal("cannot leave the test namespace");
            ::close(m_home);
        }
        removeNamespaces();
    }

    void check_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>(
            "port"); // -1: the open loopback port, -2: the closed one, -3: the open one of the server, -4: open on ::1
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("minMs"); // how long it must take at least (a timeout) ...
        QTest::addColumn<int>("maxMs"); // ... and at most
        const int none = int(ProbeError::None);
        // Rows that connect or are refused must finish within 500 ms. Dropped and silent rows must
        // last between 950 and 1600 ms, which pins the checker's timeout near one second from both
        // sides.
        QTest::newRow("open, loopback") << "127.0.0.1" << -1 << none << 0 << 500;
        QTest::newRow("open, IPv6 loopback in brackets") << "[::1]" << -4 << none << 0 << 500;
        QTest::newRow("open, other host") << kServer << -3 << none << 0 << 500;
        QTest::newRow("closed, loopback") << "127.0.0.1" << -2 << int(ProbeError::Refused) << 0 << 500;
        QTest::newRow("closed, other host") << kServer << int(kRefusedPort) << int(ProbeError::Refused) << 0 << 500;
        QTest::newRow("dropped") << kServer << int(kDroppedPort) << int(ProbeError::TimedOut) << 950 << 1600;
        QTest::newRow("silent host") << kSilent << 22 << int(ProbeError::TimedOut) << 950 << 1600;
        // The client namespace has no route to this address, so the failure must come back within
        // 500 ms.
        QTest::newRow("no route") << "192.0.2.1" << 22 << int(ProbeError::NoRoute) << 0 << 500;
        // With no name server in the client namespace the look-up fails; up to 1 s is allowed for
        // it.
        QTest::newRow("name not found") << "kvsvc-no-such-host.test" << 22 << int(ProbeError::NameNotFound) << 0
                                        << 1000;
        // Refused before any look-up: a look-up would end in "name not found".
        QTest::newRow("option") << "-oProxyCommand=x" << 22 << int(ProbeError::BadAddress) << 0 << 200;
        QTest::newRow(".invalid") << "kvsvc.invalid" << 22 << int(ProbeError::BadAddress) << 0 << 200;
        QTest::newRow("blank inside") << "a b" << 22 << int(ProbeError::BadAddress) << 0 << 200;
        // Port 0 must be rejected within 200 ms.
        QTest::newRow("port 0") << "127.0.0.1" << 0 << int(ProbeError::BadPort) << 0 << 200;
    }
    void check()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, error);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        if (port == -4 && m_loopbackOpen6 < 0)
            QSKIP("no IPv6 loopback in the client namespace");
        // -1 to -4 become the ports found in initTestCase; any other value, e.g. 2223, is used as
        // the port itself.
        const quint16 target = port == -1   ? m_loopbackOpenPort
                               : port == -2 ? m_loopbackClosedPort
                               : port == -3 ? m_serverOpenPort
                               : port == -4 ? m_loopbackOpen6Port
                                            : quint16(port);
        qint64 elapsed = 0;
        const ServiceCheckResult result = checkOnce(host, target, &elapsed);
        QCOMPARE(result.serial, quint64(41));
        QCOMPARE(result.key, QStringLiteral("key"));
        QCOMPARE(int(result.error), error);
        // A check has answered exactly when it has no error, and only then does it carry a
        // round-trip time of 0 or more.
        QCOMPARE(result.answered, error == int(ProbeError::None));
        QCOMPARE(result.rttMs >= 0, result.answered);
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }

    // The checker may go while a check is out: it is not waited for, and its
    // result goes nowhere.
    void destroyedWhileOut()
    {
        // The check goes to a dropped port, so 100 ms in it is still about a second from its
        // timeout. Destroying the checker must take under 100 ms, so the destructor must not wait
        // for the connect to end.
        auto checker = std::make_unique<TcpServiceChecker>();
        ServiceCheckRequest request;
        request.hostName = kServer;
        request.port = kDroppedPort;
        checker->check(request);
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        checker.reset();
        QVERIFY(clock.elapsed() < 100);
        // Waits past the dropped check's timeout with the event loop running, so nothing left from
        // it falls into the next test's time.
        QTest::qWait(1200);
    }

    // The whole monitor, ping and port, at the main window's pace: each kind
    // of host shows its own picture and says why in its tooltip lines.
    void monitorShowsWhatAnswers()
    {
        Tree tree;
        struct Case {
            const char* name;
            QString host;
            quint16 port;
            int image;
            const char* portLine; // the end of the tooltip's port line
        };
        // Going by the case names, image 5 is expected where the port connects, 8 where the host
        // answers but the port does not, and 10 where nothing answers. portLine is matched against
        // the end of reachText.
        const std::vector<Case> cases{
            {"service answers", kServer, m_serverOpenPort, 5, "ms"},
            {"loopback answers", QStringLiteral("127.0.0.1"), m_loopbackOpenPort, 5, "ms"},
            {"host answers, port refused", kServer, kRefusedPort, 8, "refused"},
            {"loopback answers, port refused", QStringLiteral("127.0.0.1"), m_loopbackClosedPort, 8, "refused"},
            {"host answers, port dropped", kServer, kDroppedPort, 8, "timed out"},
            {"nothing answers", kSilent, 22, 10, "timed out"},
            {"no route", QStringLiteral("192.0.2.1"), 22, 10, "no route"},
        };
        // Every session starts at image 3 with no text, so a change shows the scheduler has
        // reached it.
        for (const Case& c : cases)
            tree.sessions.push_back({QString::fromLatin1(c.name), c.host, quint16(c.port), 3, {}});
        // The scheduler gets the timer, and the connection below calls pingNext on each 150 ms
        // tick.
        IcmpPinger pinger(PingMethod::Auto);
        TcpServiceChecker checker;
        QTimer timer;
        timer.setInterval(150);
        PingScheduler scheduler(tree, pinger, &checker, timer);
        timer.start();
        connect(&timer, &QTimer::timeout, &scheduler, &PingScheduler::pingNext);
        for (size_t i = 0; i < cases.size(); ++i) {
            const Session& session = tree.sessions.at(i);
            // Waits up to 15 s for each session's image, in tree order, while the round goes on.
            QTRY_COMPARE_WITH_TIMEOUT(session.image, cases[i].image, 15000);
            // section(..., 2) keeps the third line onward of the tooltip, which must start with
            // the port line, e.g. "Port 2223: " for the refused case.
            QVERIFY2(session.reachText.section(QLatin1Char('\n'), 2)
                         .startsWith(QStringLiteral("Port %1: ").arg(cases[i].port)),
                     qPrintable(session.reachText));
            QVERIFY2(session.reachText.endsWith(QLatin1String(cases[i].portLine)), qPrintable(session.reachText));
        }
        timer.stop();
    }

    // The limits as the server sees them: SYNs counted in the server namespace
    // while the round runs far faster than the main window's (10 ms a node),
    // so that only the limits hold it back. 30 sessions on dropped ports (each
    // check lasts its whole second) and two sessions sharing one open port.
    void pacingOnTheWire()
    {
        Tree tree;
        constexpr int kDropped = 30;
        for (int i = 0; i < kDropped; ++i)
            tree.sessions.push_back({QStringLiteral("d%1").arg(i), kServer, quint16(kFirstPacedPort + i), 3, {}});
        for (const char* key : {"open-a", "open-b"})
            tree.sessions.push_back({QString::fromLatin1(key), kServer, quint16(m_serverOpenPort), 3, {}});

        SynCapture capture;
        bool opened = false;
        // The capture is opened on the server's veth end inside the server namespace, so it sees
        // SYNs as they arrive there.
        QVERIFY(inServer([&] { opened = capture.open(m_serverEnd); }));
        QVERIFY2(opened, "cannot capture in the server namespace (AF_PACKET)");
        capture.start();

        IcmpPinger pinger(PingMethod::Auto);
        TcpServiceChecker checker;
        QTimer timer;
        timer.setInterval(10);
        PingScheduler scheduler(tree, pinger, &checker, timer);
        // Only port checks run, so no pings mix into the timing.
        scheduler.setChecks(ReachChecks::TcpOnly);
        int mostInFlight = 0;
        // checksInFlight is read right after each step, when a new check may just have started, so
        // mostInFlight is the highest count the scheduler reports.
        connect(&timer, &QTimer::timeout, &scheduler, [&] {
            scheduler.pingNext();
            mostInFlight = qMax(mostInFlight, scheduler.checksInFlight());
        });
        timer.start();
        // 11.5 s leaves room for checks at about 0, 5 and 10 s on each port, hence 2 or 3 per port
        // below.
        QTest::qWait(11500);
        timer.stop();
        QTest::qWait(1200); // the last checks end
        const std::vector<SynCapture::Syn> syns = capture.stop();

        // One connection attempt per source port; the kernel's own repeat of
        // an unanswered SYN (about 1 s later) is the same attempt.
        std::map<int, std::vector<qint64>> attempts; // by destination port
        std::map<std::pair<int, int>, qint64> lastSyn;
        for (const SynCapture::Syn& syn : syns) {
            QVERIFY2(syn.destination == 0x0ad54f02,
                     qPrintable(QStringLiteral("a SYN to %1").arg(syn.destination, 8, 16)));
            const std::pair<int, int> connection{syn.sourcePort, syn.destinationPort};
            const auto last = lastSyn.find(connection);
            // A SYN on the same source and destination port more than 1.5 s after the last one
            // counts as a new attempt; the kernel's repeat about 1 s later does not. For example,
            // SYNs at 0 s and 1 s on one source port make one attempt, and a new source port at 5
            // s makes a second.
            if (last == lastSyn.end() || syn.ns - last->second > 1500000000LL)
                attempts[syn.destinationPort].push_back(syn.ns);
            lastSyn[connection] = syn.ns;
        }

        // Never more than one check per host and port every 5 s; every one checked again.
        std::vector<qint64> dropped;
        for (const auto& [port, times] : attempts) {
            QVERIFY2(times.size() >= 2 && times.size() <= 3,
                     qPrintable(QStringLiteral("port %1: %2 checks").arg(port).arg(times.size())));
            for (size_t i = 1; i < times.size(); ++i) {
                // Attempts to one port less than 4.95 s apart break the 5 s rule; the 50 ms margin
                // allows for timer slack.
                QVERIFY2(times[i] - times[i - 1] >= 4950000000LL,
                         qPrintable(QStringLiteral("port %1 checked again after %2 ms")
                                        .arg(port)
                                        .arg((times[i] - times[i - 1]) / 1000000)));
            }
            if (port != m_serverOpenPort)
                dropped.insert(dropped.end(), times.begin(), times.end());
        }
        // 30 dropped ports plus the one open port that both open sessions share.
        QCOMPARE(int(attempts.size()), kDropped + 1);

        // Never more than eight out at once: a dropped port's check lasts its
        // full second, so nine such SYNs within a second would be nine checks
        // out together. Eight within a short while show the limit was reached.
        std::sort(dropped.begin(), dropped.end());
        qint64 closestEight = std::numeric_limits<qint64>::max();
        for (size_t i = 0; i + 8 < dropped.size(); ++i) {
            // With eight checks out, a ninth SYN can only go once one of them ends at its
            // one-second timeout; 950 ms leaves room for timing jitter.
            QVERIFY2(
                dropped[i + 8] - dropped[i] >= 950000000LL,
                qPrintable(QStringLiteral("nine checks within %1 ms").arg((dropped[i + 8] - dropped[i]) / 1000000)));
        }
        for (size_t i = 0; i + 7 < dropped.size(); ++i)
            closestEight = qMin(closestEight, dropped[i + 7] - dropped[i]);
        // Eight SYNs within half a second at least once show the round was held back by the limit
        // of eight and not by its own pace.
        QVERIFY2(closestEight < 500000000LL,
                 qPrintable(QStringLiteral("eight checks at best within %1 ms").arg(closestEight / 1000000)));
        // The closest nine and the closest repeat are only reported in the qInfo line, not
        // checked.
        qint64 closestNine = std::numeric_limits<qint64>::max();
        for (size_t i = 0; i + 8 < dropped.size(); ++i)
            closestNine = qMin(closestNine, dropped[i + 8] - dropped[i]);
        qint64 closestRepeat = std::numeric_limits<qint64>::max();
        for (const auto& [port, times] : attempts) {
            for (size_t i = 1; i < times.size(); ++i)
                closestRepeat = qMin(closestRepeat, times[i] - times[i - 1]);
        }
        qInfo("%zu SYNs, %zu checks in 11.5 s; at most %d checks out; nine checks at best within %lld ms, eight "
              "within %lld ms; one host and port again after %lld ms at the soonest",
              syns.size(), dropped.size() + attempts[m_serverOpenPort].size(), mostInFlight, closestNine / 1000000,
              closestEight / 1000000, closestRepeat / 1000000);
        // The scheduler's own count must peak at exactly eight: never more, and the limit must
        // have been reached.
        QCOMPARE(mostInFlight, 8);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which is enough for the timers, signals and
// sockets used here.
QTEST_GUILESS_MAIN(TestServiceChecker)
#include "tst_serviceChecker.moc"
