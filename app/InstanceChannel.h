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
//
// This is the channel and its sending side; InstanceServer is the listening side.

#include <QJsonObject>
#include <QString>

struct sockaddr_un;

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

// What both ends share: a request or an answer longer than this is not one of
// ours, and either side waits this long for the other.
constexpr qsizetype kMaxInstanceMessage = 64 * 1024;
constexpr int kInstanceExchangeMs = 5000;
// Whether the process at the other end of a connected socket runs as this user.
bool peerIsSameUser(int fd);
// Connects to the socket; -1 with errno set when that fails.
int connectToInstanceSocket(const QString& path);
// The address of the socket file at path; false (errno ENAMETOOLONG) when the
// path does not fit into one.
bool instanceSocketAddress(const QString& path, sockaddr_un* address);
// Sends all of data; false when the other end went (or a send timed out).
bool sendAll(int fd, const QByteArray& data);

} // namespace korvane
