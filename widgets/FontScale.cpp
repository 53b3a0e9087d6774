#include "widgets/FontScale.h"

#include <QApplication>
#include <QFont>

namespace korvane {

namespace {

constexpr double kDesignedSystemPointSize = 9.0;

} // namespace

double followSystemFont(double designedPointSize)
{
    const double system = QApplication::font().pointSizeF();
    if (system <= kDesignedSystemPointSize)
        return designedPointSize;
    return designedPointSize * system / kDesignedSystemPointSize;
}

} // namespace korvane
