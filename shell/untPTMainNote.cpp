#include "notes/untNote.h"
#include "shell/untPTMain.h"

namespace korvane {

void TfrmPTMain::ShowNoteWindow(TSessionItem* SItem)
{
    if (!SItem)
        return;
    // No owner: the window is kept by the main window and goes with it.
    auto* note = new TfrmNote(*this, nullptr);
    if (note->SetData(SItem->Data()))
        note->ShowOwner(this, TFormDirection::fdCenter);
}

} // namespace korvane
