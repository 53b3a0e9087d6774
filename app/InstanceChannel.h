#pragma once

// One running Korvane per configuration and user: the first one listens on a
// local socket, and a later start (a plain one, or "korvane open NAME") hands
// its request to it instead of opening the same session file a second time.
//
// The socket lies in a folder only the user may enter ($XDG_RUNTIME_DIR/korvane,
// else /tmp/korvane-UID, made 0700 and refused when it is someone else's or
// open to others), one socket per configuration (its name and settings file),
// readable and writable by the user alone; both ends check that the other is
// a process of the same user. A request is one line of JSON, the answer one
// line of JSON: {"exit": code, "out": text, "err": text}.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace korvane {

// The socket of a configuration; empty, with error saying why, when no safe
// folder can be had.
QString instanceSocketPath(const QString& configName, QString* error);

// What the sending side got.
enum class InstanceReply {
    Answered,   // the running instance answered: *answer holds it
    NoInstance, // none listens (no socket, or one a crashed instance left)
    Failed,     // one listens but the exchange failed: *error says why
};

// Sends request to the running instance of the configuration and waits for its
// answer (a few seconds at most). Plain system calls: it needs neither a
// display nor Qt's event loop.
InstanceReply sendToRunningInstance(const QString& configName, const QJsonObject& request, QJsonObject* answer,
                                    QString* error);

// The listening side, in the running instance.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Answers one request; may act after answering (through a queued call).
    using Handler = std::function<QJsonObject(const QJsonObject& request)>;

    InstanceServer(const QString& configName, Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening. A socket file that no instance answers on any more is
    // removed first. False when another instance of the configuration
    // listens already, or the socket cannot be made (error says why).
    bool listen(QString* error);
    QString socketPath() const { return m_path; }

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_configName;
    QString m_path;
    Handler m_handler;
    QLocalServer* m_server = nullptr;
};

} // namespace korvane
