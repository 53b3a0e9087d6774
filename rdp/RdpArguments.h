#pragma once

// What Korvane passes to xfreerdp for a session record, and how it reads what
// xfreerdp says back (a certificate it could not verify, why it ended). No
// widgets: the rules are testable without a display.

#include "catalog/SessionRecord.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace korvane::rdp {

struct RdpCommand {
    QStringList arguments;
    QByteArray standardInput; // the password line; empty: nothing is written
    QString error;            // not empty: the record cannot be connected safely
    QString host;             // the server as given to xfreerdp (brackets for IPv6)
    quint16 port = catalog::defaultPort(catalog::Protocol::Rdp);
};

// desktop: the size of the remote desktop;
// parentWindow: the native window xfreerdp draws into; fingerprint: a server
// certificate (SHA-256, "ab:cd:...") the user has accepted, or empty.
RdpCommand makeRdpArguments(const catalog::SessionRecord& record, QSize desktop, quint64 parentWindow, const QString& fingerprint);

// A server certificate that xfreerdp could not verify, as it printed it.
struct RdpCertificate {
    QString subject;
    QString issuer;
    QString fingerprint;  // SHA-256 as xfreerdp prints it: "ab:cd:..."
    bool changed = false; // xfreerdp knew another certificate for this server
};

// The certificate xfreerdp printed before refusing it; empty fingerprint when
// the output holds none.
RdpCertificate parseCertificate(const QByteArray& output);

// Why a connection ended, as a short sentence for the user. exitCode is
// xfreerdp's; connected: its window had appeared; loggingOn: it had got as far
// as asking for the password, so the server answered and the logon failed.
QString describeExit(int exitCode, bool connected, bool loggingOn);

} // namespace korvane::rdp
