#pragma once

// The tab strip of the notes window: tabs sized to their caption within
// 25 to 200 pixels, a close button on each, and a right click that selects
// the tab under the mouse before asking for its menu.

#include <QTabBar>

namespace korvane {

class NoteTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit NoteTabBar(QWidget* parent = nullptr);

Q_SIGNALS:
    // A right click on tab `index` (never where there is no tab).
    void tabPopupMenu(int index, const QPoint& globalPos);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace korvane
