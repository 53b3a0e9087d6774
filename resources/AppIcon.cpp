#include "resources/AppIcon.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvane {

namespace {

// A rounded dark tile with a terminal prompt in the accent blue of the focus frames.
QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), 3 * unit, 3 * unit);
    painter.fillPath(tile, QColor(36, 42, 55));
    painter.setPen(QPen(QColor(86, 156, 214), qMax(1.0, unit)));
    painter.drawPath(tile);
    QPen prompt(QColor(220, 230, 244), qMax(1.5, 1.6 * unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(prompt);
    painter.drawPolyline(QPolygonF({QPointF(4 * unit, 5 * unit), QPointF(7.5 * unit, 8 * unit), QPointF(4 * unit, 11 * unit)}));
    painter.drawLine(QPointF(8.5 * unit, 11 * unit), QPointF(12 * unit, 11 * unit));
    return pixmap;
}

} // namespace

QIcon korvaneIcon()
{
    // Made once: every new icon would fill the pixmap cache with its own scaled
    // copies for each session window. It goes with the application object,
    // which it must not outlive.
    static QIcon* cached = nullptr;
    if (!cached) {
        cached = new QIcon;
        for (int size : {16, 24, 32, 48, 64, 128})
            cached->addPixmap(drawIcon(size));
        qAddPostRoutine([] {
            delete cached;
            cached = nullptr;
        });
    }
    return *cached;
}

} // namespace korvane
