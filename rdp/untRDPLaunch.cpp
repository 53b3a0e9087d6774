#include "rdp/untRDPLaunch.h"

#include "rdp/untRDPClient.h"
#include "shell/TSessionHost.h"
#include "shell/untSessionItem.h"

namespace korvane::rdp {

TfrmRDPClient* OpenRDPSession(TSessionHost& host, TSessionItem* SItem, const QString& ParentNM)
{
    const QString svnm = SItem->GetString(QStringLiteral("svnm"));
    // The number is taken first: it is used up even when the opening fails later.
    const QString title = host.MakeSessionTitle(svnm);
    auto* child = new TfrmRDPClient(host);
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
