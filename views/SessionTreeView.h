#pragma once

// The session tree's view: a QTreeView that repaints a row only for a change
// of what the row draws. The reachability monitor renews a session's tooltip
// lines (the time of the check, the round trips) at every visit, a few times
// a second for as long as Korvane runs; tooltips are read when one shows, so
// such a change repaints nothing. Everything else is QTreeView's.

#include <QTreeView>

namespace korvane {

class SessionTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

} // namespace korvane
