#include "DataSet.h"

#include "Catalog.h"
#include "KeyPages.h"
#include "RowReader.h"

#include <QElapsedTimer>
#include <algorithm>

namespace db {

std::unique_ptr<RowReader> DataSet::runSelect()
{
    return selectRows(sql_, params_);
}

std::unique_ptr<RowReader> DataSet::selectRows(const QString& sql, const Params& params)
{
    readSql_ = sql;
    readParams_ = params;
    return firstRows_ > 0 ? connection_->selectFirstRowsFirst(sql, params, firstRows_, sliceRows_)
                          : connection_->select(sql, params);
}

qint64 DataSet::countRows()
{
    if (!pending_)
        return recordCount();
    const QString& sql = readsBackwards() ? sql_ : readSql_;
    const Params& params = readsBackwards() ? params_ : readParams_;
    // Outside a transaction the count runs on the sibling session: on this one, a PostgreSQL
    // cursor still open would first take in every row still to come.
    Connection& counter = connection_->inTransaction() ? *connection_ : connection_->sibling();
    const QVariant rows = counter.scalar(QStringLiteral("SELECT count(*) FROM (") + sql + QStringLiteral("\n) counted"),
                                         params);
    return rows.toLongLong();
}

void DataSet::open()
{
    if (isActive())
        return;
    ensureConnection();
    if (beforeOpen)
        beforeOpen(*this);
    link_.fillParams(params_);
    std::unique_ptr<RowReader> rows =
        readsBackwards() ? std::make_unique<KeyPages>(*connection_, sql_, params_, backwardsKey_, firstRows_) : runSelect();
    buildFields(rows->columns());
    readError_.clear();
    if (firstRows_ > 0 || readsBackwards()) {
        rows_.clear();
        newStore();
        pending_ = std::move(rows);
        try {
            readRows(firstRows_ > 0 ? firstRows_ : INT_MAX, -1);
        } catch (...) {
            dropPending();
            throw;
        }
    } else {
        loadRows(*rows);
        rows.reset();
    }
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    deleted_.clear();
    state_ = DataSetState::Browse;
    opened_ = true;
    rowsChanged();
    link_.masterOpened();
    if (afterOpen)
        afterOpen(*this);
    notifyState();
    notifyData(nullptr);
    if (pending_) {
        if (!sliceTimer_) {
            sliceTimer_ = new QTimer(this);
            sliceTimer_->setSingleShot(true);
            connect(sliceTimer_, &QTimer::timeout, this, &DataSet::readSlice);
        }
        sliceTimer_->start(0);
    }
}

void DataSet::setReadInSlices(int firstRows, int sliceRows)
{
    firstRows_ = std::max(firstRows, 0);
    sliceRows_ = std::max(sliceRows, 0);
}

void DataSet::holdSlices(bool hold)
{
    slicesHeld_ = hold;
    if (!hold && pending_ && sliceTimer_)
        sliceTimer_->start(0);
}

void DataSet::dropPending()
{
    // The reader's end finishes (resets) the statement and hands it back to the connection.
    pending_.reset();
    if (sliceTimer_)
        sliceTimer_->stop();
}

void DataSet::readRows(int limit, int budgetMs)
{
    RowStore& store = *store_;
    const quint32 from = store.rowCount();
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    try {
        for (int n = 0; n < limit;) {
            if (!pending_->next()) {
                more = false;
                break;
            }
            pending_->fill(store, store.addRow());
            if ((++n & 63) == 0 && budgetMs >= 0 && clock.elapsed() >= budgetMs)
                break;
        }
    } catch (...) {
        listRows(from);
        throw;
    }
    listRows(from);
    if (!more)
        dropPending();
    else
        pending_->pause();
}

// The store's rows from this one on are rows as read.
void DataSet::listRows(quint32 from)
{
    const RowStore& store = *store_;
    if (readsBackwards()) {
        listEarlierRows(from);
        return;
    }
    // Grown by push_back: a reserve to the exact count every slice would copy every row each time.
    for (quint32 i = from; i < store.rowCount(); ++i) {
        Row row;
        row.values = row.original = i;
        row.order = double(i);
        rows_.push_back(row);
    }
    if (onCalcFields) {
        for (size_t i = rows_.size() - (store.rowCount() - from); i < rows_.size(); ++i)
            computeRow(rows_[i]);
    } else if (hasComputedFields()) {
        for (quint32 i = from; i < store.rowCount(); ++i)
            store_->setUncomputed(i);
    }
}

// Read last first: the store's rows from this one on come before every row listed, in reverse.
void DataSet::listEarlierRows(quint32 from)
{
    const quint32 count = store_->rowCount() - from;
    if (count == 0)
        return;
    std::vector<Row> earlier(count);
    for (quint32 k = 0; k < count; ++k) {
        Row& row = earlier[count - 1 - k];
        row.values = row.original = from + k;
        row.order = -double(from + k);
    }
    rows_.insert(rows_.begin(), earlier.begin(), earlier.end());
    if (cur_ >= 0) {
        cur_ += int(count);
        bof_ = false;
    }
    for (quint32 k = 0; k < count; ++k) {
        if (onCalcFields)
            computeRow(rows_[k]);
        else if (hasComputedFields())
            store_->setUncomputed(rows_[k].values);
    }
}

void DataSet::readSlice()
{
    if (!pending_ || slicing_ || slicesHeld_)
        return;
    slicing_ = true;
    const int first = int(rows_.size());
    bool failed = false;
    try {
        readRows(sliceRows_ > 0 ? sliceRows_ : INT_MAX, sliceRows_ > 0 ? -1 : 25);
    } catch (const std::exception& e) {
        readError_ = QString::fromUtf8(e.what());
        dropPending();
        failed = true;
    }
    slicing_ = false;
    rowsArrived(first, failed);
    if (pending_)
        sliceTimer_->start(0);
}

void DataSet::rowsArrived(int first, bool failed)
{
    rowsChanged();
    if (cur_ < 0 && !rows_.empty()) {
        cur_ = 0;
        eof_ = false;
    }
    if (controlsDisabled_ > 0) {
        pendingDataNotice_ = true;
        return;
    }
    const int count = int(rows_.size()) - first;
    // Rows in front move every row on: the sources take it as a change of everything.
    if (readsBackwards() && count > 0)
        notifyData(nullptr);
    const auto sources = sources_;
    for (DataSource* s : sources) {
        if (count > 0 && !readsBackwards())
            emit s->rowsAppended(first, count);
        if (!pending_ || failed)
            emit s->readFinished();
    }
}

bool DataSet::fetchAll(const std::function<bool(int)>& progress)
{
    if (!pending_ || slicing_)
        return !pending_;
    slicing_ = true;
    const int first = int(rows_.size());
    try {
        if (!progress) {
            // Nobody watches: the reader's own fastest way to the end.
            RowStore& store = *store_;
            const quint32 from = store.rowCount();
            std::unique_ptr<RowReader> rows = std::move(pending_);
            dropPending();
            try {
                rows->readAll(store);
            } catch (...) {
                listRows(from);
                throw;
            }
            listRows(from);
        } else {
            while (pending_) {
                readRows(sliceRows_ > 0 ? sliceRows_ : INT_MAX, sliceRows_ > 0 ? -1 : 50);
                if (pending_ && !progress(int(rows_.size())))
                    break;
            }
        }
    } catch (const std::exception& e) {
        readError_ = QString::fromUtf8(e.what());
        dropPending();
        slicing_ = false;
        rowsArrived(first, true);
        throw;
    }
    slicing_ = false;
    rowsArrived(first, false);
    if (pending_ && sliceTimer_)
        sliceTimer_->start(0);
    return !pending_;
}

void DataSet::buildFields(const QVector<ColumnInfo>& columns)
{
    // Opened again on the same columns (a statement's description is kept with it): the fields stand.
    if (!builtFrom_.isEmpty() && columns == builtFrom_)
        return;
    builtFrom_ = columns;
    std::vector<std::unique_ptr<Field>> old;
    old.swap(fields_);
    auto take = [&](const QString& name, FieldKind kind) -> std::unique_ptr<Field> {
        for (auto& f : old)
            if (f && f->kind() == kind && f->name().compare(name, Qt::CaseInsensitive) == 0)
                return std::move(f);
        return nullptr;
    };
    const Catalog& catalog = Catalog::instance();
    indexesOf_.clear();
    for (ColumnInfo c : columns) {
        c.name = catalog.spelling(c.name);
        auto f = take(c.name, FieldKind::Data);
        if (f) {
            f->column_ = c;
            f->index_ = int(fields_.size());
        } else {
            f = std::make_unique<Field>(this, int(fields_.size()), c);
        }
        fields_.push_back(std::move(f));
    }
    for (auto& f : old) {
        if (f && f->kind() != FieldKind::Data) {
            f->index_ = int(fields_.size());
            fields_.push_back(std::move(f));
        }
    }
}

void DataSet::newStore()
{
    QVector<FieldType> types;
    QVector<bool> computed;
    for (const auto& f : fields_) {
        types << f->type();
        computed << (f->kind() != FieldKind::Data);
    }
    store_ = std::make_shared<RowStore>(types, computed);
}

// Every row of a result goes into the store here, and only here.
void DataSet::loadRows(RowReader& rows)
{
    rows_.clear();
    newStore();
    RowStore& store = *store_;
    // The rows as read are the store's rows in order: listed once their number is known.
    rows.readAll(store);
    rows_.resize(store.rowCount());
    for (quint32 i = 0; i < store.rowCount(); ++i) {
        rows_[i].values = rows_[i].original = i;
        rows_[i].order = double(i);
    }
    // Look-ups are worked out when a row's value is first read: a window opening on many rows
    // shows a screenful of them. A handler of the window's own still sees every row at once.
    if (onCalcFields)
        for (Row& row : rows_)
            computeRow(row);
    else if (hasComputedFields())
        for (const Row& row : rows_)
            store.setUncomputed(row.values);
}

void DataSet::close()
{
    if (state_ == DataSetState::Inactive)
        return;
    if (beforeClose)
        beforeClose(*this);
    dropPending();
    rows_.clear();
    deleted_.clear();
    store_.reset();
    editRow_ = Row();
    editValues_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    insertedAt_ = -1;
    state_ = DataSetState::Inactive;
    rowsChanged();
    link_.masterClosed();
    if (afterClose)
        afterClose(*this);
    notifyState();
    notifyData(nullptr);
}

void DataSet::requery()
{
    checkBrowseMode();
    close();
    open();
}

} // namespace db
