#include "monitor/Pinger.h"

#include "monitor/HostAddress.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane {

// The worker hands results back through this, never through a bare pointer:
// the pinger may be destroyed while a lookup is still running.
struct IcmpPinger::Channel {
    QMutex mutex;
    IcmpPinger* receiver = nullptr;
};

namespace {

constexpr int kPayloadSize = 56;
constexpr int kSliceMs = 50; // how often a waiting worker looks whether it should stop

bool stopRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

using PingAddress = HostAddress;

QString numericAddress(const PingAddress& address)
{
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(address.data(), address.length, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}

bool sameHost(const PingAddress& a, const sockaddr_storage& b)
{
    if (a.family() != b.ss_family)
        return false;
    if (a.family() == AF_INET) {
        return reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(&b)->sin_addr.s_addr;
    }
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&a.storage)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(&b)->sin6_addr, sizeof(in6_addr)) == 0;
}

quint16 checksum(const unsigned char* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += quint32(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum & 0xffff);
}

int openDatagramSocket(int family)
{
    return ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    family == AF_INET ? int(IPPROTO_ICMP) : int(IPPROTO_ICMPV6));
}

// What one echo request came to.
struct Echo {
    int replies = 0;
    double rttMs = -1;
    ProbeError error = ProbeError::TimedOut;
};

Echo answered(double rttMs)
{
    return {1, rttMs, ProbeError::None};
}

// One echo request through an unprivileged ICMP datagram socket. The kernel
// picks the identifier itself, so a reply is known by its sequence number and
// its source. replies is -1 when the system does not allow such sockets.
Echo echoBySocket(const PingAddress& address, const PingRequest& request, quint16 sequence)
{
    const bool v4 = address.family() == AF_INET;
    FileDescriptor fd(openDatagramSocket(address.family()));
    if (fd.get() < 0)
        return {-1, -1, ProbeError::Failed};
    const int ttl = request.ttl;
    if (v4)
        ::setsockopt(fd.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
    else
        ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof(ttl));

    unsigned char packet[8 + kPayloadSize] = {};
    packet[0] = v4 ? 8 : 128; // echo request
    packet[6] = static_cast<unsigned char>(sequence >> 8);
    packet[7] = static_cast<unsigned char>(sequence & 0xff);
    for (int i = 0; i < kPayloadSize; ++i)
        packet[8 + i] = static_cast<unsigned char>(i);
    if (v4) {
        const quint16 sum = checksum(packet, sizeof(packet));
        packet[2] = static_cast<unsigned char>(sum >> 8);
        packet[3] = static_cast<unsigned char>(sum & 0xff);
    } // the kernel sums ICMPv6 itself, over the pseudo header it alone knows
    QElapsedTimer clock;
    clock.start();
    if (::sendto(fd.get(), packet, sizeof(packet), 0, address.data(), address.length) < 0) {
        const bool unreachable = errno == ENETUNREACH || errno == EHOSTUNREACH;
        return {0, -1, unreachable ? ProbeError::NoRoute : ProbeError::Failed};
    }

    const QDeadlineTimer deadline(request.timeoutMs);
    while (!deadline.hasExpired() && !stopRequested()) {
        pollfd waiting{fd.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(qMin<qint64>(kSliceMs, deadline.remainingTime())));
        if (ready <= 0)
            continue;
        unsigned char reply[1500];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t size =
            ::recvfrom(fd.get(), reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 8)
            continue;
        const bool isReply = reply[0] == (v4 ? 0 : 129) && reply[1] == 0;
        const quint16 replySequence = quint16(reply[6] << 8 | reply[7]);
        if (isReply && replySequence == sequence && sameHost(address, from))
            return answered(double(clock.nsecsElapsed()) / 1e6);
    }
    return {};
}

// One echo request through the system's ping program, started with an
// argument list: the address is numeric by now, and "--" ends the options.
// The round trip of "64 bytes from ...: icmp_seq=1 ttl=64 time=0.045 ms"
// ("time<1 ms" on some systems), -1 when the text has none.
double replyTimeMs(const QString& output)
{
    for (qsizetype at = output.indexOf(QLatin1String("time")); at >= 0;
         at = output.indexOf(QLatin1String("time"), at + 1)) {
        qsizetype p = at + 4;
        if (p >= output.size() || (output.at(p) != u'=' && output.at(p) != u'<'))
            continue;
        const qsizetype start = ++p;
        while (p < output.size() && output.at(p).isDigit() && output.at(p).unicode() < 0x80)
            ++p;
        if (p == start)
            continue;
        if (p + 1 < output.size() && output.at(p) == u'.' && output.at(p + 1).isDigit() &&
            output.at(p + 1).unicode() < 0x80) {
            p += 2;
            while (p < output.size() && output.at(p).isDigit() && output.at(p).unicode() < 0x80)
                ++p;
        }
        const qsizetype end = p;
        if (p < output.size() && output.at(p) == u' ')
            ++p;
        if (QStringView(output).mid(p, 2) == QLatin1String("ms"))
            return QStringView(output).mid(start, end - start).toDouble();
    }
    return -1;
}

Echo echoByProgram(const PingAddress& address, const PingRequest& request)
{
    const QString program = IcmpPinger::pingProgram();
    const QString numeric = numericAddress(address);
    if (program.isEmpty() || numeric.isEmpty())
        return {0, -1, ProbeError::Failed};
    const int seconds = qMax(1, (request.timeoutMs + 999) / 1000);
    QStringList arguments{
        QStringLiteral("-n"),         QStringLiteral("-c"),
        QStringLiteral("1"),          QStringLiteral("-W"),
        QString::number(seconds),     QStringLiteral("-t"),
        QString::number(request.ttl), address.family() == AF_INET6 ? QStringLiteral("-6") : QStringLiteral("-4"),
        QStringLiteral("--"),         numeric};
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels); // a few lines: the reply's time, or why none came
    process.start();
    if (!process.waitForStarted(2000))
        return {0, -1, ProbeError::Failed};
    // The program keeps to its own timeout; this only guards against a hung one.
    const QDeadlineTimer deadline(qint64(seconds) * 1000 + 3000);
    while (!process.waitForFinished(kSliceMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired() || stopRequested()) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        return answered(replyTimeMs(output));
    }
    if (output.contains(QLatin1String("nreachable")))
        return {0, -1, ProbeError::NoRoute};
    return {0, -1, process.exitCode() == 1 ? ProbeError::TimedOut : ProbeError::Failed};
}

Echo echo(const PingRequest& request, PingMethod method, quint16 sequence)
{
    const QString host = hostToResolve(request.hostName);
    if (host.isEmpty())
        return {0, -1, ProbeError::BadAddress};
    PingAddress address;
    ProbeError error = ProbeError::None;
    if (!resolveHost(host, address, &error))
        return {0, -1, error};
    if (stopRequested())
        return {};
    if (method != PingMethod::Program) {
        const Echo bySocket = echoBySocket(address, request, sequence);
        if (bySocket.replies >= 0)
            return bySocket;
        if (method == PingMethod::Socket)
            return {0, -1, ProbeError::Failed};
    }
    return echoByProgram(address, request);
}

class PingWorker : public QObject {
public:
    PingWorker(PingMethod method, std::shared_ptr<IcmpPinger::Channel> channel)
        : m_method(method), m_channel(std::move(channel))
    {
    }

    void run(const PingRequest& request)
    {
        PingResult result;
        result.serial = request.serial;
        result.pingId = request.pingId;
        result.key = request.key;
        // echo() answers every failure on the way with an Echo of its own (the
        // caller waits for one result per request); it throws nothing.
        const Echo reply = echo(request, m_method, ++m_sequence);
        result.replyTotal = reply.replies;
        result.rttMs = reply.rttMs;
        result.error = reply.error;
        QMutexLocker lock(&m_channel->mutex);
        if (IcmpPinger* receiver = m_channel->receiver) {
            QMetaObject::invokeMethod(
                receiver, [receiver, result] { Q_EMIT receiver->finished(result); }, Qt::QueuedConnection);
        }
    }

private:
    PingMethod m_method;
    std::shared_ptr<IcmpPinger::Channel> m_channel;
    quint16 m_sequence = 0;
};

} // namespace

IcmpPinger::IcmpPinger(PingMethod method, QObject* parent)
    : Pinger(parent), m_thread(new QThread), m_channel(std::make_shared<Channel>())
{
    qRegisterMetaType<PingResult>();
    m_channel->receiver = this;
    m_thread->setObjectName(QStringLiteral("pingWorker"));
    m_worker = new PingWorker(method, m_channel);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

IcmpPinger::~IcmpPinger()
{
    {
        QMutexLocker lock(&m_channel->mutex);
        m_channel->receiver = nullptr;
    }
    m_thread->requestInterruption();
    m_thread->quit();
    // Echo waits and the ping program stop at once when asked; only a name
    // lookup cannot be cut short. A worker still out then is not waited for:
    // it ends by itself, or with the program.
    if (m_thread->wait(QDeadlineTimer(1500))) {
        delete m_worker;
        delete m_thread;
    } else {
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
}

void IcmpPinger::ping(const PingRequest& request)
{
    auto* worker = static_cast<PingWorker*>(m_worker);
    QMetaObject::invokeMethod(
        worker, [worker, request] { worker->run(request); }, Qt::QueuedConnection);
}

bool IcmpPinger::datagramSocketsAllowed(int family)
{
    FileDescriptor fd(openDatagramSocket(family));
    return fd.get() >= 0;
}

QString IcmpPinger::pingProgram()
{
    // The system's own first: a ping program earlier on a user's PATH would
    // be handed every address of the session file.
    const QString system =
        QStandardPaths::findExecutable(QStringLiteral("ping"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                                                QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ping")) : system;
}

} // namespace korvane
