/*
 * A read-only table view that keeps its selected row and a dataset's current record in step, in
 * both directions, through its own DataSetModel. When the model emits synced, followDataSet
 * selects the row at the dataset's recNo. When the user picks another row, rowChosen moves the
 * dataset there inside guarded, and if that fails it queues followDataSet to go back.
 * followDataSet raises following_ while it changes the selection, so that rowChosen does not take
 * that change for a user's choice.
 */
#include "DbGrid.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Messages.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace ui {

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    verticalHeader()->hide();
    // Rows are the font height plus 6 pixels of padding; a font 14 pixels high gives rows 20
    // pixels high.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(model_, &DataSetModel::synced, this, &DbGrid::followDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
}

// Runs the plain constructor first, so the model and its connections exist before the columns and
// the source are set.
DbGrid::DbGrid(db::DataSource* source, const QList<GridColumn>& columns, QWidget* parent) : DbGrid(parent)
{
    setColumns(columns);
    setDataSource(source);
}

void DbGrid::setDataSource(db::DataSource* source)
{
    model_->setDataSource(source);
}

void DbGrid::setColumns(const QList<GridColumn>& columns)
{
    model_->setColumns(columns);
    applyWidths();
}

// Column c of the view is column c of the model's list; a width of 0 or less keeps the header's
// default width.
void DbGrid::applyWidths()
{
    const QList<GridColumn>& columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).width > 0)
            setColumnWidth(c, columns.at(c).width);
}

void DbGrid::followDataSet()
{
    const db::DataSet* set = model_->dataSet();
    // A missing or inactive dataset gives -1, which clears the selection below.
    const int row = set && set->isActive() ? set->recNo() : -1;
    following_ = true;
    // With no columns the model has no valid index for the row, so the selection is cleared rather
    // than pointed at nothing.
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        selectionModel()->clear();
    } else if (currentIndex().row() != row || !selectionModel()->isRowSelected(row, QModelIndex())) {
        // Keeps the column the user was in; with no current index the column is -1 and max turns
        // it into 0.
        const int column = std::max(currentIndex().column(), 0);
        const QModelIndex target = model_->index(row, column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    following_ = false;
}

void DbGrid::rowChosen(const QModelIndex& current)
{
    db::DataSet* set = model_->dataSet();
    // Ignores the selection changes that followDataSet makes itself, and a choice of the row the
    // dataset is already on.
    if (following_ || !current.isValid() || !set || !set->isActive() || current.row() == set->recNo())
        return;
    const int row = current.row();
    // Leaving the row may post it and fail; the grid then goes back to the dataset's row.
    const bool moved = guarded(window(), [set, row] { moveToChosenRow(*set, row); });
    if (!moved)
        QMetaObject::invokeMethod(this, &DbGrid::followDataSet, Qt::QueuedConnection);
}

} // namespace ui
