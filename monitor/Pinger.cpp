#include "monitor/Pinger.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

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
constexpr int kSliceMs = 50;  // how often a waiting worker looks whether it should stop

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

struct PingAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
    const sockaddr* data() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// What a user may have typed as the address of a server; nothing else goes on
// to the resolver or the ping program.
QString hostToResolve(const QString& text)
{
    QString host = text.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Never a host: a leading "-" would read as an option to the ping program.
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return {};
    for (const QChar c : host) {
        if (c.isSpace() || c.unicode() < 0x20)
            return {};
    }
    // Names under .invalid never exist; asking a name server about them only
    // leaks what the user typed.
    QString bare = host.toLower();
    while (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    if (bare == QLatin1String("invalid") || bare.endsWith(QLatin1String(".invalid")))
        return {};
    return host;
}

bool resolve(const QString& host, PingAddress& address)
{
    // International names go to the resolver in their ASCII form.
    QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        name = host.toUtf8();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address instead of one per socket type
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) && ai->ai_addrlen <= sizeof(address.storage)) {
            std::memcpy(&address.storage, ai->ai_addr, ai->ai_addrlen);
            address.length = ai->ai_addrlen;
            ok = true;
            break;
        }
    }
    ::freeaddrinfo(found);
    return ok;
}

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

// One echo request through an unprivileged ICMP datagram socket. The kernel
// picks the identifier itself, so a reply is known by its sequence number and
// its source. Returns -1 when the system does not allow such sockets.
int echoBySocket(const PingAddress& address, const PingRequest& request, quint16 sequence)
{
    const bool v4 = address.family() == AF_INET;
    FileDescriptor fd(openDatagramSocket(address.family()));
    if (fd.get() < 0)
        return -1;
    const int ttl = request.ttl;
    if (v4)
        ::setsockopt(fd.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
    else
        ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof(ttl));

    unsigned char packet[8 + kPayloadSize] = {};
    packet[0] = v4 ? 8 : 128;  // echo request
    packet[6] = static_cast<unsigned char>(sequence >> 8);
    packet[7] = static_cast<unsigned char>(sequence & 0xff);
    for (int i = 0; i < kPayloadSize; ++i)
        packet[8 + i] = static_cast<unsigned char>(i);
    if (v4) {
        const quint16 sum = checksum(packet, sizeof(packet));
        packet[2] = static_cast<unsigned char>(sum >> 8);
        packet[3] = static_cast<unsigned char>(sum & 0xff);
    }  // the kernel sums ICMPv6 itself, over the pseudo header it alone knows
    if (::sendto(fd.get(), packet, sizeof(packet), 0, address.data(), address.length) < 0)
        return 0;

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
            return 1;
    }
    return 0;
}

// One echo request through the system's ping program, started with an
// argument list: the address is numeric by now, and "--" ends the options.
int echoByProgram(const PingAddress& address, const PingRequest& request)
{
    const QString program = IcmpPinger::pingProgram();
    const QString numeric = numericAddress(address);
    if (program.isEmpty() || numeric.isEmpty())
        return 0;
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
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(2000))
        return 0;
    // The program keeps to its own timeout; this only guards against a hung one.
    const QDeadlineTimer deadline(qint64(seconds) * 1000 + 3000);
    while (!process.waitForFinished(kSliceMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired() || stopRequested()) {
            process.kill();
            process.waitForFinished(1000);
            return 0;
        }
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? 1 : 0;
}

int echo(const PingRequest& request, PingMethod method, quint16 sequence)
{
    const QString host = hostToResolve(request.hostName);
    PingAddress address;
    if (host.isEmpty() || !resolve(host, address) || stopRequested())
        return 0;
    if (method != PingMethod::Program) {
        const int replies = echoBySocket(address, request, sequence);
        if (replies >= 0 || method == PingMethod::Socket)
            return qMax(0, replies);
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
        try {
            result.replyTotal = echo(request, m_method, ++m_sequence);
        } catch (...) {
            // Any failure on the way is an unanswered ping: the caller waits for one result per request.
            result.replyTotal = 0;
        }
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
    m_thread->setObjectName(QStringLiteral("ping worker"));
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
    const QString system = QStandardPaths::findExecutable(
        QStringLiteral("ping"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"),
                                 QStringLiteral("/sbin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ping")) : system;
}

} // namespace korvane
