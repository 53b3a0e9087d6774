#include "shell/untPTMain.h"

namespace korvane {

void TfrmPTMain::ShowNoteWindow(TSessionItem* SItem)
{
    Q_UNUSED(SItem);
}

} // namespace korvane
