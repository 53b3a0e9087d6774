/*
 * Main-window method for creating the typing input.
 */
#include "shell/untPTMain.h"

namespace korvane {

void TfrmPTMain::CreateTypingInput()
{
}

} // namespace korvane
