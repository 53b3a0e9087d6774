#pragma once

// The pictures of the tool bar buttons, compiled into the program under
// ":/buttons/<window>/<button>.png" (windows: main, ssh, rdp, session, options).
// A button that can be disabled has "<button>_disable.png" beside its picture.

#include <QPixmap>
#include <QString>

namespace korvane {

// The picture of a button, e.g. buttonPicture(QStringLiteral("main/btnGroupAdd")); null when unknown.
QPixmap buttonPicture(const QString& name);

// The disabled picture of a button; null for buttons that are never disabled.
QPixmap disabledButtonPicture(const QString& name);

} // namespace korvane
