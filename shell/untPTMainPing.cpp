/*
 * Main-window methods for creating the ping monitor and handling its timer.
 */
#include "shell/untPTMain.h"

namespace korvane {

void TfrmPTMain::CreatePingMonitor()
{
}

void TfrmPTMain::TimerPingTimer()
{
}

} // namespace korvane
