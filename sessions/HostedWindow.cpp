/*
 * Gives a widget a solid background by setting its palette's Window colour and turning on
 * auto-fill.
 */
#include "sessions/HostedWindow.h"

#include <QWidget>

namespace korvane {

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace korvane
