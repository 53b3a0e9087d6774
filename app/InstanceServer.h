#pragma once

// The listening side of the instance channel (InstanceChannel.h), in the
// running Korvane: it listens on the configuration's socket, lets in only
// processes of the same user, reads one request per connection and answers
// it. It speaks the protocol itself ({"command": "raise"} and
// {"command": "open", "name": NAME}; anything else is refused) and leaves
// what a request means to whoever is connected to its signals.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace korvane {

// The answer to one request, sent back as {"exit": code, "out": text, "err": text}.
struct InstanceAnswer {
    int exitCode = 1;
    QString out;
    QString err;
};

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(const QString& configName, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening. A socket file that no instance answers on any more is
    // removed first. False when another instance of the configuration
    // listens already, or the socket cannot be made (error says why).
    bool listen(QString* error);
    QString socketPath() const { return m_path; }

Q_SIGNALS:
    // A later start wants the window in front (a plain start, and every open
    // request, found or not). Emitted before the answer goes out: connect it
    // queued, so that the sender is answered first.
    void raiseRequested();
    // "korvane open NAME": a receiver connected directly fills in *answer (an
    // answer left as it is says exit code 1), and acts after answering (through
    // a queued call): opening runs the event loop for a while.
    void openRequested(const QString& name, korvane::InstanceAnswer* answer);

private:
    class Connection;

    void acceptConnections();
    void readRequest(Connection* connection);
    InstanceAnswer answer(const QString& command, const QString& name);

    QString m_configName;
    QString m_path;
    int m_listener = -1; // the listening socket; -1 until listen() succeeds
    QSocketNotifier* m_listenerNotifier = nullptr;
};

} // namespace korvane
