#pragma once

// Korvane's window icon: the main window, the session windows and the
// application as a whole show it instead of the window system's generic one.
// Drawn at run time, so it needs a QGuiApplication.

#include <QIcon>

namespace korvane {

QIcon korvaneIcon();

} // namespace korvane
