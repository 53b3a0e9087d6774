#pragma once

// The tab strip above the child windows: one tab per open session window.
// Tabs are 25 to 200 pixels wide with their captions elided; a right click
// makes the tab under the pointer current before the strip's menu opens.

#include <QTabBar>

namespace korvane {

class TabStrip : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kMinTabWidth = 25;
    static constexpr int kMaxTabWidth = 200;

    explicit TabStrip(QWidget* parent = nullptr);

    // The window a tab stands for (not owned), or nullptr.
    QWidget* tabWindow(int index) const;
    void setTabWindow(int index, QWidget* form);
    // The first tab from the left that stands for form, or -1.
    int indexOfWindow(const QWidget* form) const;

Q_SIGNALS:
    // The menu of the strip is about to open over the tab at index (-1: no tab).
    void tabPopupMenu(int index, const QPoint& globalPos);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace korvane
