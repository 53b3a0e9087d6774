#include "rdp/untRDPLaunch.h"

namespace korvane::rdp {

void OpenRDPSession(TSessionHost& host, TSessionItem* SItem, const QString& ParentNM)
{
    Q_UNUSED(host);
    Q_UNUSED(SItem);
    Q_UNUSED(ParentNM);
}

} // namespace korvane::rdp
