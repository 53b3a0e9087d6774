/*
 * A QTabBar whose tabs keep their window pointer in the tab data, whose widths are clamped, and
 * whose right clicks select a tab before a menu signal.
 */
#include "views/TabStrip.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace korvane {

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent)
{
    setTabsClosable(true);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideRight);
    setMovable(false);
    setExpanding(false);
    setDrawBase(false);
}

QWidget* TabStrip::tabWindow(int index) const
{
    // The pointer goes in and out as a QObject*; a tab with no data yields nullptr.
    return static_cast<QWidget*>(tabData(index).value<QObject*>());
}

void TabStrip::setTabWindow(int index, QWidget* form)
{
    setTabData(index, QVariant::fromValue<QObject*>(form));
}

int TabStrip::indexOfWindow(const QWidget* form) const
{
    for (int i = 0; i < count(); ++i) {
        if (tabWindow(i) == form)
            return i;
    }
    return -1;
}

QSize TabStrip::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // For example, a 300-pixel caption gets 200 and a 10-pixel one gets 25.
    size.setWidth(qBound(kMinTabWidth, size.width(), kMaxTabWidth));
    return size;
}

QSize TabStrip::minimumTabSizeHint(int index) const
{
    QSize size = QTabBar::minimumTabSizeHint(index);
    size.setWidth(qBound(kMinTabWidth, size.width(), kMaxTabWidth));
    return size;
}

void TabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0)
            setCurrentIndex(index);
        // A right press is accepted here and not passed to QTabBar, so it only changes the current
        // tab.
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TabStrip::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT tabPopupMenu(tabAt(event->pos()), event->globalPos());
    event->accept();
}

} // namespace korvane
