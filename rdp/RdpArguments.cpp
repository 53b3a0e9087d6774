#include "rdp/RdpArguments.h"

#include "catalog/SessionRecord.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace korvane::rdp {

namespace {

// xfreerdp reads every argument that starts with one of these as an option.
bool looksLikeOption(const QString& value)
{
    return value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('+')) ||
           value.startsWith(QLatin1Char('-'));
}

// "fe80::1" is an address, not a host and a port: xfreerdp wants it in brackets.
QString serverText(const QString& address)
{
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+(%[0-9A-Za-z_.-]+)?$"));
    if (address.count(QLatin1Char(':')) > 1 && ipv6.match(address).hasMatch())
        return QLatin1Char('[') + address + QLatin1Char(']');
    return address;
}

} // namespace

RdpCommand makeRdpArguments(const catalog::SessionRecord& record, QSize desktop, quint64 parentWindow, const QString& fingerprint)
{
    RdpCommand launch;
    const QString& address = record.address;
    const QString& user = record.user;
    const QString& password = record.password;
    launch.port = record.effectivePort();
    launch.host = serverText(address);

    if (address.isEmpty()) {
        launch.error = QCoreApplication::translate("rdp", "The session has no server address.");
        return launch;
    }
    // A server such as "/proxy:..." would reach xfreerdp as an option of its own.
    if (looksLikeOption(address)) {
        launch.error = QCoreApplication::translate("rdp", "\"%1\" is not a server address.").arg(address);
        return launch;
    }
    if (const QString port = record.invalidPortText(); !port.isEmpty()) {
        launch.error = QCoreApplication::translate("rdp", "%1 is not a port number.").arg(port);
        return launch;
    }

    QStringList& args = launch.arguments;
    // The remote desktop is drawn into our panel.
    args << QStringLiteral("/parent-window:%1").arg(parentWindow);
    args << QStringLiteral("/port:%1").arg(launch.port);
    if (!password.isEmpty()) {
        // On a pipe, never on the command line, where every user of the machine could read it.
        args << QStringLiteral("/from-stdin");
        launch.standardInput = password.toUtf8() + '\n';
    }
    args << QStringLiteral("+drives");
    args << QStringLiteral("/bpp:24");
    args << QStringLiteral("/v:") + launch.host;
    args << QStringLiteral("/size:%1x%2").arg(qMax(desktop.width(), 64)).arg(qMax(desktop.height(), 64));
    // The domain stays empty: xfreerdp gets no /d: at all. "/u:" is passed
    // also when empty, or xfreerdp would read a user name from the pipe.
    args << QStringLiteral("/u:") + user;
    // A certificate that cannot be verified makes xfreerdp stop; Korvane then
    // asks the user and connects again naming the certificate accepted.
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{2}(?::[0-9a-f]{2}){31}$"));
    if (sha256.match(fingerprint).hasMatch())
        args << QStringLiteral("/cert:fingerprint:sha256:") + fingerprint;
    args << QStringLiteral("+sec-nla");
    return launch;
}

RdpCertificate parseCertificate(const QByteArray& output)
{
    RdpCertificate certificate;
    const QString text = QString::fromUtf8(output);
    // The first details xfreerdp prints are the server's certificate; after a
    // change it prints the new one first, then the one it knew.
    static const QRegularExpression thumbprint(
        QStringLiteral("^\\s*Thumbprint:\\s*([0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2})+)\\s*$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression subject(QStringLiteral("^\\s*Subject:\\s*(.*)$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression issuer(QStringLiteral("^\\s*Issuer:\\s*(.*)$"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch print = thumbprint.match(text);
    if (!print.hasMatch())
        return certificate;
    certificate.fingerprint = print.captured(1).toLower();
    certificate.subject = subject.match(text).captured(1).trimmed();
    certificate.issuer = issuer.match(text).captured(1).trimmed();
    certificate.changed = text.contains(QStringLiteral("has changed!!!"));
    return certificate;
}

QString describeExit(int exitCode, bool connected, bool loggingOn)
{
    // xfreerdp's exit codes: below 128 the server's reason for ending a
    // session, from 128 on why a connection could not be made.
    switch (exitCode) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 12:
        return QCoreApplication::translate("rdp", "The remote session has ended.");
    case 3:
        return QCoreApplication::translate("rdp", "The remote session was ended because it was idle.");
    case 5:
        return QCoreApplication::translate("rdp", "Another connection has taken over the remote session.");
    case 131:
        return connected ? QCoreApplication::translate("rdp", "The connection to the server was lost.")
                         : QCoreApplication::translate("rdp", "The connection to the server failed.");
    case 132:
    case 134:
    case 154:
        return QCoreApplication::translate("rdp", "Logon failed: wrong user name or password.");
    case 133:
        return QCoreApplication::translate("rdp", "The server does not offer a security protocol Korvane can use.");
    case 135:
        return QCoreApplication::translate("rdp", "Logon failed: the account is locked out.");
    case 139:
    case 140:
        return QCoreApplication::translate("rdp", "The server name is unknown.");
    case 141:
        return QCoreApplication::translate("rdp", "The server did not answer.");
    case 143:
        return QCoreApplication::translate("rdp", "The server's certificate was rejected.");
    case 145:
        return QCoreApplication::translate("rdp", "The connection was cancelled.");
    case 147:
        // The server closes the connection also when a logon fails; what tells
        // the two apart is how far xfreerdp got.
        if (connected)
            return QCoreApplication::translate("rdp", "The connection to the server was lost.");
        return loggingOn ? QCoreApplication::translate("rdp", "Logon failed: wrong user name or password.")
                         : QCoreApplication::translate("rdp", "The server refused the connection.");
    case 148:
    case 149:
    case 152:
        return QCoreApplication::translate("rdp", "Logon failed: the password has expired.");
    case 151:
        return QCoreApplication::translate("rdp", "Logon failed: the account is disabled.");
    case 155:
        return QCoreApplication::translate("rdp", "Logon failed: access denied.");
    case 157:
        return QCoreApplication::translate("rdp", "Logon failed: the account has expired.");
    case 159:
        return QCoreApplication::translate("rdp", "Logon failed: a user name and password are needed.");
    default:
        return QCoreApplication::translate("rdp", "The connection ended (FreeRDP code %1).").arg(exitCode);
    }
}

} // namespace korvane::rdp
