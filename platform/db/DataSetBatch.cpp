/*
 * Writes the changes cached in batch mode to the database in the order they were made, or throws
 * them away. post() and remove() stamp each cached edit, insert and delete with a rising sequence.
 * applyBatch() merges deleted_ with the changed rows of rows_ by that sequence and writes each
 * through writeRow() or writeDelete() inside one transaction or savepoint, then marks every row
 * unmodified. cancelBatch() puts the values as read back, drops inserted rows and sorts deleted
 * rows back into place by their order value.
 */
#include "DataSet.h"

#include <algorithm>

namespace db {

namespace {

// Cached changes are written under this savepoint so that a failed batch leaves nothing behind.
const QString batchSavepoint = QStringLiteral("goods_batch");

} // namespace

bool DataSet::hasPendingUpdates() const
{
    // An open edit counts only once modified_ is set; an unchanged edit or insert alone reports
    // nothing pending.
    if (!deleted_.empty() || (isEditing() && modified_))
        return true;
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.status != UpdateStatus::Unmodified; });
}

void DataSet::applyBatch()
{
    ensureConnection();
    // A pending edit is settled first so that it joins the batch. An Edit is posted even when
    // unchanged, which marks its row Modified; an unchanged Insert is cancelled.
    if (isEditing()) {
        updateControls();
        if (modified_ || state_ == DataSetState::Edit)
            post();
        else
            cancel();
    }
    struct Pending {
        quint64 sequence;
        bool deleted;
        size_t index;
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < deleted_.size(); ++i)
        pending.push_back({deleted_[i].sequence, true, i});
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].status != UpdateStatus::Unmodified)
            pending.push_back({rows_[i].sequence, false, i});
    if (pending.empty())
        return;
    // Example: an edit of row A cached as 1, a delete of B as 2 and an insert C as 3 are written
    // as update A, delete B, insert C, whatever their places in rows_.
    std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.sequence < b.sequence; });

    const std::vector<Row> savedRows = rows_;
    // Inside a caller's transaction the batch uses a savepoint, so a failure rolls back only its
    // own writes and the outer transaction goes on.
    const bool own = !connection_->inTransaction();
    if (own)
        connection_->beginTransaction();
    else
        connection_->savepoint(batchSavepoint);
    try {
        for (const Pending& p : pending) {
            if (p.deleted) {
                writeDelete(deleted_[p.index]);
                continue;
            }
            Row& row = rows_[p.index];
            Values values = store_->values(row.values);
            writeRow(values, row, row.status);
            // writeRow() has put the generated key and defaults into values; they go into a new
            // store row for the inserted row.
            if (row.status == UpdateStatus::Inserted)
                row.values = store_->append(values);
        }
        if (own)
            connection_->commit();
        else
            connection_->releaseSavepoint(batchSavepoint);
    } catch (...) {
        // deleted_ and the statuses in savedRows are left as they were, so every cached change is
        // still pending for another applyBatch().
        if (own)
            connection_->rollback();
        else
            connection_->rollbackToSavepoint(batchSavepoint);
        rows_ = savedRows; // generated keys read back during the failed attempt are void
        rowsChanged();
        throw;
    }
    const bool computed = hasComputedFields();
    for (Row& r : rows_) {
        if (computed && r.status == UpdateStatus::Inserted)
            computeRow(r); // the generated key and the defaults are in now
        r.status = UpdateStatus::Unmodified;
        // The values just written become the originals that the next update's condition compares
        // against.
        r.original = r.values;
    }
    deleted_.clear();
    // Places become 0..n-1, so later inserts and cancelBatch() sort from a fresh order.
    renumber();
    rowsChanged();
    notifyData(nullptr);
}

void DataSet::cancelBatch()
{
    if (!isActive())
        return;
    editRow_ = Row();
    editValues_.clear();
    insertedAt_ = -1;
    modified_ = false;
    // Read before the state is forced to Browse; the sources hear of a state change only when an
    // edit was open.
    const bool wasEditing = isEditing();
    state_ = DataSetState::Browse;
    std::vector<Row> kept;
    // Rows inserted in the batch are dropped, modified rows go back to their values as read, and
    // deleted rows return; the stable sort by order puts each deleted row back at its old place.
    kept.reserve(rows_.size() + deleted_.size());
    for (Row& r : rows_) {
        if (r.status == UpdateStatus::Inserted)
            continue;
        if (r.status == UpdateStatus::Modified)
            r.values = r.original;
        r.status = UpdateStatus::Unmodified;
        kept.push_back(std::move(r));
    }
    for (Row& r : deleted_) {
        r.status = UpdateStatus::Unmodified;
        if (r.original != RowStore::none)
            r.values = r.original;
        kept.push_back(std::move(r));
    }
    deleted_.clear();
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    rows_ = std::move(kept);
    renumber();
    rowsChanged();
    if (hasComputedFields())
        for (Row& r : rows_)
            computeRow(r);
    // The cursor keeps its index, clamped to the new row count: with 3 rows left and the cursor at
    // 5, it becomes 2.
    cur_ = rows_.empty() ? -1 : std::clamp(cur_, 0, int(rows_.size()) - 1);
    bof_ = rows_.empty() || cur_ == 0;
    eof_ = rows_.empty();
    if (wasEditing)
        notifyState();
    notifyData(nullptr);
}

} // namespace db
