// The reachability monitor's rules with a tree and a pinger of our own: which
// node each tick visits, what it asks the pinger, where results land and when
// the timer runs. The timer is never left to fire: each test ticks by hand.

#include "monitor/PingScheduler.h"

#include <QRegularExpression>

#include <QTest>
#include <QTimer>

#include <vector>

using namespace korvane;

Q_DECLARE_METATYPE(korvane::ReachChecks)

namespace {

struct Node {
    QString key; // empty for a folder
    QString svip;
    QString stype;
    int image = -1;
    int port = -1; // -1: the protocol's default; 0: the session's port is no port number
    QString reachText;
};

// Every member goes through at(): a scheduler that reaches a position the
// tree no longer has fails the test with std::out_of_range.
class FakeTree : public PingTree {
public:
    std::vector<Node> nodes;
    int current = -2;

    int nodeCount() const override { return int(nodes.size()); }
    bool isSessionAt(int position) const override { return !nodes.at(size_t(position)).key.isEmpty(); }
    QString keyAt(int position) const override { return nodes.at(size_t(position)).key; }
    QString hostNameAt(int position) const override { return nodes.at(size_t(position)).svip; }
    quint16 portAt(int position) const override
    {
        const Node& node = nodes.at(size_t(position));
        return node.port >= 0 ? quint16(node.port) : (node.stype == QLatin1String("rdp") ? 3389 : 22);
    }
    bool isRdpAt(int position) const override { return nodes.at(size_t(position)).stype == QLatin1String("rdp"); }
    void setImageIndex(int position, int index) override { nodes.at(size_t(position)).image = index; }
    void setReachText(int position, const QString& text) override { nodes.at(size_t(position)).reachText = text; }
    void setCurrentItem(int position) override { current = position; }

    int imageOf(const QString& key) const
    {
        for (const Node& node : nodes) {
            if (node.key == key)
                return node.image;
        }
        return -100;
    }
};

// Keeps every request; the test says when and how each one ends.
class FakePinger : public Pinger {
public:
    QList<PingRequest> requests;
    void ping(const PingRequest& request) override { requests << request; }
    void answer(const PingRequest& request, int replies)
    {
        PingResult result;
        result.serial = request.serial;
        result.pingId = request.pingId;
        result.key = request.key;
        result.replyTotal = replies;
        Q_EMIT finished(result);
    }
};

// Keeps every service check; the test says when and how each one ends.
class FakeChecker : public ServiceChecker {
public:
    QList<ServiceCheckRequest> requests;
    QList<ServiceCheckRequest> out; // not answered yet
    void check(const ServiceCheckRequest& request) override
    {
        requests << request;
        out << request;
    }
    void answer(const ServiceCheckRequest& request, bool answered, ProbeError error = ProbeError::Refused)
    {
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out.at(i).serial == request.serial)
                out.removeAt(i--);
        }
        Q_EMIT finished(
            {request.serial, request.key, answered, answered ? 0.25 : -1, answered ? ProbeError::None : error});
    }
};

Node folder()
{
    return {};
}
Node session(const QString& key, const QString& stype = QStringLiteral("ssh"))
{
    return {key, QStringLiteral("host-") + key, stype, stype == QLatin1String("rdp") ? 4 : 3, -1, {}};
}

// What loadSessionList does to the monitor: new nodes, timer stopped and started.
void rebuild(FakeTree& tree, QTimer& timer, std::vector<Node> nodes)
{
    tree.nodes = std::move(nodes);
    tree.current = -1;
    timer.stop();
    timer.start();
}

} // namespace

class TestPingScheduler : public QObject {
    Q_OBJECT

    FakeTree m_tree;
    FakePinger m_pinger;
    QTimer m_timer;

private Q_SLOTS:
    void init()
    {
        m_tree = FakeTree();
        m_pinger.requests.clear();
        m_timer.stop();
        m_timer.setInterval(150);
    }

    void emptyTreeNeverPings()
    {
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        rebuild(m_tree, m_timer, {});
        for (int i = 0; i < 3; ++i)
            scheduler.pingNext();
        QVERIFY(m_pinger.requests.isEmpty());
        QVERIFY(!m_timer.isActive());
        // The next rebuild brings it back.
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"))});
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.size(), 1);
    }

    // One folder and one session: the session again and again, one idle tick
    // for the folder between, never a second request while one is out.
    void folderAndSessionAlternate()
    {
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"))});
        for (int round = 0; round < 3; ++round) {
            scheduler.pingNext();
            QCOMPARE(m_tree.current, 1);
            QCOMPARE(m_pinger.requests.size(), round + 1);
            QVERIFY(!m_timer.isActive());
            const PingRequest request = m_pinger.requests.constLast();
            QCOMPARE(request.pingId, 1);
            QCOMPARE(request.key, QStringLiteral("a"));
            QCOMPARE(request.hostName, QStringLiteral("host-a"));
            QCOMPARE(request.timeoutMs, 1000);
            QCOMPARE(request.ttl, 32);
            QVERIFY(!request.lookupReply);
            m_pinger.answer(request, round % 2);
            QCOMPARE(m_tree.imageOf(QStringLiteral("a")), round % 2 ? 5 : 10);
            QVERIFY(m_timer.isActive());

            scheduler.pingNext();
            QCOMPARE(m_tree.current, 0);
            QCOMPARE(m_pinger.requests.size(), round + 1);
            QVERIFY(m_timer.isActive());
        }
    }

    void imageOfResult_data()
    {
        QTest::addColumn<QString>("stype");
        QTest::addColumn<int>("replies");
        QTest::addColumn<int>("image");
        QTest::newRow("ssh answered") << "ssh" << 1 << 5;
        QTest::newRow("ssh silent") << "ssh" << 0 << 10;
        QTest::newRow("rdp answered") << "rdp" << 1 << 6;
        QTest::newRow("rdp silent") << "rdp" << 0 << 11;
        QTest::newRow("RDP upper case is ssh") << "RDP" << 1 << 5;
        QTest::newRow("rdp with a blank is ssh") << "rdp " << 0 << 10;
        QTest::newRow("no type is ssh") << "" << 1 << 5;
    }
    void imageOfResult()
    {
        QFETCH(QString, stype);
        QFETCH(int, replies);
        QFETCH(int, image);
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        // Starts from the opposite state, so a result that changes nothing is caught.
        Node node = session(QStringLiteral("a"), stype);
        node.image = replies ? 10 : 6;
        rebuild(m_tree, m_timer, {folder(), node});
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.size(), 1);
        m_pinger.answer(m_pinger.requests.constFirst(), replies);
        QCOMPARE(m_tree.nodes.at(1).image, image);
    }

    // A rebuild does not start the round over: it goes on after the node
    // visited last, or at 0 when the tree became too short for that.
    void positionSurvivesRebuild_data()
    {
        QTest::addColumn<int>("visitBefore"); // ticks before the rebuild
        QTest::addColumn<int>("sizeAfter");
        QTest::addColumn<int>("nextPosition");
        QTest::newRow("same size") << 3 << 6 << 4;
        QTest::newRow("longer tree") << 4 << 9 << 5;
        QTest::newRow("ends on the last node") << 4 << 5 << 0;
        QTest::newRow("shorter than the position") << 5 << 3 << 0;
    }
    void positionSurvivesRebuild()
    {
        QFETCH(int, visitBefore);
        QFETCH(int, sizeAfter);
        QFETCH(int, nextPosition);
        // Folders only, so no tick waits for a result.
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        rebuild(m_tree, m_timer, std::vector<Node>(6, folder()));
        for (int i = 0; i < visitBefore; ++i)
            scheduler.pingNext();
        QCOMPARE(m_tree.current, visitBefore);
        rebuild(m_tree, m_timer, std::vector<Node>(size_t(sizeAfter), folder()));
        QCOMPARE(m_tree.current, -1);
        scheduler.pingNext();
        QCOMPARE(m_tree.current, nextPosition);
    }

    // A result of a request sent before the tree changed goes to the node
    // with the same key wherever it stands now, or nowhere; either way the
    // monitor keeps going.
    void resultAfterTreeChange_data()
    {
        QTest::addColumn<bool>("rebuilt"); // a rebuild (timer restarted) or a deletion in place
        QTest::addColumn<bool>("keyRemains");
        QTest::newRow("rebuild, node moved") << true << true;
        QTest::newRow("rebuild, node gone") << true << false;
        QTest::newRow("deleted in place") << false << false;
    }
    void resultAfterTreeChange()
    {
        QFETCH(bool, rebuilt);
        QFETCH(bool, keyRemains);
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a")), session(QStringLiteral("b"))});
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.constLast().key, QStringLiteral("a"));

        // "b" now stands where "a" stood.
        std::vector<Node> after{folder(), session(QStringLiteral("b"))};
        if (keyRemains)
            after.push_back(session(QStringLiteral("a")));
        if (rebuilt) {
            rebuild(m_tree, m_timer, after);
        } else {
            m_tree.nodes = after;
        }
        m_pinger.answer(m_pinger.requests.constLast(), 1);
        QCOMPARE(m_tree.imageOf(QStringLiteral("b")), 3);
        if (keyRemains)
            QCOMPARE(m_tree.imageOf(QStringLiteral("a")), 5);
        QVERIFY(m_timer.isActive());
        scheduler.pingNext();
        QVERIFY(m_tree.current >= 0);
    }

    // A rebuild while a request is out restarts the timer, so for a moment two
    // are out. The older one's result must not restart the timer again: that
    // would keep two rounds running side by side from then on.
    void oneRoundAfterRebuildDuringPing()
    {
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        const std::vector<Node> nodes{folder(), session(QStringLiteral("a")), session(QStringLiteral("b"))};
        rebuild(m_tree, m_timer, nodes);
        scheduler.pingNext();
        const PingRequest old = m_pinger.requests.constLast();
        rebuild(m_tree, m_timer, nodes);
        scheduler.pingNext();
        const PingRequest fresh = m_pinger.requests.constLast();
        QCOMPARE(m_pinger.requests.size(), 2);

        m_pinger.answer(old, 1);
        QCOMPARE(m_tree.imageOf(QStringLiteral("a")), 5);
        QVERIFY(!m_timer.isActive());
        m_pinger.answer(fresh, 1);
        QCOMPARE(m_tree.imageOf(QStringLiteral("b")), 5);
        QVERIFY(m_timer.isActive());
    }

    // Every row removed in place while a ping and a port check were out: their
    // results reach no node, the round stops on the empty tree, and it goes
    // on by itself once rows come again, with no rebuild of the timer's.
    void resultsIntoAnEmptiedTree()
    {
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"))});
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.size(), 1);
        QCOMPARE(checker.out.size(), 1);

        m_tree.nodes.clear();
        m_pinger.answer(m_pinger.requests.constLast(), 1);
        checker.answer(checker.out.constFirst(), true);
        QCOMPARE(scheduler.checksInFlight(), 0);
        QVERIFY(m_timer.isActive());
        scheduler.pingNext();
        QVERIFY(!m_timer.isActive());

        m_tree.nodes = {folder(), session(QStringLiteral("b"))};
        scheduler.treeChanged();
        QVERIFY(m_timer.isActive());
        scheduler.pingNext();
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.size(), 2);
        QCOMPARE(m_pinger.requests.constLast().key, QStringLiteral("b"));
        m_pinger.answer(m_pinger.requests.constLast(), 1);
        checker.answer(checker.out.constLast(), true);
        QCOMPARE(m_tree.imageOf(QStringLiteral("b")), 5);
    }

    // ---- service checks ----

    // What a session shows from its ping and its service port, under each
    // choice of checks.
    void reachStates_data()
    {
        QTest::addColumn<ReachChecks>("checks");
        QTest::addColumn<int>("ping");    // -1: no result yet, 0: no answer, 1: answered
        QTest::addColumn<int>("service"); // the same for the port
        QTest::addColumn<QString>("stype");
        QTest::addColumn<int>("image");
        const auto both = ReachChecks::Both;
        const auto icmp = ReachChecks::IcmpOnly;
        const auto tcp = ReachChecks::TcpOnly;
        QTest::newRow("both: service answers") << both << 1 << 1 << "ssh" << 5;
        QTest::newRow("both: ICMP dropped, service answers") << both << 0 << 1 << "rdp" << 6;
        QTest::newRow("both: host answers, port does not") << both << 1 << 0 << "ssh" << 8;
        QTest::newRow("both: host answers, port does not, rdp") << both << 1 << 0 << "rdp" << 9;
        QTest::newRow("both: nothing answers") << both << 0 << 0 << "ssh" << 10;
        QTest::newRow("both: nothing answers, rdp") << both << 0 << 0 << "rdp" << 11;
        QTest::newRow("both: port not back yet") << both << 1 << -1 << "ssh" << 3;
        QTest::newRow("both: ping not back yet") << both << -1 << 0 << "rdp" << 4;
        QTest::newRow("icmp: answered") << icmp << 1 << -1 << "ssh" << 5;
        QTest::newRow("icmp: silent") << icmp << 0 << -1 << "rdp" << 11;
        QTest::newRow("tcp: answered") << tcp << -1 << 1 << "ssh" << 5;
        QTest::newRow("tcp: refused") << tcp << -1 << 0 << "ssh" << 10;
        QTest::newRow("tcp: not back yet") << tcp << -1 << -1 << "rdp" << 4;
    }
    void reachStates()
    {
        QFETCH(ReachChecks, checks);
        QFETCH(int, ping);
        QFETCH(int, service);
        QFETCH(QString, stype);
        QFETCH(int, image);
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        scheduler.setChecks(checks);
        Node node = session(QStringLiteral("a"), stype);
        node.image = 7; // none of the session pictures, so every outcome must be written
        rebuild(m_tree, m_timer, {folder(), node});
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.size(), pingsHosts(checks) ? 1 : 0);
        QCOMPARE(checker.requests.size(), checksServicePorts(checks) ? 1 : 0);
        if (ping >= 0)
            m_pinger.answer(m_pinger.requests.constFirst(), ping);
        if (service >= 0)
            checker.answer(checker.requests.constFirst(), service == 1);
        QCOMPARE(m_tree.nodes.at(1).image, image);
    }

    // The port asked for, and addresses or ports that never reach the network.
    void servicePortAndRefusedAddresses_data()
    {
        QTest::addColumn<QString>("svip");
        QTest::addColumn<int>("port"); // -1: the protocol's default; 0: no port number
        QTest::addColumn<QString>("stype");
        QTest::addColumn<int>("requested"); // 0: no check goes out
        QTest::addColumn<QString>("reason");
        QTest::newRow("own port") << "10.1.1.1" << 2222 << "ssh" << 2222 << "";
        QTest::newRow("ssh default") << "10.1.1.1" << -1 << "ssh" << 22 << "";
        QTest::newRow("rdp default") << "10.1.1.1" << -1 << "rdp" << 3389 << "";
        QTest::newRow("IPv6 in brackets") << "[::1]" << 22 << "ssh" << 22 << "";
        QTest::newRow("no port number") << "10.1.1.1" << 0 << "ssh" << 0 << "not a port number";
        QTest::newRow("option") << "-oProxyCommand=x" << 22 << "ssh" << 0 << "not a server address";
        QTest::newRow(".invalid") << "srv.Invalid." << 22 << "ssh" << 0 << "not a server address";
        QTest::newRow("blank inside") << "a b" << 22 << "ssh" << 0 << "not a server address";
        QTest::newRow("newline") << "a\nb" << 22 << "ssh" << 0 << "not a server address";
        QTest::newRow("empty") << "" << 22 << "rdp" << 0 << "not a server address";
    }
    void servicePortAndRefusedAddresses()
    {
        QFETCH(QString, svip);
        QFETCH(int, port);
        QFETCH(QString, stype);
        QFETCH(int, requested);
        QFETCH(QString, reason);
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        scheduler.setChecks(ReachChecks::TcpOnly);
        Node node = session(QStringLiteral("a"), stype);
        node.svip = svip;
        node.port = port;
        rebuild(m_tree, m_timer, {folder(), node});
        scheduler.pingNext();
        if (requested) {
            QCOMPARE(checker.requests.size(), 1);
            QCOMPARE(int(checker.requests.constFirst().port), requested);
            QCOMPARE(checker.requests.constFirst().hostName, svip);
            QCOMPARE(checker.requests.constFirst().timeoutMs, 1000);
            QCOMPARE(m_tree.nodes.at(1).image, stype == QLatin1String("rdp") ? 4 : 3);
            return;
        }
        // Shown at once as nothing answering, with the reason; nothing is in flight.
        QVERIFY(checker.requests.isEmpty());
        QCOMPARE(scheduler.checksInFlight(), 0);
        QCOMPARE(m_tree.nodes.at(1).image, stype == QLatin1String("rdp") ? 11 : 10);
        QVERIFY2(m_tree.nodes.at(1).reachText.endsWith(QStringLiteral(": ") + reason),
                 qPrintable(m_tree.nodes.at(1).reachText));
        QVERIFY(m_timer.isActive());
    }

    // At most eight checks out at once: the round waits for a free one, in
    // either mode that checks ports, and goes on as soon as one ends.
    void atMostEightChecksInFlight_data()
    {
        QTest::addColumn<ReachChecks>("checks");
        QTest::newRow("tcp only") << ReachChecks::TcpOnly;
        QTest::newRow("both") << ReachChecks::Both;
    }
    void atMostEightChecksInFlight()
    {
        QFETCH(ReachChecks, checks);
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        scheduler.setChecks(checks);
        std::vector<Node> nodes{folder()};
        for (int i = 0; i < 20; ++i)
            nodes.push_back(session(QStringLiteral("s%1").arg(i)));
        rebuild(m_tree, m_timer, nodes);
        // Ticks whenever the round lets it; pings answer at once.
        auto tickWhileRunning = [&] {
            for (int guard = 0; guard < 100 && m_timer.isActive(); ++guard) {
                scheduler.pingNext();
                QVERIFY(checker.out.size() <= PingScheduler::kMaxChecksInFlight);
                while (m_pinger.requests.size() > 0) {
                    m_pinger.answer(m_pinger.requests.takeFirst(), 1);
                }
            }
        };
        tickWhileRunning();
        QCOMPARE(checker.out.size(), 8);
        QCOMPARE(scheduler.checksInFlight(), 8);
        QVERIFY(!m_timer.isActive());
        // A rebuild restarts the timer: the tick still sends nothing while eight are out.
        rebuild(m_tree, m_timer, nodes);
        scheduler.pingNext();
        QCOMPARE(checker.requests.size(), 8);
        QVERIFY(!m_timer.isActive());

        checker.answer(checker.out.constFirst(), true);
        QVERIFY(m_timer.isActive());
        tickWhileRunning();
        QCOMPARE(checker.requests.size(), 9);
        QCOMPARE(checker.out.size(), 8);
        // The round goes on in the order of the tree.
        QCOMPARE(checker.requests.constLast().key, QStringLiteral("s8"));
    }

    // A host and port is checked at most once every 5 s, however many
    // sessions share it; the others show its last answer meanwhile. A check
    // still out is never doubled, even after 5 s.
    void oneCheckPerHostAndPortEveryFiveSeconds()
    {
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        qint64 now = 1000000;
        scheduler.setClock([&now] { return now; });
        scheduler.setChecks(ReachChecks::TcpOnly);
        Node a = session(QStringLiteral("a"));
        Node b = session(QStringLiteral("b"));
        Node c = session(QStringLiteral("c"));
        a.svip = QStringLiteral("Web.example.test");
        b.svip = QStringLiteral("web.example.test"); // the same host; the same port by default
        b.port = 22;
        c.svip = QStringLiteral("web.example.test");
        c.port = 2222; // another port of it
        rebuild(m_tree, m_timer, {folder(), a, b, c});
        auto ticks = [&](int count) {
            for (int i = 0; i < count; ++i)
                scheduler.pingNext();
        };
        ticks(8); // two rounds
        QCOMPARE(checker.requests.size(), 2);
        QCOMPARE(int(checker.requests.at(0).port), 22);
        QCOMPARE(int(checker.requests.at(1).port), 2222);
        checker.answer(checker.requests.at(0), true);
        now += 6000;
        ticks(8); // the first is no longer out and 5 s old: again; the second is still out
        QCOMPARE(checker.requests.size(), 3);
        QCOMPARE(checker.requests.at(2).key, QStringLiteral("a"));
        checker.answer(checker.requests.at(2), false);
        checker.answer(checker.requests.at(1), true);
        QCOMPARE(m_tree.imageOf(QStringLiteral("a")), 10);
        QCOMPARE(m_tree.imageOf(QStringLiteral("c")), 5);
        now += 4999; // 4.999 s after a's last check; 10.999 s after c's
        ticks(8);
        QCOMPARE(checker.requests.size(), 4);
        QCOMPARE(checker.requests.at(3).port, quint16(2222));
        // b shares a's host and port: it shows a's answer without a check of its own.
        QCOMPARE(m_tree.imageOf(QStringLiteral("b")), 10);
        now += 1;
        ticks(8);
        QCOMPARE(checker.requests.size(), 5);
        QCOMPARE(checker.requests.at(4).port, quint16(22));
    }

    // The tooltip lines: the time of the last check, the round-trip times, why
    // a check failed; one line per check made.
    void tooltipLines_data()
    {
        QTest::addColumn<ReachChecks>("checks");
        QTest::addColumn<int>("ping");
        QTest::addColumn<int>("error"); // of the port; None: it answered
        QTest::addColumn<QString>("text");
        QTest::newRow("both answered") << ReachChecks::Both << 1 << int(ProbeError::None)
                                       << "Ping: answered in 0.50 ms\nPort 22: answered in 0.25 ms";
        QTest::newRow("refused") << ReachChecks::Both << 1 << int(ProbeError::Refused)
                                 << "Ping: answered in 0.50 ms\nPort 22: refused";
        QTest::newRow("timed out") << ReachChecks::Both << 0 << int(ProbeError::TimedOut)
                                   << "Ping: timed out\nPort 22: timed out";
        QTest::newRow("no route") << ReachChecks::TcpOnly << 0 << int(ProbeError::NoRoute) << "Port 22: no route";
        QTest::newRow("name not found") << ReachChecks::TcpOnly << 0 << int(ProbeError::NameNotFound)
                                        << "Port 22: name not found";
        QTest::newRow("icmp only") << ReachChecks::IcmpOnly << 1 << int(ProbeError::Refused)
                                   << "Ping: answered in 0.50 ms";
    }
    void tooltipLines()
    {
        QFETCH(ReachChecks, checks);
        QFETCH(int, ping);
        QFETCH(int, error);
        QFETCH(QString, text);
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        scheduler.setChecks(checks);
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"))});
        scheduler.pingNext();
        if (!m_pinger.requests.isEmpty()) {
            PingResult result{
                m_pinger.requests.constFirst().serial,         1, QStringLiteral("a"), ping, ping ? 0.5 : -1,
                ping ? ProbeError::None : ProbeError::TimedOut};
            Q_EMIT m_pinger.finished(result);
        }
        if (!checker.requests.isEmpty())
            checker.answer(checker.requests.constFirst(), error == int(ProbeError::None), ProbeError(error));
        const QString shown = m_tree.nodes.at(1).reachText;
        static const QRegularExpression first(QStringLiteral("^Last check \\d\\d:\\d\\d:\\d\\d\n"));
        QVERIFY2(first.match(shown).hasMatch(), qPrintable(shown));
        QCOMPARE(shown.section(QLatin1Char('\n'), 1), text);
    }

    // Another choice of checks shows at once what is known under it.
    void changingChecksShowsAtOnce()
    {
        FakeChecker checker;
        PingScheduler scheduler(m_tree, m_pinger, &checker, m_timer);
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"), QStringLiteral("rdp"))});
        scheduler.pingNext();
        m_pinger.answer(m_pinger.requests.constFirst(), 1);
        checker.answer(checker.requests.constFirst(), false);
        QCOMPARE(m_tree.nodes.at(1).image, 9);
        scheduler.setChecks(ReachChecks::IcmpOnly);
        QCOMPARE(m_tree.nodes.at(1).image, 6);
        QVERIFY(!m_tree.nodes.at(1).reachText.contains(QLatin1String("Port")));
        scheduler.setChecks(ReachChecks::TcpOnly);
        QCOMPARE(m_tree.nodes.at(1).image, 11);
        QVERIFY(!m_tree.nodes.at(1).reachText.contains(QLatin1String("Ping")));
        QCOMPARE(m_pinger.requests.size(), 1);
        QCOMPARE(checker.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPingScheduler)
#include "tst_pingScheduler.moc"
