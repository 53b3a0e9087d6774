#pragma once

// Where the main window comes back: maximised, or at the place and size it
// had, or centred on the primary screen when there is none or its monitor is
// gone. Kept in the settings as "left,top,width,height".

class QWidget;

namespace korvane {

class Config;

void restoreWindowPlacement(QWidget& window, const Config& config);
void saveWindowPlacement(const QWidget& window, Config& config);

} // namespace korvane
