/*
 * Main-window methods that pass FTP client requests for a session item on to the opener, when one
 * is set.
 */
#include "shell/untPTMain.h"

namespace korvane {

void TfrmPTMain::CreateTools()
{
}

void TfrmPTMain::OpenFTPClient(TSessionItem* SItem)
{
    if (FOpener)
        FOpener->OpenFTPClient(SItem, QStringLiteral("Auto"));
}

void TfrmPTMain::ftp1Click(const QString& client)
{
    TSessionItem* item = SelectedItem();
    // Items without a parent are skipped.
    if (item && item->parent() && FOpener)
        FOpener->OpenFTPClient(item, client);
}

} // namespace korvane
