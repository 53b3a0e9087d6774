#pragma once

// What the session windows that host another program's window (PuTTY's
// terminal, FreeRDP's desktop) have in common.

#include <QColor>

class QWidget;

namespace korvane {

// Fills widget's background with colour.
void SetBackground(QWidget* widget, const QColor& colour);

} // namespace korvane
