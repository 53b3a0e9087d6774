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
    QString caption;
    if (TSessionItem* folder = SItem->ParentItem()) {
        caption = folder->text(0) + QStringLiteral(" / ");
        child->SetParetNM(folder->text(0));
    }
    if (caption.isEmpty() && !ParentNM.isEmpty())
        caption = ParentNM + QStringLiteral(" / ");
    caption += title + QStringLiteral(" / ") + SItem->GetString(QStringLiteral("svip"));
    child->setWindowTitle(caption);
    child->SetData(SItem->Data());
    host.AddOpenItem(title, svnm, child);
    child->OpenSession();
    return child;
}

} // namespace korvane::rdp
