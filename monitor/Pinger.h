#pragma once

// The network side of the reachability monitor: one ICMP echo request per
// call, answered later through finished() on the caller's thread. ping() never
// waits for the network, so the main window can call it from a timer.

#include "monitor/HostAddress.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace korvane {

struct PingRequest {
    quint64 serial = 0;   // told back with the result, so the caller knows which request ended
    int pingId = 0;       // the round-robin position of the node
    QString key;          // the session key, to find the node again after the tree changed
    QString hostName;     // host name or address (IPv4 or IPv6)
    int timeoutMs = 1000; // milliseconds to wait for the reply
    int ttl = 32;
    bool lookupReply = false; // no reverse lookup of the replying address is ever made
};

struct PingResult {
    quint64 serial = 0;
    int pingId = 0;
    QString key;
    int replyTotal = 0; // 0: no answer, no such name, or the request could not be sent
    double rttMs = -1;  // the echo's round trip; -1 when not known
    ProbeError error = ProbeError::None; // why there was no answer
};

class Pinger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Every request ends in exactly one finished(), whatever happens on the way.
    virtual void ping(const PingRequest& request) = 0;

Q_SIGNALS:
    void finished(const korvane::PingResult& result);
};

enum class PingMethod {
    Auto,     // a datagram socket where the system allows it, else the ping program
    Socket,   // unprivileged ICMP datagram sockets only
    Program,  // the system's ping program only
};

// Sends the echo requests from a worker thread of its own, one at a time.
// Names are resolved there too: a silent name server can hold a lookup for
// seconds. Korvane never needs root for this: where the system keeps ICMP
// datagram sockets closed (net.ipv4.ping_group_range), the system's ping
// program, which carries the capability itself, does the sending.
class IcmpPinger : public Pinger {
    Q_OBJECT
public:
    explicit IcmpPinger(PingMethod method = PingMethod::Auto, QObject* parent = nullptr);
    ~IcmpPinger() override;

    void ping(const PingRequest& request) override;

    // Whether this thread's network namespace lets this process open an
    // unprivileged ICMP datagram socket of the family (AF_INET or AF_INET6).
    static bool datagramSocketsAllowed(int family);
    // The ping program used when sockets are closed; empty when there is none.
    static QString pingProgram();

    struct Channel;

private:
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    std::shared_ptr<Channel> m_channel;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::PingRequest)
Q_DECLARE_METATYPE(korvane::PingResult)
