#include "sessions/QuickConnectTarget.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <arpa/inet.h>

namespace korvane::sessions {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("QuickConnect", text);
}

// Control characters of any kind, including the invisible ones that turn text
// around (U+202E) or hide between letters: what is shown must be what runs.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || category == QChar::Other_Control ||
            category == QChar::Other_Format)
            return true;
    }
    return false;
}

bool hasBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

// A user name: letters and digits of any script and ". _ -", "@" inside (a
// user such as "ann@corp.example"), and "\" for a Windows domain.
bool isUserName(const QString& user, bool windows)
{
    if (user.isEmpty() || user.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : user) {
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-') ||
            c == QLatin1Char('@') || (windows && c == QLatin1Char('\\')))
            continue;
        return false;
    }
    return true;
}

// A host name: labels of letters, digits, "-" and "_", split by single dots;
// no label begins or ends with "-", so no host reads as an option.
bool isHostName(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    QString name = host;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
                return false;
        }
    }
    return true;
}

// An IPv6 address, with a zone ("fe80::1%eth0") of letters and digits only.
bool isIpv6Address(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9A-Fa-f:.]+(%[0-9A-Za-z_.-]+)?$"));
    if (!text.contains(QLatin1Char(':')) || !shape.match(text).hasMatch() || text.startsWith(QLatin1Char('-')))
        return false;
    // The zone names an interface of this machine; the address is what comes before it.
    const QByteArray address = text.section(QLatin1Char('%'), 0, 0).toLatin1();
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, address.constData(), &parsed) == 1;
}

} // namespace

QuickConnectTarget parseQuickConnect(const QString& typed)
{
    QuickConnectTarget target;
    const auto refuse = [&target](const QString& why) {
        target.error = why;
        return target;
    };

    const QString text = typed.trimmed();
    if (text.isEmpty())
        return refuse(tr("Type a server as user@host, host:port or rdp://user@host."));
    if (hasControlCharacter(text))
        return refuse(tr("The text holds control characters."));
    if (hasBlank(text))
        return refuse(tr("A server address holds no blanks."));

    QString rest = text;
    catalog::Protocol protocol = catalog::Protocol::Ssh;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const std::optional<catalog::Protocol> named = catalog::protocolFromName(QStringView(rest).left(scheme));
        if (!named)
            return refuse(tr("\"%1\" is not a protocol Korvane opens: use ssh:// or rdp://.").arg(rest.left(scheme)));
        protocol = *named;
        rest = rest.mid(scheme + 3);
        // A single closing slash is what a copied address often carries.
        if (rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
    }

    QString user;
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        user = rest.left(at);
        rest = rest.mid(at + 1);
        if (!isUserName(user, protocol == catalog::Protocol::Rdp))
            return refuse(tr("\"%1\" is not a user name Korvane passes on.").arg(user));
    }

    QString host;
    QString port;
    bool portGiven = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(tr("The IPv6 address lacks its closing \"]\"."));
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!isIpv6Address(host))
            return refuse(tr("\"%1\" is not an IPv6 address.").arg(host));
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return refuse(tr("Only a port may follow the address: [address]:port."));
            port = after.mid(1);
            portGiven = true;
        }
    } else if (rest.count(QLatin1Char(':')) > 1) {
        // Without brackets several colons are an IPv6 address, and no port.
        host = rest;
        if (!isIpv6Address(host))
            return refuse(
                tr("\"%1\" is not a server address; write an IPv6 address with a port as [address]:port.").arg(host));
    } else {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        host = colon >= 0 ? rest.left(colon) : rest;
        if (colon >= 0) {
            port = rest.mid(colon + 1);
            portGiven = true;
        }
        if (!isHostName(host))
            return refuse(host.isEmpty() ? tr("The server address is missing.")
                                         : tr("\"%1\" is not a server address.").arg(host));
    }

    quint16 portNumber = 0;
    if (portGiven) {
        portNumber = catalog::parsePort(port).value_or(0);
        if (portNumber == 0)
            return refuse(tr("\"%1\" is not a port: a number from 1 to 65535.").arg(port));
    }

    // PuTTY asks for a missing user name itself; the Remote Desktop logon needs one.
    if (protocol == catalog::Protocol::Rdp && user.isEmpty())
        return refuse(tr("A Remote Desktop session needs a user name: rdp://user@host."));

    catalog::SessionRecord& record = target.record;
    record.protocol = protocol;
    record.address = host;
    record.port = portNumber;
    record.user = user;
    record.name = user.isEmpty() ? host : user + QLatin1Char('@') + host;
    return target;
}

} // namespace korvane::sessions
