#include "platform/DisplayStart.h"

#include <QCoreApplication>

namespace korvane::platform {

QtPlatformChoice chooseQtPlatform(const QByteArray& requested)
{
    QtPlatformChoice choice;
    if (requested.trimmed().isEmpty()) {
        // Qt would pick its Wayland platform in a Wayland session.
        choice.platform = QByteArrayLiteral("xcb");
        choice.needsX11 = true;
        return choice;
    }
    // A list ("wayland;xcb") is tried in order: the first one that loads wins.
    const QByteArray first = requested.split(';').constFirst().trimmed();
    const QByteArray name = first.split(':').constFirst();
    if (name == "xcb") {
        choice.needsX11 = true;
        return choice;
    }
    choice.warning = QCoreApplication::translate(
                         "korvane::platform",
                         "korvane: the Qt platform \"%1\" cannot hold the windows of PuTTY and xfreerdp; "
                         "sessions need X11 (QT_QPA_PLATFORM=xcb, under Wayland through XWayland)")
                         .arg(QString::fromLocal8Bit(requested));
    return choice;
}

} // namespace korvane::platform
