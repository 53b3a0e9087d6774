#pragma once

// Decisions made before the application object exists, about where Korvane's
// windows go. Hosting other programs' windows (PuTTY, xfreerdp) needs X11, so
// Korvane runs on Qt's X11 platform, in a Wayland session through XWayland,
// unless the user chose another platform; and it checks that an X server
// answers before the first window, so that a missing one is one clear message
// instead of Qt's abort.

#include <QByteArray>
#include <QString>

namespace korvane::platform {

struct QtPlatformChoice {
    // Goes into QT_QPA_PLATFORM before the application object exists; empty:
    // the user's choice stands.
    QByteArray platform;
    // One line for standard error (without the line feed); empty: nothing to say.
    QString warning;
    // Whether the X11 display must be checked before the first window.
    bool needsX11 = false;
};

// requested: the platform the user asked for (Qt's -platform option, else
// QT_QPA_PLATFORM), empty when none.
QtPlatformChoice chooseQtPlatform(const QByteArray& requested);

// Why no window can be shown on the X11 display named display (DISPLAY's
// value): not set, or no X server accepts a connection there. Empty when one
// does. Opens and closes one connection of its own.
QString x11DisplayProblem(const QByteArray& display);

} // namespace korvane::platform
