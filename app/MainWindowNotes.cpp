#include "notes/NoteWindow.h"
#include "app/MainWindow.h"

namespace korvane {

void MainWindow::showNoteWindow(const catalog::SessionRecord& record)
{
    // No owner: the window is kept by the main window and goes with it.
    auto* note = new NoteWindow(*this, nullptr);
    if (note->setRecord(record))
        note->showBeside(this, FormDirection::Center);
}

} // namespace korvane
