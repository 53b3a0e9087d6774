#pragma once

// What the session windows that host another program's window (PuTTY's
// terminal, FreeRDP's desktop) have in common.

#include "platform/WindowSystem.h"

#include <QColor>

#include <functional>

class QMdiSubWindow;
class QWidget;

namespace korvane {

class TSessionHost;

// Fills widget's background with colour.
void SetBackground(QWidget* widget, const QColor& colour);

// Keeps the keyboard with the hosted program: a click into area, or activating
// window by its tab, its entry or its frame, hands the keyboard to target()
// (nothing happens while it answers 0).
void HandKeyboardToHostedWindow(QMdiSubWindow* window, TSessionHost& host, QWidget* area,
                                std::function<platform::TWindowHandle()> target);

} // namespace korvane
