/*
 * Moves the current row of a DataSet and finds rows by field values. Every move goes through
 * doScroll, which runs the before- and after-scroll handlers around the cursor change, refreshes
 * details and notifies the sources. first, last, next and prior first read any rows still pending
 * when the reading direction needs them. locate scans the rows in order with matches() and makes
 * the first hit current. lookup returns values from the first matching row without moving, using a
 * hash index per key-field list that lookupIndex builds lazily and rowsChanged discards whenever
 * the rows change.
 */
#include "DataSet.h"

namespace db {

namespace {

// Splits a ';'-separated name list, dropping empty pieces and trimming each name: "a; b;;c " gives
// a, b and c.
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

// Null and invalid both count as "no value": two such values are equal, one against a real value
// is unequal, and otherwise plain QVariant equality decides.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    return a == b;
}

// A null cell, or a null or invalid wanted value, matches only when both sides are null or
// invalid. Text-like fields compare as strings under the caseInsensitive and partialKey options:
// case-insensitive with partialKey, "Ab" matches "abc". Other types ignore the options and compare
// after the field coerces the wanted value.
bool matches(const QVariant& cell, const QVariant& wanted, const Field& field, LocateOptions options)
{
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
        return options.partialKey ? c.startsWith(w, cs) : c.compare(w, cs) == 0;
    }
    default:
        break;
    }
    QVariant w;
    // A wanted value the field cannot coerce matches no row, rather than failing the whole search.
    try {
        w = field.coerce(wanted);
    } catch (const Exception&) {
        return false;
    }
    return sameValue(cell, w);
}

// Unknown-typed fields are treated as text here and in matches(), so hashing and comparing agree
// on them.
bool isText(FieldType type)
{
    return isTextType(type) || type == FieldType::Unknown;
}

// One shared hash for null and invalid values, which matches() treats as equal to each other.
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
        // Only values stored as Int or LongLong are hashed, both through toLongLong, so Int 7 and
        // LongLong 7 share a hash. Any other storage sends the row to the unhashed list.
        if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong)
            return false;
        h = qHash(v.toLongLong());
        return true;
    case FieldType::Decimal:
    case FieldType::Float: {
        if (v.typeId() != QMetaType::Double)
            return false;
        const double d = v.toDouble();
        // -0.0 compares equal to 0.0 (d == 0 holds for it), so it is folded into 0.0 to land in
        // the same bucket.
        h = qHash(d == 0 ? 0.0 : d);
        return true;
    }
    case FieldType::Boolean:
        if (v.typeId() != QMetaType::Bool)
            return false;
        h = v.toBool() ? 1 : 2;
        return true;
    case FieldType::DateTime:
        if (v.typeId() != QMetaType::QDateTime)
            return false;
        // Hashed by milliseconds since the epoch, so equal instants given in different time specs
        // hash alike.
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

// Mixes one field's hash into the running seed. The result depends on field order, so lookup and
// lookupIndex must hash the key fields in the same order to reach the same bucket.
size_t combine(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

// The details are refreshed after the cursor moves and before afterScroll sees the new row.
// Sources then get dataChanged(nullptr), meaning the row moved. If beforeScroll throws, the cursor
// stays where it was.
void DataSet::doScroll(const std::function<void()>& move)
{
    if (beforeScroll)
        beforeScroll(*this);
    move();
    refreshDetails();
    if (afterScroll)
        afterScroll(*this);
    notifyData(nullptr);
}

// When reading backwards, the first row is the last one read, so every pending row must be fetched
// before moving there. On an empty set, cur_ becomes -1 and both bof_ and eof_ are set.
void DataSet::first()
{
    if (readsBackwards())
        fetchAll();
    guardDetails(nullptr);
    checkBrowseMode();
    doScroll([this] {
        cur_ = rows_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = rows_.empty();
    });
}

// When reading forwards, the last row is unknown until everything is read, hence fetchAll.
void DataSet::last()
{
    if (!readsBackwards())
        fetchAll();
    guardDetails(nullptr);
    checkBrowseMode();
    doScroll([this] {
        cur_ = int(rows_.size()) - 1;
        eof_ = true;
        bof_ = rows_.empty();
    });
}

// Reads the rest only when the cursor sits on the last row read so far. At the end, the cursor
// does not move: eof_ is set and notified once, and further calls do nothing.
void DataSet::next()
{
    if (pending_ && !readsBackwards() && cur_ + 1 >= int(rows_.size()))
        fetchAll();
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

// Reading backwards, the fetched rows are inserted in front and cur_ shifts by their count, so the
// cur_ > 0 test after fetching sees the new rows. At the start, bof_ is set and notified once.
void DataSet::prior()
{
    if (pending_ && readsBackwards() && cur_ <= 0)
        fetchAll();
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

// An out-of-range row is ignored, but checkBrowseMode still runs first; moveTo(-1), for example,
// leaves the cursor in place.
void DataSet::moveTo(int row)
{
    if ((row >= 0 && row < int(rows_.size())) || state_ == DataSetState::Insert)
        guardDetails(nullptr);
    checkBrowseMode();
    if (row < 0 || row >= int(rows_.size()))
        return;
    doScroll([this, row] {
        cur_ = row;
        bof_ = eof_ = false;
    });
}

// Throws an Exception carrying the name when no field has it.
int DataSet::fieldIndexOf(const QString& name) const
{
    const Field* f = findField(name);
    if (!f)
        throw Exception(QStringLiteral("字段不存在：%1").arg(name));
    return f->index();
}

// Reads every pending row, then scans from row 0 for the first row whose listed fields all match
// the values in the same position. A missing value arrives as an invalid QVariant through
// value(k), so that field matches only nulls. Returns false without moving when no row matches.
bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    if (isEditing())
        guardDetails(nullptr);
    checkBrowseMode();
    fetchAll();
    const QStringList names = splitNames(fields);
    // An unknown field name throws here, before any row is scanned.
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

// Caches the parsed index list under the exact string, so "a;b" and "a; b" are cached separately.
// buildFields clears the cache when it rebuilds the fields.
const QVector<int>& DataSet::indexesOf(const QString& names) const
{
    auto it = indexesOf_.constFind(names);
    if (it == indexesOf_.cend()) {
        QVector<int> idx;
        for (const QString& n : splitNames(names))
            idx << fieldIndexOf(n);
        it = indexesOf_.insert(names, idx);
    }
    return *it;
}

// Matches as locate does, but with default options and without moving the cursor. One result field
// gives its value, several give a QVariantList, and no match gives a null QVariant. The hash index
// is used only when every key is a data field and every wanted value can be hashed.
QVariant DataSet::lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const
{
    // Pending rows must be read before searching, even though the method is const.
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
        // Text values are not coerced, because matches() compares them as strings.
        if (!wanted.isNull() && wanted.isValid() && !isText(f.type())) {
            try {
                wanted = f.coerce(wanted);
            } catch (const Exception&) {
                return QVariant(); // matches() finds no row either
            }
        }
        size_t one = 0;
        // A wanted value of a kind the index cannot hash sends the search to the full scan.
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
    // Both lists hold ascending row numbers, since they were filled with increasing r. Merging
    // keeps row order, so the first match is the row a full scan would find: hashed {2, 9} and
    // unhashed {5} visit 2, 5, then 9. matchesRow filters out hash collisions.
    for (qsizetype i = 0, j = 0; i < hashed.size() || j < other.size();) {
        const bool takeHashed = j >= other.size() || (i < hashed.size() && hashed[i] < other[j]);
        const int r = takeHashed ? hashed[i++] : other[j++];
        if (matchesRow(rows_[size_t(r)]))
            return result(rows_[size_t(r)]);
    }
    return QVariant();
}

// Drops every lookup index; open, close and each arrival of rows call this, so no index keeps row
// numbers from an earlier row list.
void DataSet::rowsChanged()
{
    lookupIndexes_.clear();
}

// Built once per key string. A list naming an unknown or non-data field is cached with empty
// fields, so later calls return nullptr at once. A row with any key value that cannot be hashed
// goes to unhashed instead of a bucket.
const DataSet::LookupIndex* DataSet::lookupIndex(const QString& keyFields) const
{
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
