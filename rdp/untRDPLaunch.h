#pragma once

// Opening a Remote Desktop session in a new child window of the main window.

#include <QString>

namespace korvane {

class TSessionHost;
class TSessionItem;
class TfrmRDPClient;

namespace rdp {

// Opens the session of SItem in a new window; ParentNM names a folder to show
// in the caption when the item has no folder node. The window stays open also
// when the connection fails: it shows why, and Reconnect tries again.
TfrmRDPClient* OpenRDPSession(TSessionHost& host, TSessionItem* SItem, const QString& ParentNM);

} // namespace rdp
} // namespace korvane
