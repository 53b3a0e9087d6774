#include "rdp/RdpLaunch.h"

#include "rdp/RdpSessionWindow.h"
#include "sessions/SessionHost.h"
#include "views/SessionTreeItem.h"

namespace korvane::rdp {

RdpSessionWindow* OpenRDPSession(SessionHost& host, SessionTreeItem* SItem, const QString& ParentNM)
{
    // The number is taken first: it is used up even when the opening fails later.
    const QString title = host.MakeSessionTitle(SItem->GetString(QStringLiteral("svnm")));
    auto* child = new RdpSessionWindow(host);
    child->registerSession(*SItem, ParentNM, title, SItem->Data());
    child->openSession();
    return child;
}

} // namespace korvane::rdp
