#include "rdp/RdpLaunch.h"

#include "rdp/RdpSessionWindow.h"
#include "sessions/SessionHost.h"
#include "views/SessionTreeItem.h"

namespace korvane::rdp {

RdpSessionWindow* OpenRDPSession(SessionHost& host, SessionTreeItem* SItem, const QString& ParentNM)
{
    const QString svnm = SItem->GetString(QStringLiteral("svnm"));
    // The number is taken first: it is used up even when the opening fails later.
    const QString title = host.MakeSessionTitle(svnm);
    auto* child = new RdpSessionWindow(host);
    QString folderName;
    const QString caption = MakeSessionCaption(*SItem, ParentNM, title, &folderName);
    if (!folderName.isEmpty())
        child->SetParetNM(folderName);
    child->setWindowTitle(caption);
    child->SetData(SItem->Data());
    host.AddOpenItem(title, svnm, child);
    child->OpenSession();
    return child;
}

} // namespace korvane::rdp
