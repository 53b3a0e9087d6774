#pragma once

// What the user typed to reach a host that is not in the catalogue:
// "[ssh://]user@host[:port]", "rdp://user@host[:port]", an IPv6 address in
// brackets when a port follows ("[::1]:2222"). The text becomes a session
// record without a key, which the launchers treat like any other. Anything a
// program could take for an option or a shell for syntax is refused here,
// before a record exists: the launchers refuse such values too, but a typed
// line deserves a reason in words rather than a failed start.

#include "catalog/SessionRecord.h"

#include <QString>

namespace korvane::sessions {

struct QuickConnectTarget {
    // Protocol, address (IPv6 without brackets), port (0: the protocol's
    // default), user and a name ("user@host") for the window; no key, no secret.
    catalog::SessionRecord record;
    // Not empty: the text was refused, and this says why.
    QString error;
    bool isValid() const { return error.isEmpty(); }
};

QuickConnectTarget parseQuickConnect(const QString& text);

} // namespace korvane::sessions
