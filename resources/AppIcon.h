#pragma once

// Korvane's window icon: the main window, the session windows and the
// application as a whole show it instead of the window system's generic one.
// Read from the compiled-in resources (resources/icons); needs a QGuiApplication.

#include <QIcon>

namespace korvane {

QIcon korvaneIcon();

// Starts decoding the icon's pictures on a thread of their own, so that the
// first korvaneIcon() finds them ready instead of decoding them on the
// user-interface thread while the first window is being made. Call once the
// application object exists (image formats come from its plugin paths).
void prepareKorvaneIcon();

} // namespace korvane
