#pragma once

// Which checks the reachability monitor makes (Tools -> Options), and how the
// choice is stored in the settings.

#include <QString>

namespace korvane {

enum class ReachChecks {
    IcmpOnly, // the echo request (ping) only
    TcpOnly,  // the connect to the service port only
    Both,     // both; the default
};

// The settings value (Config::ReachabilityChecks): "icmp", "tcp" or "both";
// anything else, absent included, reads as both.
inline ReachChecks reachChecksFromSetting(const QString& value)
{
    if (value == QLatin1String("icmp"))
        return ReachChecks::IcmpOnly;
    if (value == QLatin1String("tcp"))
        return ReachChecks::TcpOnly;
    return ReachChecks::Both;
}

inline QString reachChecksSetting(ReachChecks checks)
{
    switch (checks) {
    case ReachChecks::IcmpOnly:
        return QStringLiteral("icmp");
    case ReachChecks::TcpOnly:
        return QStringLiteral("tcp");
    case ReachChecks::Both:
        break;
    }
    return QStringLiteral("both");
}

inline bool pingsHosts(ReachChecks checks)
{
    return checks != ReachChecks::TcpOnly;
}

inline bool checksServicePorts(ReachChecks checks)
{
    return checks != ReachChecks::IcmpOnly;
}

} // namespace korvane
