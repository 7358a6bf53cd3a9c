/*
 * Carries a row through its edit cycle and writes it back. append(), insert() and edit() put the
 * dataset in Insert or Edit state with the row's values copied into editValues_, which the fields
 * then change. post() writes them through a RowWriter built by writer(), or in batch mode only
 * caches them with a sequence for applyBatch(), and keeps them as a new store row. cancel() and
 * remove() undo or delete the row, and refreshCurrent() and refreshEditing() reread it by its key
 * through the same writer.
 */
#include "DataSet.h"

#include "Catalog.h"
#include "SqlText.h"

#include <algorithm>
#include <optional>

namespace db {

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    updateControls();
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::beginInsert(bool atEnd)
{
    if (!isActive())
        throw notOpen();
    // The details are guarded and a pending edit is settled before anything moves, so a post that
    // throws leaves rows and cursor untouched.
    guardDetails(nullptr);
    checkBrowseMode();
    fetchAll(); // new rows come after every row as read
    const Cursor before{cur_, bof_, eof_};
    // insert() places the new row before the current one (at 0 when there are no rows); append()
    // places it after the last.
    int position = atEnd ? int(rows_.size()) : std::max(cur_, 0);
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    Row row;
    row.values = store_->addRow();
    row.status = UpdateStatus::Inserted;
    // The order lies between the neighbours' so cancelBatch() can sort rows back: inserting
    // between orders 1 and 2 gives 1.5, and in front of order 0 gives -1.
    if (rows_.empty())
        row.order = 0;
    else if (position == 0)
        row.order = rows_.front().order - 1;
    else if (position == int(rows_.size()))
        row.order = rows_.back().order + 1;
    else
        row.order = (rows_[size_t(position) - 1].order + rows_[size_t(position)].order) / 2;
    rows_.insert(rows_.begin() + position, row);
    rowsChanged();
    editRow_ = row;
    // All values start null and editRow_.original is none, so post() writes the row as an insert.
    editValues_ = Values(int(fields_.size()));
    cur_ = insertedAt_ = position;
    // Kept for cancel(), which removes the row and returns the cursor and BOF/EOF to these.
    beforeInsert_ = before;
    bof_ = eof_ = false;
    state_ = DataSetState::Insert;
    if (onNewRecord)
        onNewRecord(*this);
    modified_ = false; // defaults alone do not make the row worth keeping
    computeCurrent();
    notifyState();
    refreshDetails();
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
    notifyData(nullptr);
}

void DataSet::append()
{
    beginInsert(true);
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::edit()
{
    if (isEditing())
        return;
    if (!isActive())
        throw notOpen();
    // With no row to edit, the edit becomes an append.
    if (rows_.empty()) {
        append();
        return;
    }
    fetchAll();
    if (beforeEdit)
        beforeEdit(*this);
    // editRow_ keeps the row's store indexes; its original is what the later UPDATE's condition
    // compares with.
    editRow_ = rows_[size_t(cur_)];
    // An uncomputed store row is computed first, so the buffer also carries its calculated and
    // look-up values.
    if (store_->uncomputed(editRow_.values))
        computeStoreRow(editRow_.values);
    editValues_ = store_->values(editRow_.values);
    modified_ = false;
    state_ = DataSetState::Edit;
    notifyState();
    if (afterEdit)
        afterEdit(*this);
    notifyData(nullptr);
}

void DataSet::fireError(const ErrorEvent& handler, const DatabaseError& error, bool& retry)
{
    // Without a handler, or when the handler leaves Fail, the database error is thrown on. Abort
    // throws Abort instead, and Retry returns with retry set so the caller's loop writes again.
    ErrorAction action = ErrorAction::Fail;
    if (handler)
        handler(*this, error, action);
    if (action == ErrorAction::Retry) {
        retry = true;
        return;
    }
    if (action == ErrorAction::Abort)
        throw Abort();
    throw error;
}

void DataSet::post()
{
    if (!isEditing())
        throw Exception(notEditingText());
    updateControls();
    // Only data fields are checked: a required one still null stops the post before beforePost
    // runs, with the dataset still editing.
    for (const auto& f : fields_)
        if (f->kind() == FieldKind::Data && f->required && f->isNull())
            throw Exception(QStringLiteral("字段“%1”必须有值").arg(f->label()));
    if (beforePost)
        beforePost(*this);
    const bool inserting = state_ == DataSetState::Insert;
    Row& stored = rows_[size_t(cur_)];
    if (batchMode_) {
        const UpdateStatus was = stored.status;
        // An edit of a row inserted in the same batch stays an insert, since the database has no
        // row yet to update.
        editRow_.status = (inserting || was == UpdateStatus::Inserted) ? UpdateStatus::Inserted : UpdateStatus::Modified;
        // The new sequence puts this change after every one cached before it; a row edited twice
        // is written once, at its later sequence.
        editRow_.sequence = ++sequence_;
        // Stored as a new store row; editRow_.original still points at the row as read.
        editRow_.values = store_->append(editValues_);
        stored = editRow_;
        rowsChanged();
    } else {
        // The handler may retry inside the open transaction: the failed statement must not end it.
        std::optional<Connection::Recoverable> recoverable;
        if (onPostError)
            recoverable.emplace(*connection_);
        for (bool retry = true; retry;) {
            retry = false;
            try {
                writeRow(editValues_, editRow_, inserting ? UpdateStatus::Inserted : UpdateStatus::Modified);
            } catch (const DatabaseError& e) {
                fireError(onPostError, e, retry);
            }
        }
        // Reached only when the write succeeded; a failure that is not retried leaves the dataset
        // in Edit or Insert with editValues_ intact.
        editRow_.status = UpdateStatus::Unmodified;
        // The written values, with whatever an insert took back, become both values and originals.
        editRow_.values = editRow_.original = store_->append(editValues_);
        rows_[size_t(cur_)] = editRow_;
        if (inserting)
            renumber(); // keeps the places exact however many rows go in at one spot
        rowsChanged();
    }
    editRow_ = Row();
    editValues_.clear();
    insertedAt_ = -1;
    modified_ = false;
    state_ = DataSetState::Browse;
    computeCurrent();
    notifyState();
    if (afterPost)
        afterPost(*this);
    notifyData(nullptr);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    // An inserted row is taken out again, and the cursor returns to where beforeInsert_ says,
    // clamped to the rows left.
    if (state_ == DataSetState::Insert && insertedAt_ >= 0 && insertedAt_ < int(rows_.size())) {
        rows_.erase(rows_.begin() + insertedAt_);
        rowsChanged();
        if (rows_.empty()) {
            cur_ = -1;
            bof_ = eof_ = true;
        } else {
            cur_ = std::clamp(beforeInsert_.row, 0, int(rows_.size()) - 1);
            bof_ = beforeInsert_.bof;
            eof_ = beforeInsert_.eof;
        }
    }
    const bool wasInsert = state_ == DataSetState::Insert;
    editRow_ = Row();
    editValues_.clear();
    insertedAt_ = -1;
    modified_ = false;
    state_ = DataSetState::Browse;
    notifyState();
    // An edit cancelled leaves the row where it was; details holding cached lines stay as they are
    // (a change of a field they follow was refused).
    if (wasInsert || !link_.pending(nullptr))
        refreshDetails();
    if (afterCancel)
        afterCancel(*this);
    notifyData(nullptr);
}

void DataSet::remove()
{
    // Removing a row still being inserted only cancels it, since nothing has been written.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (!isActive())
        throw notOpen();
    fetchAll();
    if (rows_.empty())
        throw Exception(QStringLiteral("没有可以删除的记录"));
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    // A copy, since the row is erased from rows_ below.
    Row row = rows_[size_t(cur_)];
    if (batchMode_) {
        // A row inserted in this batch and not yet written just leaves rows_; every other row goes
        // to deleted_ for applyBatch().
        if (row.status != UpdateStatus::Inserted) {
            row.status = UpdateStatus::Deleted;
            row.sequence = ++sequence_;
            deleted_.push_back(row);
        }
    } else {
        // The handler may retry inside the open transaction: the failed statement must not end it.
        std::optional<Connection::Recoverable> recoverable;
        if (onDeleteError)
            recoverable.emplace(*connection_);
        for (bool retry = true; retry;) {
            retry = false;
            try {
                writeDelete(row);
            } catch (const DatabaseError& e) {
                fireError(onDeleteError, e, retry);
            }
        }
    }
    rows_.erase(rows_.begin() + cur_);
    rowsChanged();
    // The cursor keeps its index or moves to the new last row: deleting index 4 of 5 rows leaves
    // the cursor at 3. EOF is set only when no row is left.
    cur_ = rows_.empty() ? -1 : std::min(cur_, int(rows_.size()) - 1);
    bof_ = rows_.empty() || cur_ == 0;
    eof_ = rows_.empty();
    // A delete during Edit drops the edit buffer without posting it.
    editRow_ = Row();
    editValues_.clear();
    modified_ = false;
    state_ = DataSetState::Browse;
    notifyState();
    refreshDetails();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
    notifyData(nullptr);
}

RowWriter DataSet::writer() const
{
    const QString relation = updateRelation();
    const QString viewName = sql::singleRelation(sql_);
    // The generated column is the written table's; a view's own entry may only name its key.
    const RelationKey* key = Catalog::instance().key(relation);
    if (!key || key->identity.isEmpty())
        key = Catalog::instance().key(viewName);
    QVector<RowWriter::Column> columns;
    columns.reserve(qsizetype(fields_.size()));
    // Every field is passed to the writer, flagged true only when it is a data field.
    for (const auto& f : fields_)
        columns.push_back({f->column(), f->kind() == FieldKind::Data});
    RowWriter w(*connection_, relation, columns);
    // With no catalog entry under either name, the writer gets no identity column.
    w.setIdentity(key ? key->identity : QString());
    w.setKeyFields(keyFields());
    w.setUpdateCheckFields(updateCheckFields_);
    return w;
}

// Writes the values of a row; an insert takes back the stored row (generated key, defaults).
void DataSet::writeRow(Values& values, const Row& row, UpdateStatus what)
{
    ensureConnection();
    RowWriter w = writer();
    if (what == UpdateStatus::Inserted) {
        w.insert(values);
        return;
    }
    // A row without originals gives the writer null in place of the values as read.
    if (row.original == RowStore::none) {
        w.update(values, nullptr);
    } else {
        const Values original = store_->values(row.original);
        w.update(values, &original);
    }
}

void DataSet::writeDelete(const Row& row)
{
    ensureConnection();
    // A row with originals is deleted by its values as read, and asRead says so; otherwise its
    // current values are passed.
    const bool asRead = row.original != RowStore::none;
    writer().remove(store_->values(asRead ? row.original : row.values), asRead);
}

QString DataSet::conflictText()
{
    return RowWriter::conflictText();
}

bool DataSet::refreshCurrent()
{
    if (state_ != DataSetState::Browse)
        throw Exception(QStringLiteral("只有浏览状态才能重新读取记录"));
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return false;
    ensureConnection();
    Row& row = rows_[size_t(cur_)];
    Values values = store_->values(row.values);
    // The row is found by its values as read, or by its current ones when it has none; reread()
    // fills values with what is stored.
    const Values asRead = row.original == RowStore::none ? values : store_->values(row.original);
    if (!writer().reread(asRead, values))
        return false;
    // Both indexes point at one new store row and the status becomes Unmodified, so a change
    // cached for this row in batch mode no longer counts as pending.
    row.values = row.original = store_->append(values);
    row.status = UpdateStatus::Unmodified;
    if (hasComputedFields())
        computeRow(row);
    rowsChanged();
    notifyData(nullptr);
    return true;
}

bool DataSet::refreshEditing()
{
    if (state_ != DataSetState::Edit || batchMode_)
        throw Exception(QStringLiteral("只有修改已保存的记录时才能重新读取"));
    ensureConnection();
    const Values began = store_->values(editRow_.values);
    const Values asRead = editRow_.original == RowStore::none ? began : store_->values(editRow_.original);
    Values stored = began;
    if (!writer().reread(asRead, stored))
        return false;
    for (const auto& f : fields_) {
        const int i = f->index();
        // A data field the edit left at its starting value takes the stored one. Example: the edit
        // began with price 10 and qty 2, the user set qty 3, and the stored row is now price 12,
        // qty 5; the buffer becomes price 12, qty 3.
        if (f->kind() == FieldKind::Data && editValues_.value(i) == began.value(i))
            editValues_[i] = stored.value(i);
    }
    Row& row = rows_[size_t(cur_)];
    row.values = row.original = store_->append(stored);
    row.status = UpdateStatus::Unmodified;
    // With the stored row as the originals, post()'s UPDATE compares against it and writes the
    // edit's changes over it.
    editRow_.values = editRow_.original = row.values;
    editRow_.status = UpdateStatus::Unmodified;
    if (hasComputedFields())
        computeRow(row);
    computeCurrent();
    rowsChanged();
    notifyData(nullptr);
    return true;
}

void DataSet::renumber()
{
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].order = double(i);
}

} // namespace db
