#pragma once

// The windows are drawn for a system font of 9 points, and their own fonts are
// given for that size. A user who chose a larger system font (the desktop's
// setting, or QApplication::setFont) gets those fonts larger in proportion, so
// the texts grow with everything else; a smaller one leaves them as drawn.

namespace korvane {

// The point size to use for a font drawn at `designedPointSize`.
double followSystemFont(double designedPointSize);

} // namespace korvane
