/*
 * A table view over a DataGridModel whose current cell follows the dataset's record, and whose
 * moves move the dataset. The model's synced signal drives followDataSet, which lays out the
 * columns again and selects the dataset's row. A cell the user picks reaches rowChosen, which
 * moves the dataset and resyncs if that fails. Values are written through commitEditor; its
 * committing_ and writing_ keep the delegate's own focus-loss writes out. A refusal is shown
 * there, or by reportRefusal for a write the grid did not start.
 */
#include "DataGrid.h"

#include "DataSet.h"
#include "DataSource.h"
#include "EnterMovesOn.h"
#include "Field.h"
#include "Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTimerEvent>

namespace ui {

// Creates the grid's cell editors, a LookupCombo for look-up columns, and records each as the
// grid's editor_. Its filter on the editors makes Enter commit and move on. On Tab, a look-up
// editor holding an unknown code stays open and its refusal is reported.
class LookupDelegate : public QStyledItemDelegate {
public:
    explicit LookupDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The grid is being destroyed: an editor that goes with it may still send its events here.
    void detach() { grid_ = nullptr; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        if (const LookupSettings* settings = grid_->model_->lookup(index.column())) {
            auto* combo = new LookupCombo(parent);
            combo->apply(*settings);
            combo->setFrame(false);
            const int column = index.column();
            // The grid and column are captured by value. The grid is the connection's context, so
            // the connection ends when the grid is destroyed.
            connect(combo, &LookupCombo::doubleClicked, grid_, [grid = grid_, column] {
                grid->emitLookupDoubleClick(column);
            });
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        grid_->editor_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A refused value stays in the editor for the user to put right.
        if (grid_->committing_)
            return;
        if (auto* combo = qobject_cast<LookupCombo*>(editor))
            combo->setValue(index.data(Qt::EditRole));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The editor lost the focus to the box reporting its own refusal: nothing to write again.
        if (grid_->committing_ && editor != grid_->writing_)
            return;
        if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
            // A code that names nothing is neither written nor dropped: the editor keeps it.
            if (combo->holdsUnknownText()) {
                // refuse leaves the failure in the model, where lastWriteRefused and takeRefusal
                // find it.
                grid_->model_->refuse(index, combo->unknownFailure());
                return;
            }
            // The key is written only when the user changed it: a pick made meanwhile stays.
            if (combo->isModified())
                model->setData(index, combo->value(), Qt::EditRole);
            return;
        }
        // A line edit nobody typed into writes nothing, so opening and leaving a cell never writes
        // its value back.
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && !edit->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!grid_)
            return false;
        // While a commit shows its box, the editor's focus loss or hiding would make the base
        // delegate commit and close it, so both events are swallowed.
        if (grid_->committing_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
            return true;
        if (isEnterPress(event)) {
            // The move waits for an accepted value. On a refusal the editor stays open and the
            // current cell stays put.
            if (grid_->commitEditor())
                grid_->moveToNextCell();
            return true;
        }
        // Tab would close the editor and lose a code typed wrong; refused, it stays open on it.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* combo = qobject_cast<LookupCombo*>(watched);
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && combo && combo->holdsUnknownText()) {
                // Returning true keeps Tab from the editor and the base filter, whatever the
                // commit's outcome.
                grid_->commitEditor();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    DataGrid* grid_;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DataGridModel(this))
{
    setModel(model_);
    setItemDelegate(delegate_ = new LookupDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSortingEnabled(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setReadOnly(true);
    connect(model_, &DataSetModel::synced, this, &DataGrid::followDataSet);
    connect(model_, &DataGridModel::writeRefused, this, &DataGrid::reportRefusal);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
}

DataGrid::~DataGrid()
{
    // With grid_ cleared, the delegate's filter passes the editor's remaining events on untouched.
    delegate_->detach();
}

DataGrid::DataGrid(db::DataSource* source, const QList<GridColumn>& columns, QWidget* parent) : DataGrid(parent)
{
    setColumns(columns);
    setDataSource(source);
}

void DataGrid::setDataSource(db::DataSource* source)
{
    model_->setDataSource(source);
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    declared_ = columns;
    model_->setColumns(columns);
    applyColumns(true);
}

void DataGrid::setReadOnly(bool on)
{
    // An open editor is written with keepRefused false. A refused value is reported and the cell
    // goes back to its stored value before editing is switched off.
    if (on && editor_)
        commitEditor(false);
    model_->setReadOnly(on);
    // No SelectedClicked: the view's own wait for a double-click after such a click swallows the
    // keys typed meanwhile; the grid waits itself (mouseReleaseEvent).
    if (on)
        clickEdit_.stop();
    // Editing opens on a double-click, the platform's edit key or any typed key. A single click on
    // the current cell is handled through clickEdit_.
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

void DataGrid::setRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (currentIndex().isValid())
        setCurrentColumn(currentIndex().column());
}

void DataGrid::setColumnLookup(int column, const LookupSettings& settings)
{
    model_->setLookup(column, settings);
}

// Widths, and the columns of hidden fields; without declared columns every visible field shows.
void DataGrid::applyColumns(bool widths)
{
    if (applying_)
        return;
    applying_ = true;
    const db::DataSet* set = model_->dataSet();
    // This applies only when no columns are declared. If the dataset's field names differ from the
    // columns shown, all of them become columns and their widths are applied; for instance, a set
    // reopened with fields a, b, c under columns a, b gets all three.
    if (declared_.isEmpty() && set && set->isActive()) {
        QList<GridColumn> all;
        for (const auto& f : set->fields())
            all << GridColumn{f->name()};
        bool same = all.size() == model_->columns().size();
        for (int c = 0; same && c < all.size(); ++c)
            same = all.at(c).field == model_->columns().at(c).field;
        if (!same) {
            model_->setColumns(all);
            widths = true;
        }
    }
    // Widths only when the columns are laid out anew: the user may have resized them since.
    const QList<GridColumn>& columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (widths && columns.at(c).width > 0)
            setColumnWidth(c, columns.at(c).width);
        const db::Field* f = model_->fieldOf(c);
        const bool hidden = f && !f->visible;
        if (isColumnHidden(c) != hidden)
            setColumnHidden(c, hidden);
    }
    applying_ = false;
}

int DataGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : column_;
}

void DataGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= model_->columnCount())
        return;
    column_ = column;
    const db::DataSet* set = model_->dataSet();
    const int row = set && set->isActive() ? set->recNo() : -1;
    // With no row to show, the column is only remembered for when a row is next selected.
    if (row < 0 || row >= model_->rowCount())
        return;
    // following_ tells rowChosen that this change is the grid's own, so the dataset is not moved
    // again.
    following_ = true;
    const auto flags = QItemSelectionModel::ClearAndSelect
                       | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(model_->index(row, column), flags);
    following_ = false;
    scrollTo(model_->index(row, column));
}

void DataGrid::followDataSet()
{
    applyColumns();
    const db::DataSet* set = model_->dataSet();
    const int row = set && set->isActive() ? set->recNo() : -1;
    // For an inactive set, a record beyond the model's rows, or no columns, the selection is
    // cleared without touching the dataset.
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        following_ = true;
        selectionModel()->clear();
        following_ = false;
        return;
    }
    // column_ is clamped: a remembered column 5 with three columns becomes 2.
    if (currentIndex().row() != row || !selectionModel()->isSelected(currentIndex()))
        setCurrentColumn(std::clamp(column_, 0, model_->columnCount() - 1));
}

void DataGrid::rowChosen(const QModelIndex& current)
{
    if (following_ || !current.isValid())
        return;
    // The column is kept even when the row is the same or there is no active set.
    column_ = current.column();
    db::DataSet* set = model_->dataSet();
    if (!set || !set->isActive() || current.row() == set->recNo())
        return;
    if (!moveToRow(current.row()))
        QMetaObject::invokeMethod(this, &DataGrid::followDataSet, Qt::QueuedConnection);
}

// Leaving the row may post it and fail; the caller then goes back to the dataset's row.
bool DataGrid::moveToRow(int row)
{
    db::DataSet* set = model_->dataSet();
    if (!set || !set->isActive())
        return false;
    return guarded(window(), [set, row] { moveToChosenRow(*set, row); });
}

bool DataGrid::changesRows() const
{
    const db::DataSet* set = model_->dataSet();
    return !isReadOnly() && set && set->isActive();
}

void DataGrid::appendRow()
{
    db::DataSet* set = model_->dataSet();
    // A new row nobody has typed into yet is not followed by another.
    if (set->state() == db::DataSetState::Insert && !set->isModified())
        return;
    // Pressing Down twice on the last row therefore leaves one empty new row.
    guarded(window(), [set] { set->append(); });
}

void DataGrid::insertRow()
{
    db::DataSet* set = model_->dataSet();
    guarded(window(), [set] { set->insert(); });
}

void DataGrid::deleteRow()
{
    db::DataSet* set = model_->dataSet();
    if (set->isEmpty())
        return;
    guarded(window(), [set] { set->remove(); });
}

void DataGrid::moveToNextCell()
{
    const int columns = model_->columnCount();
    if (columns == 0)
        return;
    for (int c = currentColumn() + 1; c < columns; ++c) {
        if (!isColumnHidden(c)) {
            setCurrentColumn(c);
            return;
        }
    }
    int first = 0;
    while (first < columns - 1 && isColumnHidden(first))
        ++first;
    const db::DataSet* set = model_->dataSet();
    if (!set || !set->isActive())
        return;
    const int row = set->recNo();
    // With recNo 3 and 10 records the move goes to record 4. If the move is refused while posting,
    // the grid resyncs with the dataset instead.
    if (row + 1 < set->recordCount()) {
        column_ = first;
        if (moveToRow(row + 1))
            setCurrentColumn(first);
        else
            followDataSet();
    } else if (appendOnEnter_ && changesRows()) {
        column_ = first;
        appendRow();
        setCurrentColumn(first);
    }
}

QWidget* DataGrid::openEditor() const
{
    // editor_ may still point at a widget after editing has ended, so it counts only in the
    // editing state.
    return state() == QAbstractItemView::EditingState ? editor_.data() : nullptr;
}

bool DataGrid::commitEditor(bool keepRefused)
{
    QPointer<QWidget> editor = openEditor();
    if (!editor || committing_)
        return true;
    const QModelIndex index = currentIndex();
    {
        QScopedValueRollback<bool> busy(committing_, true);
        QScopedValueRollback<QPointer<QWidget>> writing(writing_, editor);
        // The delegate for the index writes the value. Its setModelData passes only for writing_,
        // which is this editor.
        itemDelegateForIndex(index)->setModelData(editor, model_, index);
        if (model_->lastWriteRefused()) {
            const std::exception_ptr failure = model_->takeRefusal();
            showFailure(window(), failure);
            // With keepRefused the editor gets the focus back and stays open on its text.
            // Otherwise control leaves the block and closes the editor, reverting the cell.
            if (editor && keepRefused) {
                editor->setFocus(Qt::OtherFocusReason);
                return false;
            }
        }
        else {
            // On an accepted value the editor closes while committing_ is still set, so its focus
            // loss writes nothing.
            if (editor)
                QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    if (editor)
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    return false;
}

void DataGrid::discardEditor()
{
    QPointer<QWidget> editor = openEditor();
    if (!editor || committing_)
        return;
    // The editor's focus loss is no request to write it.
    QScopedValueRollback<bool> busy(committing_, true);
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool finishCellEdits(QWidget* window, bool drop)
{
    if (!window)
        return true;
    // Grids are taken in turn. The first refused commit stops the walk and leaves the editors of
    // later grids open.
    for (DataGrid* grid : window->findChildren<DataGrid*>()) {
        if (!grid->openEditor())
            continue;
        if (drop)
            grid->discardEditor();
        else if (!grid->commitEditor())
            return false;
    }
    return true;
}

// A refusal of a write that no commit of ours started (the editor closed by a focus change):
// reported once that change is over.
void DataGrid::reportRefusal()
{
    // A refusal met inside commitEditor is reported there. With no refusal pending there is
    // nothing to do.
    if (committing_ || !model_->lastWriteRefused())
        return;
    // The zero timer runs once the focus change is over. The refusal is checked again, since
    // something may have taken it meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (model_->lastWriteRefused())
            showFailure(window(), model_->takeRefusal());
    });
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    if (editor == editor_)
        editor_ = nullptr;
}

void DataGrid::emitLookupDoubleClick(int column)
{
    // The window may change the row's fields now: the editor must not write its old key afterwards.
    commitEditor();
    setFocus(Qt::OtherFocusReason);
    emit lookupDoubleClicked(column);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // A key settles a pending click: typing opens the editor now, with the key in it.
    clickEdit_.stop();
    if (isEnterKey(event)) {
        moveToNextCell();
        event->accept();
        return;
    }
    const int rows = model_->rowCount();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (plain && event->key() == Qt::Key_Insert) {
        if (changesRows() && insertable_)
            insertRow();
        event->accept();
        return;
    }
    // Down on the last row, or in an empty grid, appends. Insert, Down and Delete are accepted
    // even when nothing may change, so the view does not act on them.
    if (plain && event->key() == Qt::Key_Down && (rows == 0 || currentIndex().row() == rows - 1)) {
        if (changesRows() && insertable_)
            appendRow();
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Delete) {
        if (changesRows() && deletable_)
            deleteRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    clickEdit_.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    // The press counts only as a left press on the current, selected cell while no editor is open,
    // that is, a second click on a cell already chosen.
    pressedOnCurrent_ = event->button() == Qt::LeftButton && index.isValid() && index == currentIndex()
                        && selectionModel()->isSelected(index) && !openEditor();
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const bool onCurrent = pressedOnCurrent_;
    pressedOnCurrent_ = false;
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (onCurrent && event->button() == Qt::LeftButton && index == currentIndex() && !openEditor()
        && (model_->flags(index) & Qt::ItemIsEditable))
        clickEdit_.start(QApplication::doubleClickInterval(), this);
}

void DataGrid::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != clickEdit_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    clickEdit_.stop();
    if (currentIndex().isValid() && !openEditor() && hasFocus())
        edit(currentIndex());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    clickEdit_.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && model_->lookup(index.column())) {
        emitLookupDoubleClick(index.column());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

} // namespace ui
