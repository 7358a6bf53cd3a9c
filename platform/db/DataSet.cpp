/*
 * Keeps a query's result in memory with a cursor, edit and insert states, computed fields, and
 * writing back through RowWriter on the dataset's Connection. open() runs the query and builds
 * fields from its columns. It then either loads every row, or reads a first part and streams the
 * rest in timed slices; anything that needs every row calls fetchAll() first. rows_ holds indexes
 * into a shared RowStore: a post appends a new store row, so values as read remain for writing
 * back and for cancelling. In batch mode, posts and deletes are queued with sequence numbers and
 * applyBatch() writes them in that order. Attached DataSource objects get state, data and row
 * notices, which are held back while controls are disabled.
 */
#include "DataSet.h"

#include "Catalog.h"
#include "DataSource.h"
#include "RowReader.h"
#include "SqlText.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

namespace db {

namespace {

// Splits a ';'-separated field list, dropping empty parts and trimming each name: "a; b;" gives
// [a, b].
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

// Equality that treats a null QVariant and an invalid one as the same no-value, unequal to any
// real value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    return a == b;
}

// Decides whether a cell satisfies a wanted value for locate() and lookup(). Text fields honour
// the partial-key and case options; other types compare after the wanted value is coerced to the
// field's type.
bool matches(const QVariant& cell, const QVariant& wanted, const Field& field, LocateOptions options)
{
    // A null or invalid side matches only when the other side is also null or invalid.
    if (cell.isNull() || wanted.isNull() || !wanted.isValid())
        return (cell.isNull() || !cell.isValid()) && (wanted.isNull() || !wanted.isValid());
    switch (field.type()) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::Unknown: {
        const QString c = cell.toString();
        const QString w = wanted.toString();
        const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // With partialKey a cell "Abc" matches a wanted "Ab" as a prefix; otherwise the whole text
        // must be equal.
        return options.partialKey ? c.startsWith(w, cs) : c.compare(w, cs) == 0;
    }
    default:
        break;
    }
    QVariant w;
    try {
        // Coercion lets a wanted "12" match an integer cell 12; a value that cannot be coerced
        // matches nothing.
        w = field.coerce(wanted);
    } catch (const Exception&) {
        return false;
    }
    return sameValue(cell, w);
}

bool isText(FieldType type)
{
    return isTextType(type) || type == FieldType::Unknown;
}

// Every null or invalid value gets this hash, so all nulls share one bucket.
constexpr size_t nullHash = 0x9e3779b97f4a7c15ULL;

// A hash under which matches() can only find values of equal hash; false for a value of a kind
// the index does not know (such rows are always checked one by one).
bool hashValue(const QVariant& v, FieldType type, size_t& h)
{
    if (v.isNull() || !v.isValid()) {
        h = nullHash;
        return true;
    }
    if (isText(type)) {
        h = qHash(v.toString());
        return true;
    }
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        // Only values already held as Int or LongLong are hashed; any other kind goes to the
        // unhashed list and is checked row by row.
        if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong)
            return false;
        h = qHash(v.toLongLong());
        return true;
    case FieldType::Decimal:
    case FieldType::Float: {
        if (v.typeId() != QMetaType::Double)
            return false;
        const double d = v.toDouble();
        // 0.0 and -0.0 compare equal, so both are hashed as 0.0 to land in the same bucket.
        h = qHash(d == 0 ? 0.0 : d);
        return true;
    }
    case FieldType::Boolean:
        if (v.typeId() != QMetaType::Bool)
            return false;
        // True and false get two fixed hashes that differ from each other.
        h = v.toBool() ? 1 : 2;
        return true;
    case FieldType::DateTime:
        if (v.typeId() != QMetaType::QDateTime)
            return false;
        // Date-times are hashed by their instant in milliseconds since the epoch.
        h = qHash(v.toDateTime().toMSecsSinceEpoch());
        return true;
    case FieldType::Blob:
        if (v.typeId() != QMetaType::QByteArray)
            return false;
        h = qHash(v.toByteArray());
        return true;
    default:
        return false;
    }
}

// Mixes one field's hash into the running hash of a multi-field key. Fields are combined in key
// order both when the index is built and at look-up, so the two hashes agree.
size_t combine(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}


// Cached changes are written under this savepoint so that a failed batch leaves nothing behind.
const QString batchSavepoint = QStringLiteral("goods_batch");

} // namespace

DataSet::DataSet(Connection* connection, QObject* parent) : QObject(parent)
{
    // Attaching registers the dataset with the connection, so closing the connection closes it.
    setConnection(connection);
}

DataSet::~DataSet()
{
    // Any streaming reader is dropped first; then the sources and the link are cut off from this
    // dataset before it leaves the connection's list.
    pending_.reset();
    for (DataSource* s : std::as_const(sources_))
        s->set_ = nullptr;
    link_.setSource(nullptr);
    if (connection_)
        connection_->detach(this);
}

void DataSet::setConnection(Connection* connection)
{
    // Setting the same connection again does nothing. A switch closes the dataset first, because
    // its rows and reader belong to the old connection.
    if (connection_ == connection)
        return;
    if (connection_) {
        close();
        connection_->detach(this);
    }
    connection_ = connection;
    if (connection_)
        connection_->attach(this);
}

QString DataSet::notEditingText()
{
    return QStringLiteral("数据集不在编辑或新增状态");
}

void DataSet::ensureConnection() const
{
    if (!connection_)
        throw DatabaseError(QStringLiteral("数据集没有指定数据库连接"));
}

void DataSet::setSql(const QString& sql)
{
    // The parameter list is rebuilt from the names in the new SQL. A parameter of the same name
    // keeps its earlier settings; names no longer in the SQL are dropped.
    close();
    sql_ = sql;
    Params rebuilt;
    for (const QString& name : sql::parameterNames(sql)) {
        Param p;
        if (const Param* old = params_.find(name))
            p = *old;
        p.name = Params::normalise(name);
        rebuilt.add(p);
    }
    params_ = rebuilt;
}

QString DataSet::updateRelation() const
{
    // The explicit update relation, or else the SQL's single relation, replaced by the catalogue's
    // base table when the catalogue names one for it.
    QString relation = updateRelation_.isEmpty() ? sql::singleRelation(sql_) : updateRelation_;
    if (const RelationKey* key = Catalog::instance().key(relation); key && !key->baseTable.isEmpty())
        relation = key->baseTable;
    return relation;
}

QStringList DataSet::keyFields() const
{
    // Explicit key fields win; otherwise the catalogue key of the relation as named, then that of
    // its base table, and an empty list when neither is known.
    if (!keyFields_.isEmpty())
        return keyFields_;
    const QString relation = updateRelation_.isEmpty() ? sql::singleRelation(sql_) : updateRelation_;
    if (const RelationKey* key = Catalog::instance().key(relation))
        return key->fields;
    if (const RelationKey* key = Catalog::instance().key(updateRelation()))
        return key->fields;
    return {};
}

// ---- lifecycle -------------------------------------------------------------------------------

std::unique_ptr<RowReader> DataSet::runSelect()
{
    // With first rows set, the connection is asked to plan for the early rows; otherwise it runs a
    // plain select.
    return firstRows_ > 0 ? connection_->selectFirstRowsFirst(sql_, params_) : connection_->select(sql_, params_);
}

void DataSet::open()
{
    // Opening an active dataset does nothing.
    if (isActive())
        return;
    ensureConnection();
    if (beforeOpen)
        beforeOpen(*this);
    // The link fills the parameters only after beforeOpen has had its turn, just before the query
    // runs.
    link_.fillParams(params_);
    std::unique_ptr<RowReader> rows = runSelect();
    buildFields(rows->columns());
    readError_.clear();
    // Only firstRows_ rows are read now, with no time budget, and the reader stays in pending_ for
    // the slice timer. A failure drops the reader so that no half-read statement is kept.
    if (firstRows_ > 0) {
        rows_.clear();
        newStore();
        pending_ = std::move(rows);
        try {
            readRows(firstRows_, -1);
        } catch (...) {
            dropPending();
            throw;
        }
    } else {
        loadRows(*rows);
        rows.reset();
    }
    // The cursor starts on the first row, or at -1 on an empty result, where bof and eof are both
    // true.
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
    // The zero-delay single-shot timer reads the next slice once control returns to the event
    // loop, after afterOpen and the notices.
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
    // Negative counts become 0. A firstRows of 0 turns slicing off at the next open, and a
    // sliceRows of 0 makes slices time-bound.
    firstRows_ = std::max(firstRows, 0);
    sliceRows_ = std::max(sliceRows, 0);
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
    // Reads up to limit rows into the store, stopping early once the millisecond budget is spent
    // (-1 means no budget). Rows read before a failure are still listed, and reaching the end
    // drops the reader.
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
            // (++n & 63) == 0 holds at n = 64, 128 and so on, so with a 25 ms budget a slice ends
            // at the first multiple of 64 rows read after 25 ms have passed.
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
}

// The store's rows from this one on are rows as read.
void DataSet::listRows(quint32 from)
{
    const RowStore& store = *store_;
    // Grown by push_back: a reserve to the exact count every slice would copy every row each time.
    for (quint32 i = from; i < store.rowCount(); ++i) {
        // A row as read keeps its current and original values in the same store row, and its order
        // is its store index.
        Row row;
        row.values = row.original = i;
        row.order = double(i);
        rows_.push_back(row);
    }
    // A calculation handler computes every new row now; look-ups alone are only marked uncomputed
    // and are worked out when first read.
    if (onCalcFields) {
        // The start is the number of rows listed before this call: with 100 rows listed and 30 new
        // ones, rows 100 to 129 are computed.
        for (size_t i = rows_.size() - (store.rowCount() - from); i < rows_.size(); ++i)
            computeRow(rows_[i]);
    } else if (hasComputedFields()) {
        for (quint32 i = from; i < store.rowCount(); ++i)
            store_->setUncomputed(i);
    }
}

void DataSet::readSlice()
{
    // Timer slot that reads one slice: sliceRows_ rows when set, otherwise as many rows as fit
    // into 25 ms. slicing_ keeps a nested call from touching the reader during the read.
    if (!pending_ || slicing_)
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
    // Another slice is queued only while the reader still has rows.
    if (pending_)
        sliceTimer_->start(0);
}

void DataSet::rowsArrived(int first, bool failed)
{
    // Clears the look-up indexes and puts the cursor on the first row if the dataset opened empty.
    // Each source then learns how many rows were appended and whether reading has ended; while
    // controls are disabled, only a data notice is kept.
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
    // A copy is iterated, so a handler that adds or removes a source does not disturb the loop.
    const auto sources = sources_;
    for (DataSource* s : sources) {
        if (count > 0)
            emit s->rowsAppended(first, count);
        if (!pending_ || failed)
            emit s->readFinished();
    }
}

bool DataSet::fetchAll(const std::function<bool(int)>& progress)
{
    // Reads every remaining row and returns true when none remain. Inside a slice it returns false
    // without reading.
    if (!pending_ || slicing_)
        return !pending_;
    slicing_ = true;
    const int first = int(rows_.size());
    try {
        // With a progress callback, rows come in slices of 50 ms unless sliceRows_ is set, and a
        // false return from the callback stops early, leaving the rest pending.
        if (!progress) {
            // Nobody watches: the reader's own fastest way to the end.
            RowStore& store = *store_;
            const quint32 from = store.rowCount();
            // The reader is moved out before dropPending(), so the timer stops without the reader
            // being destroyed while it is read.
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
    // If progress stopped early, the timer takes over the remaining rows.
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
    // Existing fields are moved aside and reused by name and kind, so pointers held to them stay
    // valid across a reopen on changed columns. A data field with no column of its name is
    // destroyed.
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
        // Names take the catalogue's spelling before matching; the matching itself ignores case.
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
    // Calculated and look-up fields follow the data fields in their old order and are renumbered
    // after them.
    for (auto& f : old) {
        if (f && f->kind() != FieldKind::Data) {
            f->index_ = int(fields_.size());
            fields_.push_back(std::move(f));
        }
    }
}

void DataSet::newStore()
{
    // A fresh store with one column per field; every non-data column is marked computed.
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
    // Resizing once to the known count avoids the repeated growth that listRows() accepts for
    // slices.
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
    // Closing discards the reader, the rows, queued deletions, the store and any edit in progress
    // without posting it.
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
    // An edit in progress is posted, or cancelled when unmodified, before the query runs again;
    // the fields stand when the columns are unchanged.
    checkBrowseMode();
    close();
    open();
}

// ---- notifications ---------------------------------------------------------------------------

void DataSet::addSource(DataSource* source)
{
    // A source is listed once, however often it is added.
    if (!sources_.contains(source))
        sources_ << source;
}

void DataSet::removeSource(DataSource* source)
{
    sources_.removeAll(source);
    link_.sourceRemoved(source);
}

void DataSet::notifyState()
{
    // While controls are disabled the notice is only remembered, to be sent by enableControls().
    if (controlsDisabled_ > 0) {
        pendingStateNotice_ = true;
        return;
    }
    const auto sources = sources_;
    for (DataSource* s : sources)
        emit s->stateChanged();
}

void DataSet::notifyData(Field* field)
{
    if (controlsDisabled_ > 0) {
        pendingDataNotice_ = true;
        return;
    }
    const auto sources = sources_;
    for (DataSource* s : sources)
        emit s->dataChanged(field);
}

void DataSet::enableControls()
{
    // Only the call that brings the count to zero sends the held notices, state before data; a
    // call at zero does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        if (pendingStateNotice_) {
            pendingStateNotice_ = false;
            notifyState();
        }
        if (pendingDataNotice_) {
            pendingDataNotice_ = false;
            notifyData(nullptr);
        }
    }
}

void DataSet::updateControls()
{
    // Each source updates its record before values are checked or posted.
    const auto sources = sources_;
    for (DataSource* s : sources)
        s->updateRecord();
}

// ---- navigation ------------------------------------------------------------------------------

void DataSet::doScroll(const std::function<void()>& move)
{
    // A cursor move runs between beforeScroll and afterScroll, with detail datasets refreshed in
    // between and a single data notice at the end.
    if (beforeScroll)
        beforeScroll(*this);
    move();
    refreshDetails();
    if (afterScroll)
        afterScroll(*this);
    notifyData(nullptr);
}

void DataSet::first()
{
    guardDetails(nullptr);
    checkBrowseMode();
    doScroll([this] {
        cur_ = rows_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = rows_.empty();
    });
}

void DataSet::last()
{
    // Every row must be read before the last one is known.
    fetchAll();
    guardDetails(nullptr);
    checkBrowseMode();
    doScroll([this] {
        cur_ = int(rows_.size()) - 1;
        eof_ = true;
        bof_ = rows_.empty();
    });
}

void DataSet::next()
{
    // At the end of the rows read so far, the rest is read before deciding whether a next row
    // exists.
    if (pending_ && cur_ + 1 >= int(rows_.size()))
        fetchAll();
    // Details are guarded only when the cursor will really move or an insert is being left.
    if (cur_ + 1 < int(rows_.size()) || state_ == DataSetState::Insert)
        guardDetails(nullptr);
    checkBrowseMode();
    if (cur_ + 1 < int(rows_.size())) {
        doScroll([this] {
            ++cur_;
            bof_ = eof_ = false;
        });
    } else if (!eof_) {
        eof_ = true;
        notifyData(nullptr);
    }
}

void DataSet::prior()
{
    if (cur_ > 0 || state_ == DataSetState::Insert)
        guardDetails(nullptr);
    checkBrowseMode();
    if (cur_ > 0) {
        doScroll([this] {
            --cur_;
            bof_ = eof_ = false;
        });
    } else if (!bof_) {
        bof_ = true;
        notifyData(nullptr);
    }
}

void DataSet::moveTo(int row)
{
    if ((row >= 0 && row < int(rows_.size())) || state_ == DataSetState::Insert)
        guardDetails(nullptr);
    checkBrowseMode();
    // An index out of range leaves the cursor where it was, after any edit has been posted.
    if (row < 0 || row >= int(rows_.size()))
        return;
    doScroll([this, row] {
        cur_ = row;
        bof_ = eof_ = false;
    });
}

int DataSet::fieldIndexOf(const QString& name) const
{
    const Field* f = findField(name);
    if (!f)
        throw Exception(QStringLiteral("字段不存在：%1").arg(name));
    return f->index();
}

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    // Searches from the first row for a row whose listed fields match the values in order, moves
    // to the first match and returns true. Without a match it returns false and the cursor stays;
    // an unknown field name throws.
    if (isEditing())
        guardDetails(nullptr);
    checkBrowseMode();
    // All rows are read first, so a match past the rows streamed so far is found.
    fetchAll();
    const QStringList names = splitNames(fields);
    QVector<int> idx;
    for (const QString& n : names)
        idx << fieldIndexOf(n);
    for (int r = 0; r < int(rows_.size()); ++r) {
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k)
            all = matches(cell(rows_[size_t(r)], idx[k]), values.value(k), field(idx[k]), options);
        if (all) {
            guardDetails(nullptr);
            doScroll([this, r] {
                cur_ = r;
                bof_ = eof_ = false;
            });
            return true;
        }
    }
    return false;
}

const QVector<int>& DataSet::indexesOf(const QString& names) const
{
    // Field indexes for a ';' list, cached by the list's text; the cache is cleared whenever
    // fields are added or rebuilt.
    auto it = indexesOf_.constFind(names);
    if (it == indexesOf_.cend()) {
        QVector<int> idx;
        for (const QString& n : splitNames(names))
            idx << fieldIndexOf(n);
        it = indexesOf_.insert(names, idx);
    }
    return *it;
}

QVariant DataSet::lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const
{
    // Returns the result field of the first row, in row order, whose key fields equal the values,
    // or a list when resultField names several fields; null when no row matches. A hash index
    // narrows the search to one bucket plus the rows the index could not hash.
    const_cast<DataSet*>(this)->fetchAll();
    const QVector<int> idx = indexesOf(keyFields);
    auto matchesRow = [&](const Row& row) {
        for (int k = 0; k < idx.size(); ++k)
            if (!matches(cell(row, idx[k]), values.value(k), field(idx[k]), {}))
                return false;
        return true;
    };
    auto result = [&](const Row& row) -> QVariant {
        const QVector<int> results = indexesOf(resultField);
        if (results.size() == 1)
            return cell(row, results.first());
        QVariantList out;
        for (int r : results)
            out << cell(row, r);
        return out;
    };

    // The wanted values hashed as the rows were: through the field's coercion, as matches() does.
    const LookupIndex* ix = lookupIndex(keyFields);
    size_t h = 0;
    for (int k = 0; ix && k < idx.size(); ++k) {
        const Field& f = field(idx[k]);
        QVariant wanted = values.value(k);
        // Text keys are hashed as strings untouched; other values are coerced first, so a wanted
        // "5" hashes like an integer cell 5.
        if (!wanted.isNull() && wanted.isValid() && !isText(f.type())) {
            try {
                wanted = f.coerce(wanted);
            } catch (const Exception&) {
                return QVariant(); // matches() finds no row either
            }
        }
        size_t one = 0;
        // A wanted value of a kind the index cannot hash falls back to scanning every row.
        if (!hashValue(wanted, f.type(), one))
            ix = nullptr;
        h = combine(h, one);
    }
    if (!ix) {
        for (const Row& row : rows_)
            if (matchesRow(row))
                return result(row);
        return QVariant();
    }
    // Candidates in row order: the bucket merged with the rows the index could not hash.
    static const QVector<int> none;
    const auto bucket = ix->buckets.constFind(h);
    const QVector<int>& hashed = bucket == ix->buckets.cend() ? none : *bucket;
    const QVector<int>& other = ix->unhashed;
    // Both lists are in ascending row order, so merging them finds the same first match as a full
    // scan: with bucket [2, 9] and unhashed [5], rows 2, 5 and 9 are tried in that order.
    for (qsizetype i = 0, j = 0; i < hashed.size() || j < other.size();) {
        const bool takeHashed = j >= other.size() || (i < hashed.size() && hashed[i] < other[j]);
        const int r = takeHashed ? hashed[i++] : other[j++];
        if (matchesRow(rows_[size_t(r)]))
            return result(rows_[size_t(r)]);
    }
    return QVariant();
}

// ---- fields ----------------------------------------------------------------------------------

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::field(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw Exception(QStringLiteral("字段不存在：%1").arg(name));
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size, int scale)
{
    // Fields can be added only while the dataset is closed, because the store's columns are built
    // at open.
    if (isActive())
        throw Exception(QStringLiteral("数据集打开时不能增加字段：%1").arg(name));
    ColumnInfo c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.scale = scale;
    indexesOf_.clear();
    // The new field goes after every existing field, so its index is the current count.
    fields_.push_back(std::make_unique<Field>(this, int(fields_.size()), c, FieldKind::Calculated));
    return *fields_.back();
}

Field& DataSet::addLookupField(const QString& name, DataSet* lookupSet, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& resultField)
{
    if (isActive())
        throw Exception(QStringLiteral("数据集打开时不能增加字段：%1").arg(name));
    ColumnInfo c;
    c.name = name;
    // With an unknown type, look-up values are compared and hashed as text.
    c.type = FieldType::Unknown;
    indexesOf_.clear();
    fields_.push_back(std::make_unique<Field>(this, int(fields_.size()), c, FieldKind::Lookup));
    Field& f = *fields_.back();
    f.lookupDataSet = lookupSet;
    f.keyFields = keyFields;
    f.lookupKeyFields = lookupKeyFields;
    f.lookupResultField = resultField;
    return f;
}

QVariant DataSet::currentValue(int fieldIndex) const
{
    // During a calculation the row being computed answers; during an edit, the edit buffer;
    // otherwise the current row's cell, or null when there is no current row.
    if (calcRow_)
        return calcRow_->value(fieldIndex);
    if (isEditing())
        return editValues_.value(fieldIndex);
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return QVariant();
    return cell(rows_[size_t(cur_)], fieldIndex);
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    // The row being edited answers from the edit buffer, so views show changes not yet posted.
    if (row == cur_ && isEditing())
        return editValues_.value(fieldIndex);
    if (row < 0 || row >= int(rows_.size()))
        return QVariant();
    return cell(rows_[size_t(row)], fieldIndex);
}

void DataSet::storeValue(int fieldIndex, const QVariant& value)
{
    // Writes to the calculation row while computing, otherwise to the edit buffer; an index out of
    // range is ignored.
    Values& values = calcRow_ ? *calcRow_ : editValues_;
    if (fieldIndex >= 0 && fieldIndex < values.size())
        values[fieldIndex] = value;
}

void DataSet::fieldChanged(Field& field)
{
    // Marks the edit modified, runs the field's change handler and recomputes the computed fields,
    // then notifies the sources and the link, in that order.
    modified_ = true;
    if (field.onChange)
        field.onChange(field);
    computeCurrent();
    notifyData(&field);
    link_.masterChanged(&field);
}

bool DataSet::hasComputedFields() const
{
    // Plain calculated fields do not count on their own, since only the handler fills them.
    if (onCalcFields)
        return true;
    for (const auto& f : fields_)
        if (f->kind() == FieldKind::Lookup)
            return true;
    return false;
}

// A stored row's computed fields, written back into its store row.
void DataSet::computeStoreRow(quint32 storeRow)
{
    store_->setComputed(storeRow);
    Values values;
    if (onCalcFields) {
        values = store_->values(storeRow);
    } else {
        // Only look-ups to compute: their keys are all they read.
        values.resize(fieldCount());
        for (const auto& f : fields_)
            if (f->kind() == FieldKind::Lookup && f->lookupDataSet)
                for (int k : indexesOf(f->keyFields))
                    values[k] = store_->value(storeRow, k);
    }
    computeValues(values);
    // Only computed columns are written back; the store row's data columns stay as read.
    for (const auto& f : fields_)
        if (f->kind() != FieldKind::Data)
            store_->set(storeRow, f->index(), values[f->index()]);
}

void DataSet::computeValues(Values& row)
{
    // Points calcRow_ at the values and switches to CalcFields, so field reads and writes go to
    // them. Each look-up is filled from its dataset (null while that dataset is closed), then the
    // handler runs; the previous row and state come back even when something throws.
    Values* saved = calcRow_;
    const DataSetState savedState = state_;
    calcRow_ = &row;
    state_ = DataSetState::CalcFields;
    try {
        for (const auto& f : fields_) {
            if (f->kind() != FieldKind::Lookup || !f->lookupDataSet)
                continue;
            QVariantList keys;
            for (int k : indexesOf(f->keyFields))
                keys << row.value(k);
            row[f->index()] = f->lookupDataSet->isActive()
                                         ? f->lookupDataSet->lookup(f->lookupKeyFields, keys, f->lookupResultField)
                                         : QVariant();
        }
        if (onCalcFields)
            onCalcFields(*this);
    } catch (...) {
        calcRow_ = saved;
        state_ = savedState;
        throw;
    }
    calcRow_ = saved;
    state_ = savedState;
}

void DataSet::computeCurrent()
{
    if (!hasComputedFields())
        return;
    // An edit recomputes its buffer; a browsed row recomputes its stored values.
    if (isEditing())
        computeValues(editValues_);
    else if (cur_ >= 0 && cur_ < int(rows_.size()))
        computeRow(rows_[size_t(cur_)]);
}

UpdateStatus DataSet::updateStatus() const
{
    // With no current row the status reads as unmodified.
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return UpdateStatus::Unmodified;
    return rows_[size_t(cur_)].status;
}

// ---- editing ---------------------------------------------------------------------------------

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // Modified values are posted, and a refused post throws with the edit still open; unmodified
    // values are cancelled.
    updateControls();
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::beginInsert(bool atEnd)
{
    if (!isActive())
        throw Exception(QStringLiteral("数据集没有打开"));
    guardDetails(nullptr);
    checkBrowseMode();
    fetchAll(); // new rows come after every row as read
    const Cursor before{cur_, bof_, eof_};
    // An insert goes at the current row (row 0 on an empty set); an append goes after the last
    // row.
    int position = atEnd ? int(rows_.size()) : std::max(cur_, 0);
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    Row row;
    row.values = store_->addRow();
    row.status = UpdateStatus::Inserted;
    // Order places the new row between its neighbours without renumbering: between orders 3 and 4
    // it gets 3.5, before the first row one less, after the last one more. cancelBatch() sorts by
    // order to put rows back.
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
    editValues_ = Values(int(fields_.size()));
    cur_ = insertedAt_ = position;
    // The cursor before the insert is kept so that cancel() can return to it.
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
        throw Exception(QStringLiteral("数据集没有打开"));
    // On an empty dataset, edit becomes append.
    if (rows_.empty()) {
        append();
        return;
    }
    fetchAll();
    if (beforeEdit)
        beforeEdit(*this);
    editRow_ = rows_[size_t(cur_)];
    // Look-ups not yet worked out are computed before the row's values are copied into the edit
    // buffer.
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
    // Retry asks the caller to run the write again, Abort throws Abort, and anything else
    // (including having no handler) rethrows the database error.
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
    // Required data fields are checked before beforePost runs, and a null one stops the post with
    // the edit still open.
    for (const auto& f : fields_)
        if (f->kind() == FieldKind::Data && f->required && f->isNull())
            throw Exception(QStringLiteral("字段“%1”必须有值").arg(f->label()));
    if (beforePost)
        beforePost(*this);
    const bool inserting = state_ == DataSetState::Insert;
    Row& stored = rows_[size_t(cur_)];
    if (batchMode_) {
        const UpdateStatus was = stored.status;
        // A row inserted earlier in the batch stays an insert, so applyBatch() inserts it rather
        // than updating a row that is not yet in the table.
        editRow_.status = (inserting || was == UpdateStatus::Inserted) ? UpdateStatus::Inserted : UpdateStatus::Modified;
        // Each cached change takes the next sequence number, and applyBatch() writes the changes
        // in that order.
        editRow_.sequence = ++sequence_;
        // Only the current values change; original stays the store row as read, which the later
        // update is given.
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
        editRow_.status = UpdateStatus::Unmodified;
        // After a direct write the posted values, including what an insert took back, are both
        // current and original.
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
    // Outside an edit, cancel does nothing. A cancelled insert removes its row and returns to the
    // cursor saved by beginInsert(), clamped to the rows left.
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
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
    // In insert state, deleting just cancels the new row.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (!isActive())
        throw Exception(QStringLiteral("数据集没有打开"));
    fetchAll();
    if (rows_.empty())
        throw Exception(QStringLiteral("没有可以删除的记录"));
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    Row row = rows_[size_t(cur_)];
    if (batchMode_) {
        // In batch mode a row inserted in the same batch simply vanishes; any other row is queued
        // as deleted. Without batch mode the row is deleted from the table at once.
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
    // With rows 0 to 4 and the cursor on 4, a delete leaves rows 0 to 3 with the cursor on 3.
    cur_ = rows_.empty() ? -1 : std::min(cur_, int(rows_.size()) - 1);
    bof_ = rows_.empty() || cur_ == 0;
    eof_ = rows_.empty();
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

// ---- writing back ----------------------------------------------------------------------------

RowWriter DataSet::writer() const
{
    // Gives the writer every field's column, marking which ones are data columns, together with
    // the identity, key and update-check fields.
    const QString relation = updateRelation();
    const QString viewName = updateRelation_.isEmpty() ? sql::singleRelation(sql_) : updateRelation_;
    // The generated column is the written table's; a view's own entry may only name its key.
    const RelationKey* key = Catalog::instance().key(relation);
    if (!key || key->identity.isEmpty())
        key = Catalog::instance().key(viewName);
    QVector<RowWriter::Column> columns;
    columns.reserve(qsizetype(fields_.size()));
    for (const auto& f : fields_)
        columns.push_back({f->column(), f->kind() == FieldKind::Data});
    RowWriter w(*connection_, relation, columns);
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
    // RowStore::none means the row has no values as read, so the update gets no original values.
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
    // The delete goes by the values as read when the row has them, otherwise by its current
    // values.
    const bool asRead = row.original != RowStore::none;
    writer().remove(store_->values(asRead ? row.original : row.values), asRead);
}

QString DataSet::conflictText()
{
    return RowWriter::conflictText();
}

bool DataSet::refreshCurrent()
{
    // Rereads the current row by its values as read. It returns false when there is no current row
    // or the reread finds nothing; otherwise the fresh values become a new store row and the row
    // is unmodified.
    if (state_ != DataSetState::Browse)
        throw Exception(QStringLiteral("只有浏览状态才能重新读取记录"));
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return false;
    ensureConnection();
    Row& row = rows_[size_t(cur_)];
    Values values = store_->values(row.values);
    const Values asRead = row.original == RowStore::none ? values : store_->values(row.original);
    if (!writer().reread(asRead, values))
        return false;
    row.values = row.original = store_->append(values);
    row.status = UpdateStatus::Unmodified;
    if (hasComputedFields())
        computeRow(row);
    rowsChanged();
    notifyData(nullptr);
    return true;
}

void DataSet::rowsChanged()
{
    // Any change to the row list voids the look-up hash indexes, which are rebuilt by the next
    // look-up.
    lookupIndexes_.clear();
}

// ---- batch -----------------------------------------------------------------------------------

bool DataSet::hasPendingUpdates() const
{
    // Pending means queued deletes, a modified edit in progress, or any row with a cached status.
    if (!deleted_.empty() || (isEditing() && modified_))
        return true;
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.status != UpdateStatus::Unmodified; });
}

void DataSet::applyBatch()
{
    ensureConnection();
    // An edit is posted even when unmodified; only an untouched insert is dropped.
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
    // Deletes and changed rows are merged and sorted by sequence, so writes reach the table in the
    // order they were made: a row deleted and then inserted again with the same key is deleted
    // first.
    std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.sequence < b.sequence; });

    // The rows are saved so that a failed batch can put them back unchanged.
    const std::vector<Row> savedRows = rows_;
    // The batch uses its own transaction when none is open; inside the caller's transaction it
    // works under a savepoint, so a failure undoes only the batch.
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
            // An insert's generated key and defaults, written back into values, go into a new
            // store row.
            if (row.status == UpdateStatus::Inserted)
                row.values = store_->append(values);
        }
        if (own)
            connection_->commit();
        else
            connection_->releaseSavepoint(batchSavepoint);
    } catch (...) {
        if (own)
            connection_->rollback();
        else
            connection_->rollbackToSavepoint(batchSavepoint);
        rows_ = savedRows; // generated keys read back during the failed attempt are void
        rowsChanged();
        throw;
    }
    // After the commit every row is unmodified, with its current values as original; inserted rows
    // get their computed fields now.
    const bool computed = hasComputedFields();
    for (Row& r : rows_) {
        if (computed && r.status == UpdateStatus::Inserted)
            computeRow(r); // the generated key and the defaults are in now
        r.status = UpdateStatus::Unmodified;
        r.original = r.values;
    }
    deleted_.clear();
    renumber();
    rowsChanged();
    notifyData(nullptr);
}

void DataSet::cancelBatch()
{
    if (!isActive())
        return;
    // Drops any edit without posting. Inserted rows go, modified rows return to their original
    // values, and deleted rows come back; sorting by order puts them where they were.
    editRow_ = Row();
    editValues_.clear();
    insertedAt_ = -1;
    modified_ = false;
    const bool wasEditing = isEditing();
    state_ = DataSetState::Browse;
    std::vector<Row> kept;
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
    // stable_sort keeps rows of equal order in their list order.
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    rows_ = std::move(kept);
    renumber();
    rowsChanged();
    if (hasComputedFields())
        for (Row& r : rows_)
            computeRow(r);
    cur_ = rows_.empty() ? -1 : std::clamp(cur_, 0, int(rows_.size()) - 1);
    bof_ = rows_.empty() || cur_ == 0;
    eof_ = rows_.empty();
    if (wasEditing)
        notifyState();
    notifyData(nullptr);
}

// ---- snapshots -------------------------------------------------------------------------------

DataSet::Snapshot DataSet::snapshot() const
{
    // Reads every row, then copies the whole state; the store itself is shared with the snapshot
    // by pointer rather than copied.
    const_cast<DataSet*>(this)->fetchAll();
    Snapshot s;
    s.valid_ = true;
    for (const auto& f : fields_)
        s.fieldNames << f->name();
    s.state = state_;
    s.store = store_;
    s.rows = rows_;
    s.deleted = deleted_;
    s.cur = cur_;
    s.bof = bof_;
    s.eof = eof_;
    s.editRow = editRow_;
    s.editValues = editValues_;
    s.modified = modified_;
    s.insertedAt = insertedAt_;
    s.beforeInsert = beforeInsert_;
    s.sequence = sequence_;
    return s;
}

void DataSet::restore(const Snapshot& s)
{
    if (!s.valid_)
        throw Exception(QStringLiteral("无效的数据集快照"));
    QStringList names;
    for (const auto& f : fields_)
        names << f->name();
    // A snapshot is refused when the field names differ from the current ones in content or order.
    if (names != s.fieldNames)
        throw Exception(QStringLiteral("数据集的字段已经改变，无法恢复快照"));
    const bool stateChanged = state_ != s.state;
    state_ = s.state;
    store_ = s.store;
    rows_ = s.rows;
    deleted_ = s.deleted;
    cur_ = s.cur;
    bof_ = s.bof;
    eof_ = s.eof;
    editRow_ = s.editRow;
    editValues_ = s.editValues;
    modified_ = s.modified;
    insertedAt_ = s.insertedAt;
    beforeInsert_ = s.beforeInsert;
    sequence_ = std::max(sequence_, s.sequence); // cached changes keep their order
    rowsChanged();
    // A state notice is sent only when the restored state differs from the current one.
    if (stateChanged)
        notifyState();
    notifyData(nullptr);
}

// ---- look-up index ---------------------------------------------------------------------------


void DataSet::renumber()
{
    // Each order becomes its index again, which gives later inserts whole gaps to halve.
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].order = double(i);
}

const DataSet::LookupIndex* DataSet::lookupIndex(const QString& keyFields) const
{
    // Builds a hash index from keys to row numbers once per key list, until the rows change; rows
    // whose values cannot be hashed go to a separate list. A key list naming an unknown or
    // non-data field is cached as empty and gives null, so the caller scans every row.
    auto it = lookupIndexes_.find(keyFields);
    if (it != lookupIndexes_.end())
        return it->fields.isEmpty() ? nullptr : &*it;
    LookupIndex ix;
    for (const QString& n : splitNames(keyFields)) {
        const Field* f = findField(n);
        if (!f || f->kind() != FieldKind::Data) { // calculated values change without notice
            ix.fields.clear();
            break;
        }
        ix.fields << f->index();
    }
    if (!ix.fields.isEmpty()) {
        ix.buckets.reserve(qsizetype(rows_.size()));
        for (int r = 0; r < int(rows_.size()); ++r) {
            size_t h = 0;
            bool hashed = true;
            for (int k : std::as_const(ix.fields)) {
                size_t one = 0;
                // Each row's key is hashed field by field in the same way lookup() hashes the
                // wanted values; one unhashable field sends the whole row to the unhashed list.
                hashed = hashValue(cell(rows_[size_t(r)], k), field(k).type(), one);
                if (!hashed)
                    break;
                h = combine(h, one);
            }
            if (hashed)
                ix.buckets[h] << r;
            else
                ix.unhashed << r;
        }
    }
    it = lookupIndexes_.insert(keyFields, std::move(ix));
    return it->fields.isEmpty() ? nullptr : &*it;
}

} // namespace db
