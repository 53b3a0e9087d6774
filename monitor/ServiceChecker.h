#pragma once

// The TCP side of the reachability monitor: whether a session's service port
// answers. One non-blocking connect per call, answered later through
// finished() on the caller's thread; check() never waits for the network.

#include "monitor/HostAddress.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace korvane {

struct ServiceCheckRequest {
    quint64 serial = 0;   // told back with the result
    QString key;          // the session key that asked
    QString hostName;     // host name or address (IPv4 or IPv6, brackets allowed)
    quint16 port = 0;     // 0 is no port: refused without a connect
    int timeoutMs = 1000; // for the connect; the look-up before it is not counted
};

struct ServiceCheckResult {
    quint64 serial = 0;
    QString key;
    bool answered = false; // the connection was accepted (and closed again at once)
    double rttMs = -1;     // connect() to the handshake's end; -1 when it did not end
    ProbeError error = ProbeError::None;
};

class ServiceChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Every request ends in exactly one finished(), whatever happens on the way.
    // The caller keeps the number of checks in flight.
    virtual void check(const ServiceCheckRequest& request) = 0;

Q_SIGNALS:
    void finished(const korvane::ServiceCheckResult& result);
};

// Each check runs on a short-lived thread of its own: the name look-up may
// take seconds and must hold up neither the user interface nor the other
// checks. The connect itself is non-blocking and waited for with poll().
// Addresses that hostToResolve() refuses never reach the resolver. The
// checker may be destroyed while checks are out: they stop within 50 ms
// (a look-up ends by itself) and their results go nowhere.
class TcpServiceChecker : public ServiceChecker {
    Q_OBJECT
public:
    explicit TcpServiceChecker(QObject* parent = nullptr);
    ~TcpServiceChecker() override;

    void check(const ServiceCheckRequest& request) override;

    struct Channel;

private:
    std::shared_ptr<Channel> m_channel;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::ServiceCheckRequest)
Q_DECLARE_METATYPE(korvane::ServiceCheckResult)
