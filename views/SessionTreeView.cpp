/*
 * Drops change notices that repaint nothing: when every named role is a tooltip, status tip,
 * what's-this or reachability-text role, QTreeView never hears of the change.
 */
#include "views/SessionTreeView.h"

#include "views/SessionTreeModel.h"

#include <algorithm>

namespace korvane {

void SessionTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // No roles named: anything may have changed.
    const bool drawsNone = !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
        return role == Qt::ToolTipRole || role == Qt::StatusTipRole || role == Qt::WhatsThisRole ||
               role == SessionTreeModel::ReachTextRole;
    });
    // One drawn role among them is enough to pass the whole notice on.
    if (drawsNone)
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace korvane
