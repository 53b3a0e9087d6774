#pragma once

// The reachability monitor's pacing: visits the session tree one node per tick
// of the main window's ping timer. At each session node it sends one echo
// request (ping) and starts one TCP connect to the session's service port, as
// the chosen checks say, and records what answered in the node's image index
// and in a text for its tooltip. It sees the tree only through PingTree, so
// the rules run without widgets.
//
// Limits on the service checks: at most kMaxChecksInFlight out at once (the
// round waits for a free one before it visits the next node), and a host and
// port is checked at most once every kServiceCheckIntervalMs, however many
// sessions share it and however short the round; in between a session shows
// the last answer of its host and port.

#include "monitor/Pinger.h"
#include "monitor/ReachChecks.h"
#include "monitor/ServiceChecker.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <limits>

class QTimer;

namespace korvane {

// The session tree as the monitor sees it: every node in display order, depth
// first (a folder, then its sessions), collapsed folders included. The
// scheduler asks only for positions below nodeCount() or found by
// findSession(); no member throws (they run from the checks' completions).
class PingTree {
public:
    virtual ~PingTree() = default;
    virtual int nodeCount() const = 0;
    virtual bool isSessionAt(int position) const = 0;
    virtual QString keyAt(int position) const = 0;
    // The address the node's session connects to.
    virtual QString hostNameAt(int position) const = 0;
    // The port the session's service listens on: its own, else its
    // protocol's default; 0 when the session's port is no port number.
    virtual quint16 portAt(int position) const = 0;
    // Whether the node's session is a Remote Desktop session.
    virtual bool isRdpAt(int position) const = 0;
    virtual void setImageIndex(int position, int index) = 0;
    // Lines for the node's tooltip: when it was checked, the round-trip
    // times, why a check failed.
    virtual void setReachText(int position, const QString& text) = 0;
    // The node visited last; -1 for none.
    virtual void setCurrentItem(int position) = 0;
    // The position of the session node with the key, or -1. The hint is
    // where it stood when its check was sent.
    virtual int findSession(const QString& key, int hint) const;
};

// What the checks of a session found.
enum class ReachState {
    NotChecked, // nothing known yet under the checks chosen
    Answers,    // the service port answers (with ICMP only: the host answers ping)
    PortSilent, // the host answers ping, its service port does not
    Down,       // nothing answers
};

// The image index of a session node: 3/4 not checked yet, 5/6 answers,
// 8/9 the host answers but the port does not, 10/11 nothing answers (SSH/RDP).
int reachImageIndex(bool rdp, ReachState state);

// The last answer of one check.
struct ProbeOutcome {
    bool known = false;
    bool answered = false;
    double rttMs = -1;
    ProbeError error = ProbeError::None;
    QDateTime checkedAt;
};

ReachState reachState(ReachChecks checks, const ProbeOutcome& ping, const ProbeOutcome& service);
// The tooltip lines of a session: the time of the last check, then one line
// for the ping and one for the port, as the checks say.
QString reachText(ReachChecks checks, const ProbeOutcome& ping, const ProbeOutcome& service, quint16 port);

class PingScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxChecksInFlight = 8;
    static constexpr qint64 kServiceCheckIntervalMs = 5000;

    // The timer is the main window's; a tree rebuild restarts it, which is
    // all the monitor needs to know of rebuilds. Without a checker no
    // service port is ever checked.
    PingScheduler(PingTree& tree, Pinger& pinger, QTimer& timer, QObject* parent = nullptr);
    PingScheduler(PingTree& tree, Pinger& pinger, ServiceChecker* checker, QTimer& timer, QObject* parent = nullptr);

    void pingNext();
    // Rows came or went: a monitor that stopped on an empty tree goes on.
    void treeChanged();
    void pingFinished(const PingResult& result);
    void serviceCheckFinished(const ServiceCheckResult& result);

    // Changes which checks are made; every session node shows at once what
    // is known under the new choice.
    void setChecks(ReachChecks checks);
    ReachChecks checks() const { return m_checks; }

    // Milliseconds of a monotonic clock; tests set their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // The position of the node visited last; rebuilds do not reset it.
    int position() const { return m_position; }
    int checksInFlight() const { return m_checksInFlight; }

private:
    struct Endpoint {
        qint64 startedAt = std::numeric_limits<qint64>::min();
        bool inFlight = false;
        ProbeOutcome outcome;
    };
    struct OutCheck {
        QString endpoint;
        int position = -1;
    };

    // The host and port a session node's service check goes to ("host:port"),
    // or a key of the session itself when its address or port cannot be checked.
    QString endpointKey(int position, quint16* port = nullptr, QString* host = nullptr) const;
    void startServiceCheck(int position);
    void showState(int position);
    // Starts the timer when the round waits for nothing any more.
    void resumeIfReady();

    PingTree& m_tree;
    Pinger& m_pinger;
    ServiceChecker* m_checker = nullptr;
    QTimer& m_timer;
    ReachChecks m_checks = ReachChecks::Both;
    std::function<qint64()> m_clock;
    int m_position = 0;
    quint64 m_lastSerial = 0;
    quint64 m_lastCheckSerial = 0;
    bool m_pingOut = false;        // the newest echo request's result is not in yet
    bool m_roundHeld = false;      // the timer is off until the round may go on
    bool m_waitingForRows = false; // the timer is off until the tree has rows
    int m_checksInFlight = 0;
    QHash<QString, ProbeOutcome> m_pings; // by session key
    QHash<QString, Endpoint> m_endpoints; // by endpointKey()
    QHash<quint64, OutCheck> m_outChecks; // by serial
};

} // namespace korvane
