#pragma once

// The protocols a session speaks and the one rule for a port number. Qt Core only.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvane::catalog {

enum class Protocol : quint8 {
    Ssh,
    Rdp,
};

// The port a session of that protocol connects to when it names none.
constexpr quint16 defaultPort(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Rdp:
        return 3389;
    case Protocol::Ssh:
        break;
    }
    return 22;
}

// The stored name ("ssh", "rdp"), as session records and Korvane's CSV files hold it.
QLatin1StringView protocolName(Protocol protocol);
// The name shown to users ("SSH", "RDP").
QString protocolDisplayName(Protocol protocol);
// The protocol of a stored name; none for a name that is not one of them.
// Case is ignored ("RDP" and "rdp" are the same).
std::optional<Protocol> protocolFromName(QStringView name);

// A port as typed or stored: blanks around it are ignored, the rest is one to
// five digits 1-65535 ("022" is 22). 0 when the text is empty or blank (the
// protocol's default); none when it is anything else.
std::optional<quint16> parsePort(QStringView text);

// "host:port", the host in brackets when it is an IPv6 address.
QString hostWithPort(const QString& host, quint16 port);

} // namespace korvane::catalog
