#pragma once

// The main window's session tree as tests see it: rows found by their text,
// at any depth, through whatever model the view shows (the filter in front of
// the session tree's model).

#include "views/SessionTreeModel.h"

#include <QAbstractProxyModel>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTest>
#include <QTreeView>

namespace korvane::testing {

// One row of the view; false when no row was found. It follows its row while
// rows are inserted, moved or removed around it.
class TreeRow {
public:
    TreeRow() = default;
    TreeRow(QTreeView* tree, const QModelIndex& index) : m_tree(tree), m_index(index) {}

    explicit operator bool() const { return m_index.isValid(); }
    bool operator==(const TreeRow& other) const { return m_index == other.m_index; }

    QModelIndex index() const { return m_index; }
    // The session tree model's own index of the row.
    QModelIndex sourceIndex() const
    {
        QModelIndex index = m_index;
        while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
            index = proxy->mapToSource(index);
        return index;
    }
    QString text() const { return m_index.data().toString(); }
    QString key() const { return m_index.data(SessionTreeModel::KeyRole).toString(); }
    bool isFolder() const { return m_index.data(SessionTreeModel::IsFolderRole).toBool(); }
    // The record behind a session row.
    catalog::SessionRecord record() const
    {
        const QModelIndex source = sourceIndex();
        return *qobject_cast<const SessionTreeModel*>(source.model())->session(source);
    }
    QIcon icon() const { return m_index.data(Qt::DecorationRole).value<QIcon>(); }
    int image() const { return m_index.isValid() ? m_index.data(SessionTreeModel::ImageRole).toInt() : -1; }
    // Changes the picture as the reachability monitor does.
    void setImage(int image) const
    {
        const QModelIndex source = sourceIndex();
        if (auto* model = qobject_cast<SessionTreeModel*>(const_cast<QAbstractItemModel*>(source.model())))
            model->setImage(source, image);
    }
    bool isExpanded() const { return m_tree->isExpanded(m_index); }
    void setExpanded(bool expanded) const { m_tree->setExpanded(m_index, expanded); }
    bool isSelected() const { return m_tree->selectionModel()->isSelected(m_index); }
    // Makes the row the current, selected one, as the keyboard does.
    void select() const { m_tree->setCurrentIndex(m_index); }
    // Where the row is shown, once scrolled into view.
    QRect rect() const
    {
        m_tree->scrollTo(m_index);
        return m_tree->visualRect(m_index);
    }

private:
    QTreeView* m_tree = nullptr;
    QPersistentModelIndex m_index;
};

inline QModelIndex findRow(const QAbstractItemModel& model, const QString& text, const QModelIndex& parent)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        const QModelIndex below = findRow(model, text, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// The first row, in the order shown, whose text is exactly text.
inline TreeRow node(QTreeView* tree, const QString& text)
{
    return TreeRow(tree, findRow(*tree->model(), text, {}));
}

// The row at the top level.
inline TreeRow topRow(QTreeView* tree, int row)
{
    return TreeRow(tree, tree->model()->index(row, 0));
}

inline int topRowCount(QTreeView* tree)
{
    return tree->model()->rowCount();
}

// The row the view has as current (invalid when none).
inline TreeRow currentRow(QTreeView* tree)
{
    return TreeRow(tree, tree->currentIndex());
}

// Every row in the order shown, each level indented by two blanks.
inline QStringList treeText(QTreeView* tree, const QModelIndex& parent = {}, const QString& indent = {})
{
    QStringList lines;
    const QAbstractItemModel& model = *tree->model();
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << indent + index.data().toString();
        lines << treeText(tree, index, indent + QStringLiteral("  "));
    }
    return lines;
}

inline void clickRow(QTreeView* tree, const TreeRow& row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(tree->viewport(), button, {}, row.rect().center());
}

} // namespace korvane::testing
