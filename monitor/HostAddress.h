#pragma once

// What the reachability checks share: which texts may go to the resolver at
// all, the look-up itself, and why a check failed. Everything here may block
// (the look-up can take seconds), so it runs on the monitor's worker threads
// only, never on the user-interface thread.

#include <QString>

#include <sys/socket.h>

namespace korvane {

// Why a check got no answer. None: it got one.
enum class ProbeError {
    None,
    Refused,      // the host answered, but nothing listens on the port
    TimedOut,     // no answer within the timeout (dropped, or a silent host)
    NoRoute,      // the system knows no way to the address
    NameNotFound, // the name did not resolve
    BadAddress,   // not something a user may have meant as a server: never looked up
    BadPort,      // the session's port is no port number
    Failed,       // any other failure of the system calls
};

// The words the tooltip shows for a failure ("refused", "timed out", ...); empty for None.
QString probeErrorText(ProbeError error);

// The host of a session's address as it may go to the resolver, brackets
// around an IPv6 address removed; empty when it must never be looked up or
// handed on: blanks or control characters, a leading "-" (an option to a
// program), names under .invalid (they never exist, and asking a name server
// about them only leaks what the user typed).
QString hostToResolve(const QString& text);

struct HostAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
    const sockaddr* data() const { return reinterpret_cast<const sockaddr*>(&storage); }
    void setPort(quint16 port);
};

// Looks the host up (a numeric address needs no name server) and gives its
// first IPv4 or IPv6 address. False with NameNotFound when it does not resolve.
bool resolveHost(const QString& host, HostAddress& address, ProbeError* error = nullptr);

} // namespace korvane
