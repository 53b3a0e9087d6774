// The reachability monitor's rules with a tree and a pinger of our own: which
// node each tick visits, what it asks the pinger, where results land and when
// the timer runs. The timer is never left to fire: each test ticks by hand.

#include "monitor/PingScheduler.h"

#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <vector>

using namespace korvane;

namespace {

struct Node {
    QString key;  // empty for a folder
    QString svip;
    QString stype;
    int image = -1;
};

class FakeTree : public PingTree {
public:
    std::vector<Node> nodes;
    int current = -2;
    bool failOnImage = false;

    int nodeCount() const override { return int(nodes.size()); }
    bool isSessionAt(int position) const override { return !nodes.at(size_t(position)).key.isEmpty(); }
    QString keyAt(int position) const override { return nodes.at(size_t(position)).key; }
    QString hostNameAt(int position) const override { return nodes.at(size_t(position)).svip; }
    bool isRdpAt(int position) const override { return nodes.at(size_t(position)).stype == QLatin1String("rdp"); }
    void setImageIndex(int position, int index) override
    {
        if (failOnImage)
            throw std::runtime_error("tree gone");
        nodes.at(size_t(position)).image = index;
    }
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

Node folder() { return {}; }
Node session(const QString& key, const QString& stype = QStringLiteral("ssh"))
{
    return {key, QStringLiteral("host-") + key, stype, stype == QLatin1String("rdp") ? 4 : 3};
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
            QCOMPARE(m_tree.imageOf(QStringLiteral("a")), round % 2 ? 5 : 3);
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
        QTest::newRow("ssh silent") << "ssh" << 0 << 3;
        QTest::newRow("rdp answered") << "rdp" << 1 << 6;
        QTest::newRow("rdp silent") << "rdp" << 0 << 4;
        QTest::newRow("RDP upper case is ssh") << "RDP" << 1 << 5;
        QTest::newRow("rdp with a blank is ssh") << "rdp " << 0 << 3;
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
        node.image = replies ? 3 : 6;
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
        QTest::addColumn<int>("visitBefore");  // ticks before the rebuild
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
        QTest::addColumn<bool>("rebuilt");     // a rebuild (timer restarted) or a deletion in place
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

    // An error while applying a result is swallowed and leaves the monitor
    // resting until the next rebuild.
    void failedResultRestsUntilRebuild()
    {
        PingScheduler scheduler(m_tree, m_pinger, m_timer);
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"))});
        scheduler.pingNext();
        m_tree.failOnImage = true;
        m_pinger.answer(m_pinger.requests.constLast(), 1);
        QVERIFY(!m_timer.isActive());
        m_tree.failOnImage = false;
        rebuild(m_tree, m_timer, {folder(), session(QStringLiteral("a"))});
        scheduler.pingNext();
        scheduler.pingNext();
        QCOMPARE(m_pinger.requests.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPingScheduler)
#include "tst_pingScheduler.moc"
