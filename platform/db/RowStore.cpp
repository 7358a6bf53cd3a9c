/*
 * Stores rows column by column. Each column keeps its values in one typed vector chosen from its
 * field type, together with a presence bitset and a side map (other) for values that do not fit
 * that form. Text columns keep codes into a per-column pool that holds each distinct UTF-8 text
 * once; a hash index finds repeats and is dropped when it rarely hits. set sends each value to the
 * typed vector or the side map, and value rebuilds a variant of the same type from whichever holds
 * it. Capacity doubles, and cells never written read as null.
 */
#include "RowStore.h"

#include "WallClock.h"

#include <QDateTime>

namespace db {

namespace {

constexpr quint32 indexCheck = 4096;     // look-ups between checks whether a column's text index pays

// TextPool::code takes hash 0 to mean not yet hashed, so a real hash of 0 is moved to 1.
quint32 hashOf(const char* data, size_t size)
{
    const quint32 h = quint32(qHashBits(data, size));
    return h ? h : 1;
}

} // namespace

RowStore::RowStore(const QVector<FieldType>& types, const QVector<bool>& computed)
{
    columns_.resize(size_t(types.size()));
    for (int i = 0; i < types.size(); ++i)
        columns_[size_t(i)].kind = computed.value(i) ? Kind::Variant : kindOf(types[i]);
}

RowStore::Kind RowStore::kindOf(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return Kind::Int32;
    case FieldType::LargeInt:
        return Kind::Int64;
    case FieldType::Decimal:
    case FieldType::Float:
        return Kind::Double;
    case FieldType::Boolean:
        return Kind::Bool;
    case FieldType::DateTime:
        return Kind::DateTime;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return Kind::Text;
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    // Blob and Unknown columns keep their values as variants.
    return Kind::Variant;
}

void RowStore::grow(quint32 rows)
{
    if (rows <= capacity_)
        return;
    for (Column& c : columns_) {
        // One presence bit per row, rounded up to whole 64-bit words: 100 rows take 2 words.
        c.present.resize((size_t(rows) + 63) / 64);
        switch (c.kind) {
        case Kind::Int32:
            c.ints.resize(rows);
            break;
        case Kind::Int64:
        case Kind::DateTime:
            c.longs.resize(rows);
            break;
        case Kind::Double:
            c.doubles.resize(rows);
            break;
        case Kind::Bool:
            c.bools.resize(rows);
            break;
        case Kind::Text:
            c.codes.resize(rows);
            break;
        case Kind::Variant: // grown as values come: most computed values are never worked out
            break;
        }
    }
    capacity_ = rows;
}

void RowStore::reserve(quint32 rows)
{
    grow(rows);
}

// Every column reads as null (and zero) where nothing was written yet, so a new row writes nothing.
void RowStore::growForRow()
{
    // Starts at 16 and doubles; from 0x80000000 on it jumps to the largest 32-bit count instead of
    // wrapping to 0.
    grow(capacity_ < 16 ? 16 : capacity_ >= 0x80000000u ? 0xffffffffu : capacity_ * 2);
}

void RowStore::setUncomputed(quint32 row)
{
    if (row >= rows_)
        return;
    // The uncomputed flags are grown lazily, only once a row is first marked; rows past the count
    // are ignored.
    if (uncomputed_.size() < rows_)
        uncomputed_.resize(rows_);
    uncomputed_[row] = true;
}

quint32 RowStore::append(const QVector<QVariant>& values)
{
    const quint32 row = addRow();
    // Values beyond the column count are dropped; columns without a value stay null.
    const int n = std::min(int(values.size()), columnCount());
    for (int i = 0; i < n; ++i)
        set(row, i, values[i]);
    return row;
}

void RowStore::setNullBit(Column& c, quint32 row, bool on)
{
    // A set bit means a typed value is present, so on (null) clears it. Row 70 uses word 1, bit 6.
    const quint64 bit = quint64(1) << (row & 63);
    if (on)
        c.present[row >> 6] &= ~bit;
    else
        c.present[row >> 6] |= bit;
}

// Only a value of exactly the column's form goes into the typed vector, so that reading it back
// gives the same variant type.
bool RowStore::storeTyped(Column& c, quint32 row, const QVariant& v)
{
    if (v.isNull())
        return false;
    const int type = v.typeId();
    switch (c.kind) {
    case Kind::Int32:
        if (type != QMetaType::Int)
            return false;
        // Exact type only: a qint64 offered to an Int32 column is refused here and set keeps it in
        // the side map.
        c.ints[row] = *static_cast<const int*>(v.constData());
        return true;
    case Kind::Int64:
        if (type != QMetaType::LongLong)
            return false;
        c.longs[row] = *static_cast<const qint64*>(v.constData());
        return true;
    case Kind::Double:
        if (type != QMetaType::Double)
            return false;
        c.doubles[row] = *static_cast<const double*>(v.constData());
        return true;
    case Kind::Bool:
        if (type != QMetaType::Bool)
            return false;
        c.bools[row] = *static_cast<const bool*>(v.constData()) ? 1 : 0;
        return true;
    case Kind::DateTime: {
        if (type != QMetaType::QDateTime)
            return false;
        // Wall-clock date and time, and in the lowest bit how it was built: as local time, or as the
        // engines read it (the offset of its day); read back the same way.
        const QDateTime* dt = static_cast<const QDateTime*>(v.constData());
        if (!dt->isValid())
            return false;
        const QDate date = dt->date();
        const QTime time = dt->time();
        const qint64 day = date.toJulianDay();
        // Days outside the limit are refused and kept as variants, so the packed product below
        // cannot overflow.
        if (day <= -dayLimit || day >= dayLimit)
            return false;
        // The time 00:01:30 gives 90000 ms, packed as (day * msPerDay + 90000) * 2, plus 1 below
        // if wallClock built it.
        const qint64 wall = (day * msPerDay + time.msecsSinceStartOfDay()) * 2;
        if (dt->timeSpec() == Qt::LocalTime) {
            c.longs[row] = wall;
            return true;
        }
        const QDateTime read = wallClock(date, time);
        // A non-local value is packed only when wallClock rebuilds the same spec and offset, so
        // value() can recreate it exactly; otherwise it goes to the side map.
        if (read.timeSpec() != dt->timeSpec() || read.offsetFromUtc() != dt->offsetFromUtc())
            return false;
        c.longs[row] = wall + 1;
        return true;
    }
    case Kind::Text: {
        if (type != QMetaType::QString)
            return false;
        const QString* s = static_cast<const QString*>(v.constData());
        // A null text is not an empty one; a text that is not whole UTF-16 would not come back the same.
        if (s->isNull() || !QStringView(*s).isValidUtf16())
            return false;
        const QByteArray utf8 = s->toUtf8();
        // Hash 0 lets the pool hash the text itself.
        const quint32 code = c.texts.code(utf8.constData(), size_t(utf8.size()), 0);
        // none means the pool's byte offsets would pass 32 bits; the text then goes to the side
        // map.
        if (code == none)
            return false;
        c.codes[row] = code;
        return true;
    }
    case Kind::Variant:
        c.variants.at(row) = v;
        return true;
    }
    return false;
}

void RowStore::set(quint32 row, int column, const QVariant& value)
{
    Column& c = columns_[size_t(column)];
    // A value left in the side map for this row is dropped first, so it cannot be read back
    // instead of the new one.
    if (!c.other.isEmpty())
        c.other.remove(row);
    if (!value.isValid()) {
        setNullBit(c, row, true);
        // A variant column also resets its stored entry, which would otherwise come back from
        // value().
        if (c.kind == Kind::Variant)
            if (QVariant* v = c.variants.find(row))
                *v = QVariant();
        return;
    }
    if (storeTyped(c, row, value)) {
        setNullBit(c, row, false);
        return;
    }
    // A typed null such as QVariant(QMetaType::Int) lands here too, since storeTyped refuses
    // nulls, and value() returns it unchanged from the side map.
    setNullBit(c, row, true);
    c.other.insert(row, value);
}

void RowStore::setWallClockBoxed(quint32 row, int column, qint64 julianDay, int msOfDay)
{
    set(row, column, wallClock(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msOfDay)));
}

const RowStore::TextPool::Slot* RowStore::TextPool::find(const char* data, size_t size, quint32 hash) const
{
    if (index.empty())
        return nullptr;
    const size_t mask = index.size() - 1;
    // Linear probing. The index size is a power of two, so the mask wraps. The index is never more
    // than half full, so the loop always reaches an empty slot.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = index[i];
        if (s.code == none)
            return nullptr;
        if (s.hash == hash && s.size == size && sameBytes(bytes.data() + s.offset, data, size))
            return &s;
    }
}

void RowStore::TextPool::insert(quint32 hash, quint32 code)
{
    // Keeps the index at most half full: it starts at 64 slots and doubles, and each old slot is
    // placed again by its stored hash.
    if ((indexed + 1) * 2 > index.size()) {
        std::vector<Slot> old(std::max<size_t>(64, index.size() * 2));
        old.swap(index);
        const size_t mask = index.size() - 1;
        for (const Slot& s : old) {
            if (s.code == none)
                continue;
            size_t i = s.hash & mask;
            while (index[i].code != none)
                i = (i + 1) & mask;
            index[i] = s;
        }
    }
    const size_t mask = index.size() - 1;
    size_t i = hash & mask;
    while (index[i].code != none)
        i = (i + 1) & mask;
    // The slot keeps the offset and length of the text, so find compares bytes without decoding
    // them.
    index[i] = Slot{hash, code, starts[code], starts[code + 1] - starts[code]};
    ++indexed;
}

quint32 RowStore::TextPool::code(const char* data, size_t size, quint32 hash)
{
    // Sorted results repeat a text on consecutive rows: no hashing then.
    if (isLast(data, size))
        return last;
    if (indexing) {
        if (hash == 0)
            hash = hashOf(data, size);
        ++lookups;
        if (const Slot* hit = find(data, size, hash)) {
            ++found;
            return take(hit->code);
        }
    }
    // Byte offsets are 32-bit; a text that would pass that limit is refused.
    if (size > 0xffffffffu - bytes.size())
        return none;
    // starts keeps one more entry than there are texts: text k is bytes starts[k] up to
    // starts[k+1], which the first 0 makes true for text 0.
    if (starts.size() == 0)
        starts.push_back(0);
    bytes.append(data, size);
    starts.push_back(quint32(bytes.size()));
    take(count() - 1);
    if (indexing) {
        // Texts that hardly come again (numbers, remarks of their own) cost a look-up each and find
        // nothing: such a column keeps each run of a text once, without the index.
        if (lookups >= indexCheck) {
            // The index is judged on each window of 4096 look-ups. With fewer than a quarter found
            // (say 900 of 4096) it is dropped for good and this text is not indexed. Otherwise the
            // counters restart.
            if (found * 4 < lookups) {
                indexing = false;
                index = {};
                indexed = 0;
                return last;
            }
            lookups = found = 0;
        }
        insert(hash, last);
    }
    return last;
}

QString RowStore::TextPool::string(quint32 code) const
{
    // Decoded strings are cached, so each code's UTF-8 is decoded once, on its first read.
    if (strings.size() <= code)
        strings.resize(count());
    QString& s = strings[code];
    if (s.isNull()) {
        const quint32 from = starts[code];
        const quint32 size = starts[code + 1] - from;
        // An empty text comes back empty but not null, to match storeTyped, which never pools a
        // null text.
        s = size ? QString::fromUtf8(bytes.data() + from, qsizetype(size)) : QStringLiteral("");
    }
    return s;
}

// Returns lastText when the text repeats the last one. It returns 0 when there is no index to
// probe or the column is not text. Otherwise it returns the text's hash, with its first probe slot
// already prefetched.
size_t RowStore::prepareTextUtf8(int column, const char* data, int size) const
{
    const Column& c = columns_[size_t(column)];
    const TextPool& t = c.texts;
    if (c.kind != Kind::Text)
        return 0;
    if (t.isLast(data, size_t(size)))
        return lastText;
    if (!t.indexing || t.index.empty())
        return 0;
    const quint32 hash = hashOf(data, size_t(size));
    __builtin_prefetch(&t.index[hash & (t.index.size() - 1)]);
    return hash;
}

void RowStore::setText(quint32 row, int column, const QString& text)
{
    Column& c = columns_[size_t(column)];
    // Non-text columns and texts the pool refuses still go through set, which keeps them in the
    // side map.
    if (c.kind != Kind::Text || !storeTyped(c, row, text))
        return set(row, column, text);
    setNullBit(c, row, false);
}

QVariant RowStore::value(quint32 row, int column) const
{
    if (row >= rows_ || column < 0 || column >= columnCount())
        return QVariant();
    const Column& c = columns_[size_t(column)];
    // A null bit means either a true null or a value held in the side map.
    if (isNullBit(c, row))
        return c.other.isEmpty() ? QVariant() : c.other.value(row);
    switch (c.kind) {
    case Kind::Int32:
        return c.ints[row];
    case Kind::Int64:
        return c.longs[row];
    case Kind::Double:
        return c.doubles[row];
    case Kind::Bool:
        return bool(c.bools[row]);
    case Kind::DateTime: {
        const qint64 packed = c.longs[row];
        const bool read = packed & 1;
        // Integer division truncates toward zero, so a negative value needs the adjustment below.
        // For v = -1, the day is 0 and ms is -1, which becomes day -1 and ms msPerDay - 1.
        const qint64 v = (packed - (read ? 1 : 0)) / 2;
        qint64 day = v / msPerDay;
        qint64 ms = v % msPerDay;
        if (ms < 0) {
            ms += msPerDay;
            --day;
        }
        const QDate date = QDate::fromJulianDay(day);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
        // The lowest bit chooses the rebuild: wallClock for values read from an engine, plain
        // local time otherwise.
        return read ? wallClock(date, time) : QDateTime(date, time);
    }
    case Kind::Text:
        return c.texts.string(c.codes[row]);
    case Kind::Variant:
        if (const QVariant* v = c.variants.find(row))
            return *v;
        return QVariant();
    }
    return QVariant();
}

QVector<QVariant> RowStore::values(quint32 row) const
{
    QVector<QVariant> out(columnCount());
    for (int i = 0; i < columnCount(); ++i)
        out[i] = value(row, i);
    return out;
}

} // namespace db
