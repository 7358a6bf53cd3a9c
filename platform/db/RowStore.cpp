#include "RowStore.h"

#include "WallClock.h"

#include <QDateTime>
#include <cstring>

namespace db {

namespace {

constexpr qint64 msPerDay = 86400000;
constexpr qint64 dayLimit = 1000000000; // julian days beyond this are kept as variants
constexpr size_t plainAfter = 4096;      // distinct texts before a column may give up its dictionary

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
    return Kind::Variant;
}

void RowStore::reserve(quint32 rows)
{
    for (Column& c : columns_) {
        c.nulls.reserve((rows + 63) / 64);
        switch (c.kind) {
        case Kind::Int32:
            c.ints.reserve(rows);
            break;
        case Kind::Int64:
        case Kind::DateTime:
            c.longs.reserve(rows);
            break;
        case Kind::Double:
            c.doubles.reserve(rows);
            break;
        case Kind::Bool:
            c.bools.reserve(rows);
            break;
        case Kind::Text:
            c.plain ? c.texts.reserve(rows) : c.codes.reserve(rows);
            break;
        case Kind::Variant:
            c.variants.reserve(rows);
            break;
        }
    }
}

quint32 RowStore::addRow()
{
    const quint32 row = rows_++;
    for (Column& c : columns_) {
        if ((row & 63) == 0)
            c.nulls.push_back(~quint64(0));
        else
            setNullBit(c, row, true);
        switch (c.kind) {
        case Kind::Int32:
            c.ints.push_back(0);
            break;
        case Kind::Int64:
        case Kind::DateTime:
            c.longs.push_back(0);
            break;
        case Kind::Double:
            c.doubles.push_back(0);
            break;
        case Kind::Bool:
            c.bools.push_back(0);
            break;
        case Kind::Text:
            if (c.plain)
                c.texts.emplace_back();
            else
                c.codes.push_back(0);
            break;
        case Kind::Variant:
            c.variants.emplace_back();
            break;
        }
    }
    return row;
}

void RowStore::setUncomputed(quint32 row)
{
    if (row >= rows_)
        return;
    if (uncomputed_.size() < rows_)
        uncomputed_.resize(rows_);
    uncomputed_[row] = true;
}

quint32 RowStore::append(const QVector<QVariant>& values)
{
    const quint32 row = addRow();
    const int n = std::min(int(values.size()), columnCount());
    for (int i = 0; i < n; ++i)
        set(row, i, values[i]);
    return row;
}

void RowStore::setNullBit(Column& c, quint32 row, bool on)
{
    const quint64 bit = quint64(1) << (row & 63);
    if (on)
        c.nulls[row >> 6] |= bit;
    else
        c.nulls[row >> 6] &= ~bit;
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
        if (day <= -dayLimit || day >= dayLimit)
            return false;
        const qint64 wall = (day * msPerDay + time.msecsSinceStartOfDay()) * 2;
        if (dt->timeSpec() == Qt::LocalTime) {
            c.longs[row] = wall;
            return true;
        }
        const QDateTime read = wallClock(date, time);
        if (read.timeSpec() != dt->timeSpec() || read.offsetFromUtc() != dt->offsetFromUtc())
            return false;
        c.longs[row] = wall + 1;
        return true;
    }
    case Kind::Text: {
        if (type != QMetaType::QString)
            return false;
        const QString* s = static_cast<const QString*>(v.constData());
        if (s->isNull()) // a dictionary cannot tell it from the empty text
            return false;
        if (c.plain) {
            c.texts[row] = *s;
            return true;
        }
        // Sorted results repeat a text on consecutive rows: no hashing then.
        if (!c.dictionary.empty() && c.dictionary[c.lastCode] == *s) {
            c.codes[row] = c.lastCode;
            return true;
        }
        auto it = c.codeOf.constFind(*s);
        if (it == c.codeOf.cend()) {
            if (c.dictionary.size() >= plainAfter && c.dictionary.size() * 2 > c.codes.size()) {
                makePlain(c);
                c.texts[row] = *s;
                return true;
            }
            const quint32 code = quint32(c.dictionary.size());
            c.dictionary.push_back(*s);
            it = c.codeOf.insert(*s, code);
        }
        c.codes[row] = c.lastCode = *it;
        c.lastUtf8Known = false;
        return true;
    }
    case Kind::Variant:
        c.variants[row] = v;
        return true;
    }
    return false;
}

// Texts that hardly repeat (remarks, numbers of their own) cost a hash look-up per row and save
// nothing: such a column keeps one text per row.
void RowStore::makePlain(Column& c)
{
    c.texts.reserve(c.codes.capacity());
    c.texts.resize(c.codes.size());
    for (quint32 r = 0; r < quint32(c.codes.size()); ++r)
        if (!isNullBit(c, r))
            c.texts[r] = c.dictionary[c.codes[r]];
    c.plain = true;
    c.codes = {};
    c.dictionary = {};
    c.codeOf = {};
    c.codeOfUtf8 = {};
}

void RowStore::set(quint32 row, int column, const QVariant& value)
{
    Column& c = columns_[size_t(column)];
    if (!c.other.isEmpty())
        c.other.remove(row);
    if (!value.isValid()) {
        setNullBit(c, row, true);
        if (c.kind == Kind::Variant)
            c.variants[row] = QVariant();
        return;
    }
    if (storeTyped(c, row, value)) {
        setNullBit(c, row, false);
        return;
    }
    setNullBit(c, row, true);
    c.other.insert(row, value);
}

void RowStore::setInteger(quint32 row, int column, qint64 value)
{
    Column& c = columns_[size_t(column)];
    if (c.kind == Kind::Int64) {
        c.longs[row] = value;
        setNullBit(c, row, false);
    } else if (c.kind == Kind::Int32 && value == qint64(int(value))) {
        c.ints[row] = int(value);
        setNullBit(c, row, false);
    } else {
        set(row, column, c.kind == Kind::Int32 ? QVariant(int(value)) : QVariant(qlonglong(value)));
    }
}

void RowStore::setDouble(quint32 row, int column, double value)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::Double)
        return set(row, column, value);
    c.doubles[row] = value;
    setNullBit(c, row, false);
}

void RowStore::setBool(quint32 row, int column, bool value)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::Bool)
        return set(row, column, value);
    c.bools[row] = value ? 1 : 0;
    setNullBit(c, row, false);
}

void RowStore::setWallClock(quint32 row, int column, qint64 julianDay, int msOfDay)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::DateTime || julianDay <= -dayLimit || julianDay >= dayLimit)
        return set(row, column, wallClock(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msOfDay)));
    c.longs[row] = (julianDay * msPerDay + msOfDay) * 2 + 1;
    setNullBit(c, row, false);
}

const RowStore::Utf8Codes::Slot* RowStore::Utf8Codes::find(const char* data, quint32 size, size_t hash) const
{
    if (table.empty())
        return nullptr;
    const size_t mask = table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = table[i];
        if (s.code == none)
            return nullptr;
        if (s.hash == hash && s.size == size && std::memcmp(bytes.data() + s.offset, data, size) == 0)
            return &s;
    }
}

void RowStore::Utf8Codes::insert(const char* data, quint32 size, size_t hash, quint32 code)
{
    if ((used + 1) * 2 > table.size()) {
        std::vector<Slot> old(std::max<size_t>(64, table.size() * 2));
        old.swap(table);
        const size_t mask = table.size() - 1;
        for (const Slot& s : old) {
            if (s.code == none)
                continue;
            size_t i = s.hash & mask;
            while (table[i].code != none)
                i = (i + 1) & mask;
            table[i] = s;
        }
    }
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    while (table[i].code != none)
        i = (i + 1) & mask;
    table[i] = Slot{hash, code, quint32(bytes.size()), size};
    bytes.append(data, size);
    ++used;
}

size_t RowStore::prepareTextUtf8(int column, const char* data, int size) const
{
    const Column& c = columns_[size_t(column)];
    if (c.kind != Kind::Text || c.plain || c.codeOfUtf8.table.empty()
        || (c.lastUtf8Known && c.lastUtf8.size() == size_t(size) && std::memcmp(c.lastUtf8.data(), data, size_t(size)) == 0))
        return 0;
    const size_t hash = qHashBits(data, size_t(size));
    __builtin_prefetch(&c.codeOfUtf8.table[hash & (c.codeOfUtf8.table.size() - 1)]);
    return hash;
}

void RowStore::setTextUtf8(quint32 row, int column, const char* data, int size, size_t hash)
{
    Column& c = columns_[size_t(column)];
    if (c.kind == Kind::Text && !c.plain) {
        // Sorted results repeat a text on consecutive rows: no hashing then.
        if (c.lastUtf8Known && c.lastUtf8.size() == size_t(size) && std::memcmp(c.lastUtf8.data(), data, size_t(size)) == 0) {
            c.codes[row] = c.lastCode;
            setNullBit(c, row, false);
            return;
        }
        if (hash == 0)
            hash = qHashBits(data, size_t(size));
        if (const Utf8Codes::Slot* hit = c.codeOfUtf8.find(data, quint32(size), hash)) {
            c.codes[row] = c.lastCode = hit->code;
            c.lastUtf8.assign(data, size_t(size));
            c.lastUtf8Known = true;
            setNullBit(c, row, false);
            return;
        }
    }
    const QString text = QString::fromUtf8(data, size);
    setText(row, column, text);
    if (c.kind == Kind::Text && !c.plain && !isNullBit(c, row)) {
        c.codeOfUtf8.insert(data, quint32(size), hash, c.codes[row]);
        c.lastUtf8.assign(data, size_t(size));
        c.lastUtf8Known = true;
    }
}

void RowStore::setText(quint32 row, int column, const QString& text)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::Text || !storeTyped(c, row, text))
        return set(row, column, text);
    setNullBit(c, row, false);
}

QVariant RowStore::value(quint32 row, int column) const
{
    if (row >= rows_ || column < 0 || column >= columnCount())
        return QVariant();
    const Column& c = columns_[size_t(column)];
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
        const qint64 v = (packed - (read ? 1 : 0)) / 2;
        qint64 day = v / msPerDay;
        qint64 ms = v % msPerDay;
        if (ms < 0) {
            ms += msPerDay;
            --day;
        }
        const QDate date = QDate::fromJulianDay(day);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
        return read ? wallClock(date, time) : QDateTime(date, time);
    }
    case Kind::Text:
        return c.plain ? c.texts[row] : c.dictionary[c.codes[row]];
    case Kind::Variant:
        return c.variants[row];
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
