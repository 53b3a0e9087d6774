#include "notes/NoteWindow.h"
#include "app/MainWindow.h"

namespace korvane {

void MainWindow::ShowNoteWindow(SessionTreeItem* SItem)
{
    if (!SItem)
        return;
    // No owner: the window is kept by the main window and goes with it.
    auto* note = new NoteWindow(*this, nullptr);
    if (note->SetData(SItem->Data()))
        note->ShowOwner(this, FormDirection::fdCenter);
}

} // namespace korvane
