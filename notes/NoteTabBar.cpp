/*
 * Keeps every tab between 25 and 200 pixels wide by clamping both of QTabBar's size hints, and
 * turns a right press on a tab into selecting that tab and emitting tabPopupMenu at the cursor.
 * The menu key emits the same signal for the current tab, at that tab's centre. Right presses are
 * never passed on to QTabBar.
 */
#include "notes/NoteTabBar.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace korvane {

namespace {

constexpr int kMinTabWidth = 25;
constexpr int kMaxTabWidth = 200;

QSize clampWidth(QSize size)
{
    // qBound(min, value, max): a caption needing 300 pixels gets 200 and is elided at the right,
    // and one needing 10 gets 25.
    size.setWidth(qBound(kMinTabWidth, size.width(), kMaxTabWidth));
    return size;
}

} // namespace

NoteTabBar::NoteTabBar(QWidget* parent) : QTabBar(parent)
{
    setTabsClosable(true);
    setMovable(false);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    setDocumentMode(true);
}

QSize NoteTabBar::tabSizeHint(int index) const
{
    return clampWidth(QTabBar::tabSizeHint(index));
}

QSize NoteTabBar::minimumTabSizeHint(int index) const
{
    return clampWidth(QTabBar::minimumTabSizeHint(index));
}

void NoteTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0) {
            setCurrentIndex(index);
            Q_EMIT tabPopupMenu(index, event->globalPosition().toPoint());
        }
        // Accepted even where no tab is hit, so the press goes no further.
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void NoteTabBar::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's right click is handled on press; only the menu key is left.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex() >= 0)
        Q_EMIT tabPopupMenu(currentIndex(), mapToGlobal(tabRect(currentIndex()).center()));
    event->accept();
}

} // namespace korvane
