#include "app/InstanceServer.h"

#include "app/InstanceChannel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

InstanceServer::InstanceServer(const QString& configName, QObject* parent)
    : QObject(parent), m_configName(configName)
{
}

InstanceServer::~InstanceServer()
{
    // QLocalServer removes its socket file when it closes.
    if (m_server)
        m_server->close();
}

bool InstanceServer::listen(QString* error)
{
    m_path = instanceSocketPath(m_configName, error);
    if (m_path.isEmpty())
        return false;
    // Two instances starting at the same moment: one looks and listens at a time.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kInstanceExchangeMs)) {
        *error = tr("Another Korvane holds %1.").arg(lock.fileName());
        return false;
    }
    const QByteArray native = QFile::encodeName(m_path);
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        *error = tr("Cannot listen on %1: %2").arg(m_path, m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that says nothing is let go.
        QTimer::singleShot(kInstanceExchangeMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void InstanceServer::readRequest(QLocalSocket* socket)
{
    if (socket->property("answered").toBool())
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxInstanceMessage)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxInstanceMessage).trimmed();
    socket->setProperty("answered", true);
    const QJsonDocument document = QJsonDocument::fromJson(line);
    InstanceAnswer reply{2, {}, tr("The request cannot be read.")};
    if (document.isObject()) {
        const QJsonObject request = document.object();
        reply = answer(request.value(QStringLiteral("command")).toString(),
                       request.value(QStringLiteral("name")).toString());
    }
    const QJsonObject json{{QStringLiteral("exit"), reply.exitCode},
                           {QStringLiteral("out"), reply.out},
                           {QStringLiteral("err"), reply.err}};
    socket->write(QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
    socket->disconnectFromServer();
}

InstanceAnswer InstanceServer::answer(const QString& command, const QString& name)
{
    if (command != QLatin1String("raise") && command != QLatin1String("open"))
        return {2, {}, tr("Unknown request \"%1\".").arg(command)};
    // Found or not, the user looks at this window next.
    Q_EMIT raiseRequested();
    if (command == QLatin1String("raise"))
        return {0, tr("Korvane is already running (configuration %1); its window was brought to the front.")
                       .arg(m_configName), {}};
    InstanceAnswer reply;
    Q_EMIT openRequested(name, &reply);
    return reply;
}

} // namespace korvane
