#include "monitor/PingScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>

namespace korvane {

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::min();

QString roundTrip(double ms)
{
    return QString::number(ms, 'f', ms < 1 ? 2 : ms < 100 ? 1 : 0) + QStringLiteral(" ms");
}

QString outcomeText(const ProbeOutcome& outcome)
{
    if (!outcome.known)
        return QCoreApplication::translate("korvane::PingScheduler", "not checked yet");
    if (outcome.answered)
        return outcome.rttMs >= 0 ? QCoreApplication::translate("korvane::PingScheduler", "answered in %1")
                                        .arg(roundTrip(outcome.rttMs))
                                  : QCoreApplication::translate("korvane::PingScheduler", "answered");
    return probeErrorText(outcome.error);
}

} // namespace

int PingTree::findSession(const QString& key, int hint) const
{
    const int count = nodeCount();
    if (hint >= 0 && hint < count && isSessionAt(hint) && keyAt(hint) == key)
        return hint;
    for (int position = 0; position < count; ++position) {
        if (isSessionAt(position) && keyAt(position) == key)
            return position;
    }
    return -1;
}

int reachImageIndex(bool rdp, ReachState state)
{
    switch (state) {
    case ReachState::NotChecked:
        break;
    case ReachState::Answers:
        return rdp ? 6 : 5;
    case ReachState::PortSilent:
        return rdp ? 9 : 8;
    case ReachState::Down:
        return rdp ? 11 : 10;
    }
    return rdp ? 4 : 3;
}

ReachState reachState(ReachChecks checks, const ProbeOutcome& ping, const ProbeOutcome& service)
{
    switch (checks) {
    case ReachChecks::IcmpOnly:
        return !ping.known ? ReachState::NotChecked : ping.answered ? ReachState::Answers : ReachState::Down;
    case ReachChecks::TcpOnly:
        return !service.known ? ReachState::NotChecked : service.answered ? ReachState::Answers : ReachState::Down;
    case ReachChecks::Both:
        break;
    }
    // The port answering settles it, whatever became of the ping (many
    // networks drop ICMP); a silent port needs the ping's answer to tell
    // "the host is there" from "nothing is there".
    if (service.known && service.answered)
        return ReachState::Answers;
    if (service.known && ping.known)
        return ping.answered ? ReachState::PortSilent : ReachState::Down;
    return ReachState::NotChecked;
}

QString reachText(ReachChecks checks, const ProbeOutcome& ping, const ProbeOutcome& service, quint16 port)
{
    const bool pings = pingsHosts(checks);
    const bool ports = checksServicePorts(checks);
    QDateTime last;
    if (pings && ping.known)
        last = ping.checkedAt;
    if (ports && service.known && (!last.isValid() || service.checkedAt > last))
        last = service.checkedAt;
    if (!last.isValid())
        return {};
    QStringList lines{QCoreApplication::translate("korvane::PingScheduler", "Last check %1")
                          .arg(last.toString(QStringLiteral("HH:mm:ss")))};
    if (pings)
        lines << QCoreApplication::translate("korvane::PingScheduler", "Ping: %1").arg(outcomeText(ping));
    if (ports)
        lines << (port ? QCoreApplication::translate("korvane::PingScheduler", "Port %1: %2")
                             .arg(port)
                             .arg(outcomeText(service))
                       : QCoreApplication::translate("korvane::PingScheduler", "Port: %1").arg(outcomeText(service)));
    return lines.join(QLatin1Char('\n'));
}

PingScheduler::PingScheduler(PingTree& tree, Pinger& pinger, QTimer& timer, QObject* parent)
    : PingScheduler(tree, pinger, nullptr, timer, parent)
{
}

PingScheduler::PingScheduler(PingTree& tree, Pinger& pinger, ServiceChecker* checker, QTimer& timer, QObject* parent)
    : QObject(parent), m_tree(tree), m_pinger(pinger), m_checker(checker), m_timer(timer),
      m_clock([] { return QDeadlineTimer::current().deadline(); })
{
    connect(&m_pinger, &Pinger::finished, this, &PingScheduler::pingFinished);
    if (m_checker)
        connect(m_checker, &ServiceChecker::finished, this, &PingScheduler::serviceCheckFinished);
    else
        m_checks = ReachChecks::IcmpOnly;
}

void PingScheduler::setChecks(ReachChecks checks)
{
    if (!m_checker)
        checks = ReachChecks::IcmpOnly;
    if (checks == m_checks)
        return;
    m_checks = checks;
    const int count = m_tree.nodeCount();
    for (int position = 0; position < count; ++position) {
        if (m_tree.isSessionAt(position))
            showState(position);
    }
    resumeIfReady();
}

void PingScheduler::pingNext()
{
    m_timer.stop();
    m_roundHeld = false;
    m_waitingForRows = false;
    const bool pings = pingsHosts(m_checks);
    const bool ports = checksServicePorts(m_checks);
    if (ports && m_checksInFlight >= kMaxChecksInFlight) {
        // Goes on when a check ends.
        m_roundHeld = true;
        return;
    }
    const int count = m_tree.nodeCount();
    if (count == 0) {
        m_waitingForRows = true; // off until rows come
        return;
    }
    ++m_position;
    if (m_position >= count)
        m_position = 0;
    m_tree.setCurrentItem(m_position);
    if (!m_tree.isSessionAt(m_position)) {
        m_timer.start();
        return;
    }
    if (pings) {
        PingRequest request;
        request.serial = ++m_lastSerial;
        request.pingId = m_position;
        request.key = m_tree.keyAt(m_position);
        request.hostName = m_tree.hostNameAt(m_position);
        // The timer stays off until this request's result is in.
        m_pingOut = true;
        m_pinger.ping(request);
    }
    if (ports) {
        startServiceCheck(m_position);
        if (!pings)
            showState(m_position); // a port checked lately shows its answer at once
    }
    m_roundHeld = true;
    resumeIfReady();
}

QString PingScheduler::endpointKey(int position, quint16* port, QString* host) const
{
    const QString name = hostToResolve(m_tree.hostNameAt(position)).toLower();
    const quint16 number = m_tree.portAt(position);
    if (port)
        *port = number;
    if (host)
        *host = name;
    if (name.isEmpty() || number == 0)
        return QStringLiteral("session ") + m_tree.keyAt(position); // never goes out
    return name + QLatin1Char(' ') + QString::number(number);
}

void PingScheduler::startServiceCheck(int position)
{
    quint16 port = 0;
    QString host;
    const QString key = endpointKey(position, &port, &host);
    Endpoint& endpoint = m_endpoints[key];
    const qint64 now = m_clock();
    if (host.isEmpty() || port == 0) {
        // Refused here already: such an address or port never reaches the network.
        endpoint.outcome = {true, false, -1, host.isEmpty() ? ProbeError::BadAddress : ProbeError::BadPort,
                            QDateTime::currentDateTime()};
        return;
    }
    if (endpoint.inFlight || (endpoint.startedAt != kNever && now - endpoint.startedAt < kServiceCheckIntervalMs))
        return;
    if (m_checksInFlight >= kMaxChecksInFlight)
        return;
    endpoint.inFlight = true;
    endpoint.startedAt = now;
    ++m_checksInFlight;
    ServiceCheckRequest request;
    request.serial = ++m_lastCheckSerial;
    request.key = m_tree.keyAt(position);
    request.hostName = m_tree.hostNameAt(position);
    request.port = port;
    m_outChecks.insert(request.serial, {key, position});
    m_checker->check(request);
}

void PingScheduler::showState(int position)
{
    const QString key = m_tree.keyAt(position);
    quint16 port = 0;
    const ProbeOutcome service = m_endpoints.value(endpointKey(position, &port)).outcome;
    const ProbeOutcome ping = m_pings.value(key);
    m_tree.setImageIndex(position, reachImageIndex(m_tree.isRdpAt(position), reachState(m_checks, ping, service)));
    m_tree.setReachText(position, reachText(m_checks, ping, service, port));
}

void PingScheduler::treeChanged()
{
    if (!m_waitingForRows)
        return;
    m_waitingForRows = false;
    m_timer.start();
}

void PingScheduler::resumeIfReady()
{
    if (!m_roundHeld || m_pingOut)
        return;
    if (checksServicePorts(m_checks) && m_checksInFlight >= kMaxChecksInFlight)
        return;
    m_roundHeld = false;
    m_timer.start();
}

void PingScheduler::pingFinished(const PingResult& result)
{
    m_pings.insert(result.key,
                   {true, result.replyTotal != 0, result.rttMs, result.error, QDateTime::currentDateTime()});
    // Found by its key: a rebuild or a deletion may have moved the node
    // since the request left, or removed it (the result is then dropped).
    const int position = m_tree.findSession(result.key, result.pingId);
    if (position >= 0)
        showState(position);
    // Only the newest request paces the round. A request sent before a rebuild
    // that restarted the timer would otherwise keep a second round going
    // beside the first for good.
    if (result.serial == m_lastSerial) {
        m_pingOut = false;
        resumeIfReady();
    }
}

void PingScheduler::serviceCheckFinished(const ServiceCheckResult& result)
{
    const auto out = m_outChecks.constFind(result.serial);
    if (out == m_outChecks.cend())
        return;
    const OutCheck check = out.value();
    m_outChecks.erase(out);
    --m_checksInFlight;
    Endpoint& endpoint = m_endpoints[check.endpoint];
    endpoint.inFlight = false;
    endpoint.outcome = {true, result.answered, result.rttMs, result.error, QDateTime::currentDateTime()};
    const int position = m_tree.findSession(result.key, check.position);
    if (position >= 0)
        showState(position);
    resumeIfReady();
}

} // namespace korvane
