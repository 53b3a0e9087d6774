/*
 * Checks one service port per request by a TCP connect, each on a detached thread of its own. A
 * request's thread resolves the host, rejects an empty host or port 0, and polls a non-blocking
 * connect in 50 ms slices until it ends, the deadline passes or a stop is asked. The result goes
 * back queued to the checker's thread through a shared channel. The destructor clears the receiver
 * and sets the stop flag, so threads still running end soon and their results are dropped.
 */
#include "monitor/ServiceChecker.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace korvane {

// The threads hand results back through this, never through a bare pointer:
// the checker may be gone before a look-up ends.
struct TcpServiceChecker::Channel {
    QMutex mutex;
    TcpServiceChecker* receiver = nullptr;
    // Set only by the destructor; a check reads it after the name lookup and between poll slices.
    QAtomicInt stop{0};
};

namespace {

constexpr int kSliceMs = 50; // how often a waiting check looks whether it should stop

// Maps a connect errno to a ProbeError: for example ECONNREFUSED gives Refused, and any code not
// listed, 0 included, gives Failed, so connectTo() replaces it with None on success.
ProbeError errorOf(int code)
{
    switch (code) {
    case ECONNREFUSED:
        return ProbeError::Refused;
    case ETIMEDOUT:
        return ProbeError::TimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
        return ProbeError::NoRoute;
    default:
        return ProbeError::Failed;
    }
}

void connectTo(const HostAddress& address, int timeoutMs, const QAtomicInt& stop, ServiceCheckResult& result)
{
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = ProbeError::Failed;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(timeoutMs);
    int code = ::connect(fd, address.data(), address.length) == 0 ? 0 : errno;
    if (code == EINPROGRESS) {
        // Preset so that a deadline or stop reached before the socket turns writable reports
        // TimedOut.
        code = ETIMEDOUT;
        while (!deadline.hasExpired() && !stop.loadRelaxed()) {
            pollfd waiting{fd, POLLOUT, 0};
            const int ready = ::poll(&waiting, 1, int(qMin<qint64>(kSliceMs, deadline.remainingTime())));
            // A poll error other than EINTR ends the wait and leaves TimedOut; EINTR and an empty
            // slice go round again.
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            int soError = 0;
            socklen_t length = sizeof(soError);
            // Writability means the connect ended; SO_ERROR tells how, 0 meaning connected.
            code = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 ? soError : errno;
            break;
        }
    }
    if (code == 0) {
        result.answered = true;
        result.rttMs = double(clock.nsecsElapsed()) / 1e6;
    }
    result.error = errorOf(code);
    if (code == 0)
        result.error = ProbeError::None;
    ::close(fd);
}

ServiceCheckResult runCheck(const ServiceCheckRequest& request, const QAtomicInt& stop)
{
    ServiceCheckResult result;
    result.serial = request.serial;
    result.key = request.key;
    const QString host = hostToResolve(request.hostName);
    if (host.isEmpty()) {
        result.error = ProbeError::BadAddress;
        return result;
    }
    if (request.port == 0) {
        result.error = ProbeError::BadPort;
        return result;
    }
    HostAddress address;
    if (!resolveHost(host, address, &result.error))
        return result;
    // The lookup cannot be cut short, so the stop is looked at only once it returns.
    if (stop.loadRelaxed()) {
        result.error = ProbeError::Failed;
        return result;
    }
    address.setPort(request.port);
    connectTo(address, request.timeoutMs, stop, result);
    return result;
}

void deliver(const std::shared_ptr<TcpServiceChecker::Channel>& channel, const ServiceCheckResult& result)
{
    // The lock is held while posting, so the destructor cannot clear the receiver in the middle of
    // a post; once it has, results are dropped.
    QMutexLocker lock(&channel->mutex);
    if (TcpServiceChecker* receiver = channel->receiver) {
        QMetaObject::invokeMethod(
            receiver, [receiver, result] { Q_EMIT receiver->finished(result); }, Qt::QueuedConnection);
    }
}

} // namespace

TcpServiceChecker::TcpServiceChecker(QObject* parent) : ServiceChecker(parent), m_channel(std::make_shared<Channel>())
{
    qRegisterMetaType<ServiceCheckResult>();
    m_channel->receiver = this;
}

TcpServiceChecker::~TcpServiceChecker()
{
    Channel* channel = m_channel.get();
    if (!channel)
        return;
    QMutexLocker lock(&channel->mutex);
    channel->receiver = nullptr;
    channel->stop.storeRelaxed(1);
}

void TcpServiceChecker::check(const ServiceCheckRequest& request)
{
    // This copy is what keeps the channel alive for the thread after the checker is destroyed.
    std::shared_ptr<Channel> channel = m_channel;
    try {
        // runCheck() answers every failure on the way with a result of its own
        // (the caller waits for one result per request); it throws nothing.
        std::thread([channel, request] { deliver(channel, runCheck(request, channel->stop)); }).detach();
    } catch (const std::system_error&) {
        // std::thread throws this when the system gives no more threads: the
        // check ends at once, unanswered.
        deliver(channel, ServiceCheckResult{request.serial, request.key, false, -1, ProbeError::Failed});
    }
}

} // namespace korvane
