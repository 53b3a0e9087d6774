#include "rdp/RdpLaunch.h"

#include "rdp/RdpSessionWindow.h"
#include "sessions/SessionHost.h"
#include "views/SessionTreeItem.h"

namespace korvane::rdp {

RdpSessionWindow* OpenRDPSession(SessionHost& host, SessionTreeItem* item, const QString& parentName)
{
    // The number is taken first: it is used up even when the opening fails later.
    const QString title = host.MakeSessionTitle(item->GetString(QStringLiteral("svnm")));
    auto* child = new RdpSessionWindow(host);
    child->registerSession(*item, parentName, title, item->Data());
    child->openSession();
    return child;
}

} // namespace korvane::rdp
