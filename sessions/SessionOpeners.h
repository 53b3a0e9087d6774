#pragma once

// One way to open any session: each protocol's library registers the function
// that opens a record of its protocol in a session window, and everything that
// opens a session (the tree, the find box, quick connect, "New Session" of a
// session window) calls openSession, which knows no protocol by name.

#include "catalog/SessionRecord.h"

#include <QString>

#include <functional>

namespace korvane {

class HostedSessionWindow;
class SessionHost;

namespace sessions {

// Opens the record in a new session window; nullptr when it could not be
// opened (the host's error report has said why).
using OpenFunction = std::function<HostedSessionWindow*(SessionHost& host, const catalog::SessionRecord& record,
                                                        const QString& folderName)>;

// The function that opens sessions of that protocol; a later one replaces it.
void registerOpener(catalog::Protocol protocol, OpenFunction open);

// Opens the record with its protocol's function. A protocol no library has
// registered is reported through the host and gives nullptr.
HostedSessionWindow* openSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName);

} // namespace sessions
} // namespace korvane
