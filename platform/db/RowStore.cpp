#include "RowStore.h"

#include <QDateTime>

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
        // Wall-clock date and time: read back through the same local-time constructor.
        const QDateTime* dt = static_cast<const QDateTime*>(v.constData());
        if (!dt->isValid() || dt->timeSpec() != Qt::LocalTime)
            return false;
        const qint64 day = dt->date().toJulianDay();
        if (day <= -dayLimit || day >= dayLimit)
            return false;
        c.longs[row] = day * msPerDay + dt->time().msecsSinceStartOfDay();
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
        const qint64 v = c.longs[row];
        qint64 day = v / msPerDay;
        qint64 ms = v % msPerDay;
        if (ms < 0) {
            ms += msPerDay;
            --day;
        }
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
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
