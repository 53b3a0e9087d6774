#pragma once

// Opening a Remote Desktop session in a new child window of the main window.

#include <QString>

namespace korvane {

class SessionHost;
class SessionTreeItem;
class RdpSessionWindow;

namespace rdp {

// Opens the session of item in a new window; parentName names a folder to show
// in the caption when the item has no folder node. The window stays open also
// when the connection fails: it shows why, and Reconnect tries again.
RdpSessionWindow* OpenRDPSession(SessionHost& host, SessionTreeItem* item, const QString& parentName);

} // namespace rdp
} // namespace korvane
