#pragma once

// Korvane's window icon: the main window, the session windows and the
// application as a whole show it instead of the window system's generic one.
// Read from the compiled-in resources (resources/icons); needs a QGuiApplication.

#include <QIcon>

namespace korvane {

QIcon korvaneIcon();

} // namespace korvane
