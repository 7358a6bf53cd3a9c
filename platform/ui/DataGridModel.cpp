/*
 * Makes the dataset table editable. `flags` decides which cells accept an editor. `data` supplies
 * the editor's starting value in the edit role. `setData` passes the typed value to `writeCell`,
 * which moves the dataset to the row, starts the edit and assigns the field. Through
 * `editFieldOf`, a column whose look-up names a data field reads and writes that field instead of
 * the shown one. Any exception from `writeCell` is caught in `setData` and stored by `refuse`; the
 * caller later collects it once with `takeRefusal`.
 */
#include "DataGridModel.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DbControls.h"
#include "Errors.h"
#include "Field.h"

namespace ui {

namespace {

// An invalid QVariant and a valid one holding null both count as empty.
bool isNull(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

bool isText(const db::Field& f)
{
    return db::isTextType(f.type());
}

} // namespace

DataGridModel::DataGridModel(QObject* parent) : DataSetModel(parent)
{
}

void DataGridModel::setReadOnly(bool on)
{
    // An unchanged setting returns early, so the whole grid is not repainted for nothing.
    if (readOnly_ == on)
        return;
    readOnly_ = on;
    // Every cell's flags depend on readOnly_, so the whole table is reported changed; the guard is
    // needed because index(rowCount() - 1, ...) needs at least one row and one column.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataGridModel::setLookup(int column, const LookupSettings& settings)
{
    lookups_.insert(column, settings);
}

const LookupSettings* DataGridModel::lookup(int column) const
{
    const auto it = lookups_.constFind(column);
    return it == lookups_.cend() ? nullptr : &it.value();
}

db::Field* DataGridModel::editFieldOf(int column) const
{
    const LookupSettings* l = lookup(column);
    // Without a look-up, or with one whose dataField is empty, the cell edits the field it shows.
    if (!l || l->dataField.isEmpty())
        return fieldOf(column);
    const db::DataSet* set = dataSet();
    // The data field is found by name and is nullptr when the dataset is missing, inactive or has
    // no such field.
    return set && set->isActive() ? set->findField(l->dataField) : nullptr;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    // Display, check and alignment roles come unchanged from DataSetModel.
    if (role != Qt::EditRole)
        return DataSetModel::data(index, role);
    const db::Field* f = editFieldOf(index.column());
    // The row is checked against the edit field's own dataset, which may hold fewer rows than the
    // view knows.
    if (!f || index.row() >= f->dataSet().recordCount())
        return {};
    const QVariant v = f->dataSet().valueAt(index.row(), f->index());
    // A look-up editor takes the key itself.
    if (lookup(index.column()))
        return v;
    // Other editors start from editText, the unformatted value an edit box offers, not the display
    // text.
    return editText(*f, v);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = DataSetModel::flags(index);
    // Check-box columns never get an editor here.
    if (readOnly_ || !index.isValid() || columns().value(index.column()).checkBox)
        return flags;
    const db::Field* f = editFieldOf(index.column());
    if (!f || f->kind() != db::FieldKind::Data || f->readOnly)
        return flags;
    const db::DataSource* source = dataSource();
    // The cell opens an editor only where a write could start an edit: the dataset is already
    // editing, or the source has autoEdit on.
    if (!f->dataSet().isEditing() && !(source && source->autoEdit()))
        return flags;
    return flags | Qt::ItemIsEditable;
}

void DataGridModel::writeCell(int row, int column, const QVariant& value)
{
    db::Field* f = editFieldOf(column);
    if (!f)
        throw db::notOpen();
    db::DataSet& set = f->dataSet();
    // Leaving another row calls checkBrowseMode first, which may post that row and throw; the
    // throw reaches setData as a refusal.
    if (row != set.recNo()) {
        set.checkBrowseMode();
        set.moveTo(row);
    }
    QVariant v = value;
    // For a non-text field an empty string means null: clearing a number cell writes null, not "".
    // The unchanged check then compares through editText, so with scale 2 the typed "1.50" equals
    // a stored 1.5.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty() && !isText(*f))
        v = QVariant();
    // An editor closed without a change starts no edit.
    if (isNull(v) ? f->isNull() : (!f->isNull() && editText(*f, f->value()) == editText(*f, v)))
        return;
    // A value that differs needs an edit; if the dataset is not editing, the source's edit() must
    // start one, else the not-editing error is thrown.
    if (!set.isEditing() && !(dataSource() && dataSource()->edit()))
        throw db::Exception(db::DataSet::notEditingText());
    f->setValue(v);
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Reset on every call, so lastWriteRefused speaks only of this call.
    refused_ = false;
    if (role != Qt::EditRole || !index.isValid())
        return false;
    try {
        writeCell(index.row(), index.column(), value);
        return true;
    } catch (...) {
        // catch (...) keeps an exception of any type for the caller to report later.
        refuse(index, std::current_exception());
        return false;
    }
}

void DataGridModel::refuse(const QModelIndex& index, std::exception_ptr failure)
{
    refused_ = true;
    failure_ = std::move(failure);
    // Repainting the cell makes the view show the field's value again instead of the refused text.
    emit dataChanged(index, index);
    emit writeRefused();
}

std::exception_ptr DataGridModel::takeRefusal()
{
    // The refusal is copied out and then cleared, so it is handed out once.
    std::exception_ptr failure = failure_;
    clearRefusal();
    return failure;
}

void DataGridModel::clearRefusal()
{
    refused_ = false;
    failure_ = nullptr;
}

} // namespace ui
