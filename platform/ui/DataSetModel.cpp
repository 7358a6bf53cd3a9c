/*
 * Presents a data source's dataset as a read-only Qt table model and keeps views in step with it.
 * rows_ and active_ hold what the view was last told. `setDataSource` and `sync` compare them with
 * the dataset: they reset the model when the row count or the activity changed, and otherwise only
 * repaint. Rows appended by slice reads become row insertions. `data` and `headerData` look up
 * each column's field by name through `columnField` on every call. The free helpers share column
 * lookup and titles, move a dataset to a chosen row, and read a dataset to its end behind a
 * progress dialog.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"

#include <QApplication>
#include <QProgressDialog>

namespace ui {

db::Field* columnField(const db::DataSet* set, const QList<GridColumn>& columns, int column)
{
    // Gives nullptr for a missing or closed dataset or a column outside the list; findField
    // decides unknown names.
    if (!set || !set->isActive() || column < 0 || column >= columns.size())
        return nullptr;
    return set->findField(columns.at(column).field);
}

QVariant columnTitle(const QList<GridColumn>& columns, int column, const db::Field* field)
{
    // column must lie within columns. The title falls back to the field's label, then to the raw
    // field name.
    const GridColumn& c = columns.at(column);
    if (!c.title.isEmpty())
        return c.title;
    if (field && !field->displayLabel.isEmpty())
        return field->displayLabel;
    return c.field;
}

void moveToChosenRow(db::DataSet& set, int row)
{
    int target = row;
    // Posting the edited row may drop an untouched inserted row, which moves the rows after it up
    // by one.
    if (set.isEditing()) {
        // -1 marks that no row is being inserted, as in a plain edit.
        const int inserted = set.state() == db::DataSetState::Insert ? set.recNo() : -1;
        const int before = set.recordCount();
        set.checkBrowseMode();
        // Example: a new row at 3 is left for row 7; the post removes it, the count falls, and the
        // target becomes 6.
        if (inserted >= 0 && set.recordCount() < before && target > inserted)
            --target;
    }
    set.moveTo(target);
}

bool readAllRows(QWidget* parent, db::DataSet& set)
{
    // A complete dataset returns at once, without any dialog.
    if (set.isComplete())
        return true;
    // A range of 0 to 0 makes QProgressDialog show a busy indicator instead of a percentage.
    QProgressDialog progress(QStringLiteral("正在读取数据…"), QStringLiteral("取消"), 0, 0, parent);
    progress.setWindowTitle(parent ? parent->windowTitle() : QString());
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if reading lasts longer than 300 ms.
    progress.setMinimumDuration(300);
    // The callback receives the rows read so far and returns false once Cancel was pressed, which
    // stops fetchAll.
    return set.fetchAll([&](int rows) {
        progress.setLabelText(QStringLiteral("正在读取数据… 已读 %1 行").arg(rows));
        // setValue gives QProgressDialog its chance to show itself after the minimum duration.
        progress.setValue(0);
        // processEvents lets the dialog paint and take the Cancel click between slices.
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
}

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent)
{
}

DataSetModel::DataSetModel(db::DataSource* source, const QList<GridColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns)
{
    setDataSource(source);
}

db::DataSet* DataSetModel::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void DataSetModel::setDataSource(db::DataSource* source)
{
    // The same source again does nothing and so never connects twice.
    if (source_ == source)
        return;
    // Every connection from the old source to this model goes, so its signals no longer reach
    // these lambdas.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    beginResetModel();
    source_ = source;
    const db::DataSet* set = dataSet();
    active_ = set && set->isActive();
    rows_ = active_ ? set->recordCount() : 0;
    endResetModel();
    if (source_) {
        connect(source_, &db::DataSource::stateChanged, this, [this] { sync(false); });
        // A null field means the whole dataset changed, so every row is repainted or the model
        // reset.
        connect(source_, &db::DataSource::dataChanged, this, [this](db::Field* f) {
            if (f)
                fieldChanged(f);
            else
                sync(true);
        });
        // Rows read in slices come in at the end without a reset, so the view keeps its place.
        connect(source_, &db::DataSource::rowsAppended, this, [this](int first, int count) {
            // Only rows that continue exactly at the known end are taken. Example: with rows_ 200,
            // rowsAppended(200, 200) inserts rows 200 to 399 and rows_ becomes 400, but (250, 50)
            // is ignored.
            if (!active_ || first != rows_ || count <= 0)
                return;
            beginInsertRows(QModelIndex(), first, first + count - 1);
            rows_ += count;
            endInsertRows();
        });
    }
    // synced is emitted even when the new source is null.
    emit synced();
}

void DataSetModel::setColumns(const QList<GridColumn>& columns)
{
    // A reset is needed because the column count and every cell may change.
    beginResetModel();
    columns_ = columns;
    endResetModel();
    emit synced();
}

db::Field* DataSetModel::fieldOf(int column) const
{
    return columnField(dataSet(), columns_, column);
}

// The view only learns of a new row count through a reset; everything else repaints.
void DataSetModel::sync(bool allRows)
{
    const db::DataSet* set = dataSet();
    const bool active = set && set->isActive();
    const int rows = active ? set->recordCount() : 0;
    // Example: the dataset grows from 10 to 11 rows and the model resets; with the same 10 rows
    // the model only repaints.
    if (active != active_ || rows != rows_) {
        beginResetModel();
        active_ = active;
        rows_ = rows;
        endResetModel();
    } else if (rows_ > 0 && !columns_.isEmpty()) {
        // allRows repaints every row; otherwise only the current row, and only if it lies within
        // the known rows.
        const int current = set->recNo();
        if (allRows)
            emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
        else if (current >= 0 && current < rows_)
            emit dataChanged(index(current, 0), index(current, int(columns_.size()) - 1));
    }
    emit synced();
}

void DataSetModel::fieldChanged(db::Field*)
{
    // Calculated and look-up columns may follow any field, so the whole row is repainted.
    const db::DataSet* set = dataSet();
    // A changed row count or a missing dataset goes to sync, which resets.
    if (!set || rows_ != set->recordCount()) {
        sync(false);
        return;
    }
    // Only the current row is repainted, since a field change is taken to touch the record the
    // dataset stands on.
    const int current = set->recNo();
    if (current >= 0 && current < rows_ && !columns_.isEmpty())
        emit dataChanged(index(current, 0), index(current, int(columns_.size()) - 1));
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // Stale indexes beyond the cached counts give an empty value.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return {};
    const GridColumn& column = columns_.at(index.column());
    const db::Field* field = fieldOf(index.column());
    if (!field)
        return {};
    // While notifications are held the dataset may hold fewer rows than the view knows.
    const db::DataSet& set = field->dataSet();
    if (index.row() >= set.recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A check-box column shows a tick only, no text.
        if (column.checkBox)
            return {};
        return field->textOf(set.valueAt(index.row(), field->index()), column.displayFormat);
    case Qt::CheckStateRole:
        if (!column.checkBox)
            return {};
        // readsTrue decides the tick from the raw value.
        return db::Field::readsTrue(set.valueAt(index.row(), field->index())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        Qt::Alignment align = column.align;
        // A missing horizontal part defaults to centred for check boxes, right for numbers and
        // left otherwise, and a missing vertical part to centred; AlignTop on a number field
        // becomes AlignTop | AlignRight.
        if (!(align & Qt::AlignHorizontal_Mask))
            align |= column.checkBox ? Qt::AlignHCenter : db::isNumberType(field->type()) ? Qt::AlignRight : Qt::AlignLeft;
        if (!(align & Qt::AlignVertical_Mask))
            align |= Qt::AlignVCenter;
        return int(align);
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns go to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return {};
    return columnTitle(columns_, section, fieldOf(section));
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable here; subclasses add editing.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace ui
