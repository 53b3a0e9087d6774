#include "rdp/RdpLaunch.h"

#include "rdp/RdpSessionWindow.h"
#include "sessions/SessionCaption.h"
#include "sessions/SessionHost.h"

namespace korvane::rdp {

RdpSessionWindow* openRdpSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName)
{
    // The number is taken first: it is used up even when the opening fails later.
    const QString title = host.makeSessionTitle(record.name);
    auto* child = new RdpSessionWindow(host);
    child->registerSession(record, folderName, title);
    child->openSession();
    return child;
}

} // namespace korvane::rdp
