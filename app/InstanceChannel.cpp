/*
 * Builds the sending side of the instance channel and the helpers the listening side shares.
 * instanceSocketPath finds or makes a private folder and names one socket per configuration from a
 * hash of its settings file path. sendToRunningInstance then calls connectToInstanceSocket,
 * peerIsSameUser, sendAll and readLine in that order on one descriptor, closed again on every way
 * out. No state outlives a call.
 */
#include "app/InstanceChannel.h"

#include "config/Config.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane {

namespace {

// lupdate files the texts of functions in namespace korvane under "korvane".
QString tr(const char* text)
{
    return QCoreApplication::translate("korvane", text);
}

// The folder exists as a real folder (not a link), is ours and closed to
// everyone else; made so when missing.
bool ensurePrivateFolder(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is let through, so an existing folder goes on to the checks below, which alone decide
    // whether it is accepted.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = tr("Cannot make the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR and is refused.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = tr("%1 is not a folder.").arg(path);
        return false;
    }
    // Mode 0700 passes; 0750 or 0701 fails, since 077 keeps only the group and other bits.
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        *error = tr("The folder %1 belongs to someone else or others may enter it.").arg(path);
        return false;
    }
    return true;
}

// The user's folder for the sockets, made when missing.
QString socketFolder(QString* error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString base = QFile::decodeName(runtime);
    // A relative XDG_RUNTIME_DIR counts as missing, as does an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        // Without a runtime folder: a folder of our own under /tmp, checked as strictly.
        const QString own = QStringLiteral("/tmp/korvane-%1").arg(::getuid());
        return ensurePrivateFolder(own, error) ? own : QString();
    }
    const QString folder = base + QStringLiteral("/korvane");
    return ensurePrivateFolder(folder, error) ? folder : QString();
}

// Reads up to the first line feed, within kInstanceExchangeMs.
bool readLine(int fd, QByteArray* line)
{
    QByteArray data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInstanceExchangeMs);
    while (!data.contains('\n')) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Each recv adds up to 4096 bytes, so data may pass kMaxInstanceMessage by that much
        // before this check gives up.
        if (left.count() <= 0 || data.size() > kMaxInstanceMessage)
            return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        // After an interrupted poll, the loop starts over and recomputes the time left, so the
        // deadline stays fixed.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // End of stream: the loop stops, and unless a line feed has already arrived, the check
        // below returns false.
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    // Bytes after the first line feed are dropped.
    const qsizetype end = data.indexOf('\n');
    if (end < 0)
        return false;
    *line = data.left(end);
    return true;
}

} // namespace

bool peerIsSameUser(int fd)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // A length other than the full struct is treated as failure rather than trusting partial data.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

bool instanceSocketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray native = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    // The zeroed address supplies the terminating NUL, so a path of exactly sizeof sun_path bytes
    // is refused as well.
    if (native.size() >= static_cast<qsizetype>(sizeof address->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, native.constData(), static_cast<size_t>(native.size()));
    return true;
}

bool sendAll(int fd, const QByteArray& data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n =
            ::send(fd, data.constData() + written, static_cast<size_t>(data.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

int connectToInstanceSocket(const QString& path)
{
    sockaddr_un address{};
    if (!instanceSocketAddress(path, &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, and callers such as sendToRunningInstance test it for ENOENT
        // or ECONNREFUSED.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

QString instanceSocketPath(const QString& configName, QString* error)
{
    const QString folder = socketFolder(error);
    if (folder.isEmpty())
        return {};
    // The settings file tells configurations apart (two homes may share a
    // configuration name); the name keeps the socket recognisable.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(settingsFilePath(configName)), QCryptographicHash::Sha256).toHex();
    // For example, "my work" encodes to "my%20work" and becomes "my_20work" below; the result is
    // cut to 40 characters, then joined by '-' to the first 16 hex digits of the digest.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(configName)).left(40);
    name.replace(QLatin1Char('%'), QLatin1Char('_'));
    return folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::fromLatin1(digest.left(16)) +
           QStringLiteral(".socket");
}

InstanceReply sendToRunningInstance(const QString& configName, const QJsonObject& request, QJsonObject* answer,
                                    QString* error)
{
    const QString path = instanceSocketPath(configName, error);
    if (path.isEmpty())
        return InstanceReply::Failed;
    const int fd = connectToInstanceSocket(path);
    if (fd < 0) {
        // ECONNREFUSED means a socket file exists but nothing listens on it, as after an instance
        // that ended without removing it.
        if (errno == ENOENT || errno == ECONNREFUSED)
            return InstanceReply::NoInstance;
        *error = tr("Cannot reach the running Korvane through %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return InstanceReply::Failed;
    }
    // Closes the descriptor on every return below, successful or not.
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    if (!peerIsSameUser(fd)) {
        *error = tr("%1 is held by a process of another user.").arg(path);
        return InstanceReply::Failed;
    }
    QByteArray line;
    // Compact JSON contains no line feed, so the appended one marks the end of the request for the
    // listener.
    if (!sendAll(fd, QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n') || !readLine(fd, &line)) {
        *error = tr("The running Korvane did not answer.");
        return InstanceReply::Failed;
    }
    // Invalid JSON and JSON arrays both fail the object check and count as an unreadable answer.
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        *error = tr("The running Korvane gave an answer that cannot be read.");
        return InstanceReply::Failed;
    }
    *answer = document.object();
    return InstanceReply::Answered;
}

} // namespace korvane
