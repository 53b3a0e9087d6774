#pragma once

// The network side of the reachability monitor: one ICMP echo request per
// call, answered later through Finished on the caller's thread. Ping() never
// waits for the network, so the main window can call it from a timer.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace korvane {

struct PingRequest {
    quint64 Serial = 0;        // told back with the result, so the caller knows which request ended
    int PingId = 0;            // the round-robin position of the node
    QString Key;               // the session key, to find the node again after the tree changed
    QString PingHostName;      // host name or address (IPv4 or IPv6)
    int PingTimeout = 1000;    // milliseconds to wait for the reply
    int PingTTL = 32;
    bool PingLookupReply = false;  // no reverse lookup of the replying address is ever made
};

struct PingResult {
    quint64 Serial = 0;
    int PingId = 0;
    QString Key;
    int ReplyTotal = 0;  // 0: no answer, no such name, or the request could not be sent
};

class Pinger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Every request ends in exactly one Finished, whatever happens on the way.
    virtual void Ping(const PingRequest& request) = 0;

Q_SIGNALS:
    void Finished(const korvane::PingResult& result);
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

    void Ping(const PingRequest& request) override;

    // Whether this thread's network namespace lets this process open an
    // unprivileged ICMP datagram socket of the family (AF_INET or AF_INET6).
    static bool DatagramSocketsAllowed(int family);
    // The ping program used when sockets are closed; empty when there is none.
    static QString PingProgram();

    struct TChannel;

private:
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    std::shared_ptr<TChannel> m_channel;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::PingRequest)
Q_DECLARE_METATYPE(korvane::PingResult)
