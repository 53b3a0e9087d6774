#pragma once

// The windows are drawn for a system font of 9 points, and their own fonts are
// given for that size. A user who chose a larger system font (the desktop's
// setting, or QApplication::setFont) gets those fonts larger in proportion, so
// the texts grow with everything else; a smaller one leaves them as drawn.
//
// The fonts themselves are made ready while the program starts: reading the
// font configuration (fontconfig) and filling Qt's font database are most of
// the first text layout, and both may run on threads of their own.

namespace korvane {

// The point size to use for a font drawn at `designedPointSize`.
double followSystemFont(double designedPointSize);

// Starts reading the font configuration on a thread of its own. Call before
// the application object exists; once, later calls do nothing.
void readFontConfiguration();
// Waits for the reading started above (returns at once without it). Text
// laid out before it has finished would read the configuration a second time
// and keep one copy: the first window waits for it before its first text.
void waitForFontConfiguration();
// Starts filling Qt's font database from the configuration on a thread of its
// own. Call right after the application object exists; the first text laid
// out meanwhile waits for it (the database serialises its users) instead of
// filling it itself.
void fillFontDatabase();
// Waits for the filling started above: before the application object goes.
void waitForFontDatabase();

} // namespace korvane
