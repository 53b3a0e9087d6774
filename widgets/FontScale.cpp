#include "widgets/FontScale.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <future>

namespace korvane {

namespace {

constexpr double kDesignedSystemPointSize = 9.0;

std::shared_future<void>& configurationRead()
{
    static std::shared_future<void> read;
    return read;
}

std::future<void>& databaseFilled()
{
    static std::future<void> filled;
    return filled;
}

} // namespace

double followSystemFont(double designedPointSize)
{
    const double system = QApplication::font().pointSizeF();
    if (system <= kDesignedSystemPointSize)
        return designedPointSize;
    return designedPointSize * system / kDesignedSystemPointSize;
}

void readFontConfiguration()
{
    if (!configurationRead().valid())
        configurationRead() = std::async(std::launch::async, [] { FcInit(); }).share();
}

void waitForFontConfiguration()
{
    if (configurationRead().valid())
        configurationRead().wait();
}

void fillFontDatabase()
{
    if (databaseFilled().valid())
        return;
    databaseFilled() = std::async(std::launch::async, [read = configurationRead()] {
        if (read.valid())
            read.wait();
        // Any query fills the whole database, under the lock every user of it takes.
        QFontDatabase::families();
        // The families that stand in for the application font's missing
        // characters are kept for every thread: found here, the first window
        // only loads its faces.
        QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("Korvane"));
    });
}

void waitForFontDatabase()
{
    if (databaseFilled().valid())
        databaseFilled().wait();
}

} // namespace korvane
