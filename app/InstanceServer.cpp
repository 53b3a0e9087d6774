#include "app/InstanceServer.h"

#include "app/InstanceChannel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane {

// One connection of a later start: its socket (closed with it) and what it
// has sent so far.
class InstanceServer::Connection : public QObject {
public:
    Connection(int fd, QObject* parent) : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this) {}
    ~Connection() override { ::close(m_fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return m_fd; }
    QSocketNotifier& notifier() { return m_notifier; }
    QByteArray received;

private:
    int m_fd;
    QSocketNotifier m_notifier;
};

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An exclusive lock on the file at path within timeoutMs: its open
// descriptor, or -1. The lock goes with the descriptor, so also with a holder
// that is killed; releaseLock() removes the file again, as Qt's lock files do.
int lockWithin(const QByteArray& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return -1;
            }
            QThread::msleep(10);
        }
        // The holder before may have removed the file meanwhile: the lock
        // counts only on the file that is still there.
        struct stat locked {};
        struct stat current {};
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &current) == 0 && locked.st_dev == current.st_dev &&
            locked.st_ino == current.st_ino)
            return fd;
        ::close(fd);
    }
}

void releaseLock(const QByteArray& path, int fd)
{
    ::unlink(path.constData());
    ::close(fd);
}

} // namespace

InstanceServer::InstanceServer(const QString& configName, QObject* parent) : QObject(parent), m_configName(configName)
{
}

InstanceServer::~InstanceServer()
{
    if (m_listener >= 0) {
        delete m_listenerNotifier;
        ::close(m_listener);
        // The socket file goes with the server, as after a normal end.
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool InstanceServer::listen(QString* error)
{
    m_path = instanceSocketPath(m_configName, error);
    if (m_path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(m_path);
    // Two instances starting at the same moment: one looks and listens at a time.
    const QString lockName = m_path + QStringLiteral(".lock");
    const QByteArray nativeLock = QFile::encodeName(lockName);
    const int lock = lockWithin(nativeLock, kInstanceExchangeMs);
    if (lock < 0) {
        *error = tr("Another Korvane holds %1.").arg(lockName);
        return false;
    }
    const auto unlock = qScopeGuard([&nativeLock, lock] { releaseLock(nativeLock, lock); });
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        const int fd = connectToInstanceSocket(m_path);
        if (fd >= 0) {
            ::close(fd);
            *error = tr("Another Korvane of this configuration is running.");
            return false;
        }
        // Nobody answers: an instance ended without removing it. Only a socket
        // of our own is taken away, never anything else found there.
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid() || ::unlink(native.constData()) != 0) {
            *error = tr("%1 is in the way and cannot be removed.").arg(m_path);
            return false;
        }
    }
    sockaddr_un address{};
    if (!instanceSocketAddress(m_path, &address)) {
        *error = tr("Cannot listen on %1: %2").arg(m_path, systemError());
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The folder is closed to everyone else (instanceSocketPath); the socket
    // is the user's alone as well.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(native.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        *error = tr("Cannot listen on %1: %2").arg(m_path, systemError());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_listener = fd;
    m_listenerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // all taken (or the system is out of descriptors: the next start finds no answer)
        }
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* connection = new Connection(fd, this);
        // A client that says nothing is let go.
        QTimer::singleShot(kInstanceExchangeMs, connection, [connection] { connection->deleteLater(); });
        connect(&connection->notifier(), &QSocketNotifier::activated, this,
                [this, connection] { readRequest(connection); });
    }
}

void InstanceServer::readRequest(Connection* connection)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(connection->fd(), buffer, sizeof buffer, 0);
        if (n > 0) {
            connection->received.append(buffer, n);
            if (connection->received.size() > kMaxInstanceMessage)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Gone, or an error, before a whole line: nothing to answer.
        connection->notifier().setEnabled(false);
        connection->deleteLater();
        return;
    }
    const qsizetype end = connection->received.indexOf('\n');
    if (end < 0 || end >= kMaxInstanceMessage) {
        if (connection->received.size() > kMaxInstanceMessage) {
            connection->notifier().setEnabled(false);
            connection->deleteLater();
        }
        return;
    }
    connection->notifier().setEnabled(false);
    const QJsonDocument document = QJsonDocument::fromJson(connection->received.left(end).trimmed());
    InstanceAnswer reply{2, {}, tr("The request cannot be read.")};
    // Answering may run the event loop (the start-up file is read first).
    const QPointer<Connection> guard(connection);
    if (document.isObject()) {
        const QJsonObject request = document.object();
        reply = answer(request.value(QStringLiteral("command")).toString(),
                       request.value(QStringLiteral("name")).toString());
    }
    if (!guard)
        return;
    const QJsonObject json{{QStringLiteral("exit"), reply.exitCode},
                           {QStringLiteral("out"), reply.out},
                           {QStringLiteral("err"), reply.err}};
    const QByteArray line = QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
    // One short answer: sent whole, waiting at most as long as the sender
    // waits for it.
    const int fd = connection->fd();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const timeval limit{kInstanceExchangeMs / 1000, (kInstanceExchangeMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sendAll(fd, line); // a sender that went has nobody to read it
    connection->deleteLater();
}

InstanceAnswer InstanceServer::answer(const QString& command, const QString& name)
{
    if (command != QLatin1String("raise") && command != QLatin1String("open"))
        return {2, {}, tr("Unknown request \"%1\".").arg(command)};
    // Found or not, the user looks at this window next.
    Q_EMIT raiseRequested();
    if (command == QLatin1String("raise"))
        return {
            0,
            tr("Korvane is already running (configuration %1); its window was brought to the front.").arg(m_configName),
            {}};
    InstanceAnswer reply;
    Q_EMIT openRequested(name, &reply);
    return reply;
}

} // namespace korvane
