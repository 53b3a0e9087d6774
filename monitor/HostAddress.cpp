#include "monitor/HostAddress.h"

#include <QCoreApplication>
#include <QUrl>

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace korvane {

QString probeErrorText(ProbeError error)
{
    switch (error) {
    case ProbeError::None:
        return {};
    case ProbeError::Refused:
        return QCoreApplication::translate("korvane::PingScheduler", "refused");
    case ProbeError::TimedOut:
        return QCoreApplication::translate("korvane::PingScheduler", "timed out");
    case ProbeError::NoRoute:
        return QCoreApplication::translate("korvane::PingScheduler", "no route");
    case ProbeError::NameNotFound:
        return QCoreApplication::translate("korvane::PingScheduler", "name not found");
    case ProbeError::BadAddress:
        return QCoreApplication::translate("korvane::PingScheduler", "not a server address");
    case ProbeError::BadPort:
        return QCoreApplication::translate("korvane::PingScheduler", "not a port number");
    case ProbeError::Failed:
        break;
    }
    return QCoreApplication::translate("korvane::PingScheduler", "failed");
}

QString hostToResolve(const QString& text)
{
    QString host = text.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return {};
    for (const QChar c : host) {
        if (c.isSpace() || c.unicode() < 0x20)
            return {};
    }
    QString bare = host.toLower();
    while (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    if (bare == QLatin1String("invalid") || bare.endsWith(QLatin1String(".invalid")))
        return {};
    return host;
}

void HostAddress::setPort(quint16 port)
{
    if (family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(port);
    else if (family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
}

bool resolveHost(const QString& host, HostAddress& address, ProbeError* error)
{
    if (error)
        *error = ProbeError::NameNotFound;
    // International names go to the resolver in their ASCII form.
    QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        name = host.toUtf8();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM; // one entry per address instead of one per socket type
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) && ai->ai_addrlen <= sizeof(address.storage)) {
            std::memcpy(&address.storage, ai->ai_addr, ai->ai_addrlen);
            address.length = ai->ai_addrlen;
            ok = true;
            break;
        }
    }
    ::freeaddrinfo(found);
    if (ok && error)
        *error = ProbeError::None;
    return ok;
}

} // namespace korvane
