#pragma once

// Opening a Remote Desktop session in a new child window of the main window.

#include "catalog/SessionRecord.h"

#include <QString>

namespace korvane {

class SessionHost;
class RdpSessionWindow;

namespace rdp {

// Opens the session in a new window; folderName (empty: none) is shown in the
// caption. The window stays open also when the connection fails: it shows
// why, and Reconnect tries again.
RdpSessionWindow* openRdpSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName);

} // namespace rdp
} // namespace korvane
