/*
 * Converts protocols to and from their stored names, and reads and writes port numbers.
 */
#include "catalog/Protocol.h"

namespace korvane::catalog {

QLatin1StringView protocolName(Protocol protocol)
{
    // Ssh, and any value outside the enum, falls out of the switch to "ssh".
    switch (protocol) {
    case Protocol::Rdp:
        return QLatin1StringView("rdp");
    case Protocol::Ssh:
        break;
    }
    return QLatin1StringView("ssh");
}

QString protocolDisplayName(Protocol protocol)
{
    return QString(protocolName(protocol)).toUpper();
}

std::optional<Protocol> protocolFromName(QStringView name)
{
    for (const Protocol protocol : {Protocol::Ssh, Protocol::Rdp})
        if (name.compare(protocolName(protocol), Qt::CaseInsensitive) == 0)
            return protocol;
    return std::nullopt;
}

std::optional<quint16> parsePort(QStringView text)
{
    const QStringView digits = text.trimmed();
    if (digits.isEmpty())
        return quint16(0);
    // At most five digits reach the loop, so value stays below 100000 and cannot overflow; "99999"
    // then fails the range check.
    if (digits.size() > 5)
        return std::nullopt;
    uint value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

QString hostWithPort(const QString& host, quint16 port)
{
    // Any colon counts as IPv6: ("::1", 22) gives "[::1]:22", and ("web01", 22) gives "web01:22".
    const bool ipv6 = host.contains(QLatin1Char(':'));
    return (ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

} // namespace korvane::catalog
