#include "resources/AppIcon.h"

#include <QCoreApplication>

namespace korvane {

QIcon korvaneIcon()
{
    // Made once: every new icon would fill the pixmap cache with its own scaled
    // copies for each session window. It goes with the application object,
    // which it must not outlive.
    static QIcon* cached = nullptr;
    if (!cached) {
        cached = new QIcon;
        // The sizes drawn from resources/icons/korvane.svg, the same files the
        // installation puts into the icon theme.
        for (int size : {16, 32, 48, 64, 128, 256})
            cached->addFile(QStringLiteral(":/icons/korvane-%1.png").arg(size), QSize(size, size));
        qAddPostRoutine([] {
            delete cached;
            cached = nullptr;
        });
    }
    return *cached;
}

} // namespace korvane
