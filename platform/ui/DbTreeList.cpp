/*
 * A tree view over a DbTreeModel with the same two-way following as the grid. When the model emits
 * synced, followDataSet focuses the node of the dataset's current record. When the user chooses a
 * node, nodeChosen moves the dataset to it, but only while navigation is on. Around each model
 * reset, rememberExpansion saves the keys of the expanded nodes and restoreExpansion expands the
 * nodes that have those keys again.
 */
#include "DbTreeList.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Messages.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>

namespace ui {

DbTreeList::DbTreeList(QWidget* parent) : QTreeView(parent), model_(new DbTreeModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DbTreeList::rememberExpansion);
    connect(model_, &QAbstractItemModel::modelReset, this, &DbTreeList::restoreExpansion);
    connect(model_, &DbTreeModel::synced, this, &DbTreeList::followDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { nodeChosen(current); });
}

DbTreeList::DbTreeList(db::DataSource* source, const QString& keyField, const QString& parentField,
                       const QList<GridColumn>& columns, QWidget* parent)
    : DbTreeList(parent)
{
    // Each setter rebuilds the model, and the source is set last, so the first build that has data
    // already has both fields.
    model_->setKeyField(keyField);
    model_->setParentField(parentField);
    setColumns(columns);
    model_->setDataSource(source);
}

void DbTreeList::setColumns(const QList<GridColumn>& columns)
{
    model_->setColumns(columns);
    applyWidths();
}

void DbTreeList::applyWidths()
{
    const QList<GridColumn>& columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).width > 0)
            setColumnWidth(c, columns.at(c).width);
}

QModelIndex DbTreeList::focusedNode() const
{
    const QModelIndex current = currentIndex();
    // Points at column 0, where the model hangs its children and where keys and rows are looked
    // up.
    return current.isValid() ? current.siblingAtColumn(0) : QModelIndex();
}

QVariant DbTreeList::focusedKey() const
{
    return model_->keyOf(focusedNode());
}

int DbTreeList::childCount() const
{
    const QModelIndex node = focusedNode();
    return node.isValid() ? model_->rowCount(node) : 0;
}

// A closed dataset leaves nothing to remember; what was open before comes back when it reopens.
void DbTreeList::rememberExpansion()
{
    // An empty model keeps the keys saved before, so they can be used when the dataset has rows
    // again.
    if (model_->rowCount() == 0)
        return;
    expanded_.clear();
    // A depth-first walk from the invisible root that goes down only into expanded nodes.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex child = model_->index(r, 0, parent);
            if (isExpanded(child)) {
                // A node with a null key could never be matched again, so it is not saved.
                if (const QString key = model_->keyTextOf(child); !key.isNull())
                    expanded_ << key;
                pending << child;
            }
        }
    }
}

void DbTreeList::restoreExpansion()
{
    const db::DataSet* set = model_->dataSet();
    // Walks every dataset row, because indexOfRow gives the node of each row wherever it sits in
    // the tree.
    const int rows = set && set->isActive() ? set->recordCount() : 0;
    if (expanded_.isEmpty() || rows == 0)
        return;
    const QSet<QString> keys(expanded_.cbegin(), expanded_.cend());
    for (int r = 0; r < rows; ++r) {
        const QModelIndex node = model_->indexOfRow(r);
        if (node.isValid() && keys.contains(model_->keyTextOf(node)))
            expand(node);
    }
}

void DbTreeList::followDataSet()
{
    const db::DataSet* set = model_->dataSet();
    // Invalid when there is no active dataset or the current record has no node, which clears the
    // selection.
    const QModelIndex target = set && set->isActive() ? model_->indexOfRow(set->recNo()) : QModelIndex();
    following_ = true;
    if (!target.isValid()) {
        selectionModel()->clear();
    } else if (focusedNode() != target || !selectionModel()->isSelected(target)) {
        // Expands every ancestor first, so the target node is visible before it is selected and
        // scrolled to.
        for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
            expand(p);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    following_ = false;
}

void DbTreeList::nodeChosen(const QModelIndex& current)
{
    db::DataSet* set = model_->dataSet();
    // Ignored while followDataSet is changing the selection, while navigation is off, and without
    // an active dataset.
    if (following_ || !navigation_ || !current.isValid() || !set || !set->isActive())
        return;
    const int row = model_->rowOf(current);
    if (row == set->recNo())
        return;
    const QString keyField = model_->keyField();
    const QVariant key = model_->keyOf(current);
    // Leaving the row may post it and fail; the tree then goes back to the dataset's row.
    guarded(window(), [set, row, key, &keyField] {
        // When the node has a key, the dataset is moved by key; a node with a null key is moved to
        // by its row instead.
        if (!key.isNull() && key.isValid()) {
            // Settling an edit may drop or add rows, so the node is found again by its key.
            set->locate(keyField, key);
            return;
        }
        moveToChosenRow(*set, row);
    });
    // If the dataset did not end up on the chosen node's row, because the move failed or the key
    // matched another row, the tree is queued to go back to the dataset's row.
    if (model_->rowOf(focusedNode()) != set->recNo())
        QMetaObject::invokeMethod(this, &DbTreeList::followDataSet, Qt::QueuedConnection);
}

} // namespace ui
