#pragma once

// Opening a Remote Desktop session in a new child window of the main window.

#include <QString>

namespace korvane {

class TSessionHost;
class TSessionItem;

namespace rdp {

// Opens the session of SItem; ParentNM names a folder to show in the caption
// when the item has no folder node.
void OpenRDPSession(TSessionHost& host, TSessionItem* SItem, const QString& ParentNM);

} // namespace rdp
} // namespace korvane
