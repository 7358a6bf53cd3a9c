#pragma once

#include "ColumnBuffer.h"
#include "Engine.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstring>
#include <memory>
#include <vector>

namespace db {

// The values of a dataset's rows, one typed column per field: numbers, flags and dates unboxed,
// texts kept once as UTF-8 and coded per row (a report repeats its names), nulls as bits.
// A variant is made only when a cell is read. A value that does not have its column's usual form
// (a date the engine gave back as text, say) is kept as it came, so every read returns exactly what
// was stored.
//
// Rows are only appended: an edited row is stored again as a new row, so the row as read stays
// there for the update's condition and a snapshot can share the store instead of copying it.
// Only the columns of computed fields are rewritten in place (they follow from the others).
class RowStore {
public:
    static constexpr quint32 none = 0xffffffffu;

    // The column kinds follow the field types; computed columns hold variants.
    RowStore(const QVector<FieldType>& types, const QVector<bool>& computed);
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int columnCount() const { return int(columns_.size()); }
    quint32 rowCount() const { return rows_; }
    void reserve(quint32 rows);

    // A new row of nulls; fill it with set().
    quint32 addRow();
    // A new row holding these values (missing ones null).
    quint32 append(const QVector<QVariant>& values);
    void set(quint32 row, int column, const QVariant& value);

    // Unboxed values for a row that is still null there, as set() would store them: an integer
    // column takes what fits its width, a decimal or float column doubles, a date-time column a
    // wall-clock day and time as the engines read it (wallClock()). Another column kind goes
    // through set().
    void setInteger(quint32 row, int column, qint64 value);
    void setDouble(quint32 row, int column, double value);
    void setBool(quint32 row, int column, bool value);
    void setWallClock(quint32 row, int column, qint64 julianDay, int msOfDay);
    void setText(quint32 row, int column, const QString& text);
    // A text as UTF-8: one the column holds already is found by its bytes, without converting it.
    // hash: what prepareTextUtf8() gave for these bytes, or 0.
    void setTextUtf8(quint32 row, int column, const char* data, int size, size_t hash = 0);
    // Hashes a text the column will look up and starts bringing its place in the index into the
    // cache, so that a reader can do the rest of the row meanwhile; lastText when it is the column's
    // last text again, 0 when there is nothing to look up.
    static constexpr size_t lastText = size_t(1) << 32;
    size_t prepareTextUtf8(int column, const char* data, int size) const;

    // Rows whose computed columns are still to be worked out: the dataset fills them when one of
    // them is first read. Kept with the rows, so a snapshot sharing the store shares them too.
    void setUncomputed(quint32 row);
    void setComputed(quint32 row)
    {
        if (row < uncomputed_.size())
            uncomputed_[row] = false;
    }
    bool uncomputed(quint32 row) const { return row < uncomputed_.size() && uncomputed_[row]; }

    QVariant value(quint32 row, int column) const;
    QVector<QVariant> values(quint32 row) const;

    // A cell as it is kept, for a pass over every row of a column (sorting, grouping, sums) that
    // needs no variant a cell: a number, a text's code among its column's texts (one code, one
    // text; a text may have several codes), or null. Anything else (a value not in its column's
    // form, a date, a flag, a computed column) is Other: value() reads it.
    struct Cell {
        enum class Kind : quint8 { Null, Integer, Double, Text, Other };
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double number = 0;
        quint32 code = none;
    };
    Cell cell(quint32 row, int column) const;

private:
    enum class Kind : quint8 { Int32, Int64, Double, Bool, DateTime, Text, Variant };

    // A column's texts as UTF-8, each kept once per run of rows repeating it; a text met again later
    // is found through an index of the texts by their bytes, while the column's texts repeat enough
    // to be worth it (a column of numbers or remarks of their own gives the index up). Texts are made
    // when first read.
    struct TextPool {
        struct Slot {
            quint32 hash = 0;
            quint32 code = none;
            quint32 offset = 0; // into bytes
            quint32 size = 0;
        };
        ColumnBuffer<char> bytes;
        ColumnBuffer<quint32> starts; // entry i is bytes[starts[i], starts[i + 1]); starts[0] = 0
        std::vector<Slot> index;      // open addressing, the hash beside each entry
        size_t indexed = 0;
        bool indexing = true;
        quint32 lookups = 0; // since the last check whether the index pays
        quint32 found = 0;
        quint32 last = none; // the entry the column's last text took, and where its bytes are
        quint32 lastOffset = 0;
        quint32 lastSize = 0;
        mutable std::vector<QString> strings;

        quint32 count() const { return starts.size() ? quint32(starts.size() - 1) : 0; }
        bool isLast(const char* data, size_t size) const
        {
            return last != none && lastSize == size && sameBytes(bytes.data() + lastOffset, data, size);
        }
        // An empty text may come as a null pointer, which memcmp must not be given even for no bytes.
        static bool sameBytes(const char* a, const char* b, size_t size)
        {
            return size == 0 || std::memcmp(a, b, size) == 0;
        }
        quint32 take(quint32 code)
        {
            lastOffset = starts[code];
            lastSize = starts[code + 1] - lastOffset;
            return last = code;
        }
        // The entry of these bytes, or none when there is no room for them.
        quint32 code(const char* data, size_t size, quint32 hash);
        const Slot* find(const char* data, size_t size, quint32 hash) const;
        void insert(quint32 hash, quint32 code);
        QString string(quint32 code) const;
    };

    // Variants in chunks of rows, a chunk made when one of its rows first holds a value: the
    // computed values of a large result are mostly never worked out.
    struct VariantChunks {
        static constexpr quint32 rows = 64;
        std::vector<std::unique_ptr<QVariant[]>> chunks;
        QVariant* find(quint32 row) const
        {
            const size_t chunk = row / rows;
            return chunk < chunks.size() && chunks[chunk] ? &chunks[chunk][row % rows] : nullptr;
        }
        QVariant& at(quint32 row)
        {
            const size_t chunk = row / rows;
            if (chunk >= chunks.size())
                chunks.resize(chunk + 1);
            if (!chunks[chunk])
                chunks[chunk] = std::make_unique<QVariant[]>(rows);
            return chunks[chunk][row % rows];
        }
    };

    struct Column {
        Kind kind = Kind::Variant;
        ColumnBuffer<quint64> present; // one bit a row, clear for null (and for values kept in other)
        ColumnBuffer<qint32> ints;
        ColumnBuffer<qint64> longs;    // LargeInt values; DateTime as (julian day * ms a day + ms of the
                                       // day) * 2, plus 1 for a value built with its day's offset
        ColumnBuffer<double> doubles;
        ColumnBuffer<quint8> bools;
        ColumnBuffer<quint32> codes;   // into texts
        TextPool texts;
        VariantChunks variants;
        QHash<quint32, QVariant> other; // values not in the column's form
    };

    static constexpr qint64 msPerDay = 86400000;
    static constexpr qint64 dayLimit = 1000000000; // julian days beyond this are kept as variants

    static Kind kindOf(FieldType type);
    void grow(quint32 rows);
    void growForRow();
    void setWallClockBoxed(quint32 row, int column, qint64 julianDay, int msOfDay);
    bool storeTyped(Column& c, quint32 row, const QVariant& value);
    static bool isNullBit(const Column& c, quint32 row) { return !((c.present[row >> 6] >> (row & 63)) & 1u); }
    static void setNullBit(Column& c, quint32 row, bool on);
    static void setPresent(Column& c, quint32 row) { c.present[row >> 6] |= quint64(1) << (row & 63); }

    std::vector<Column> columns_;
    quint32 rows_ = 0;
    quint32 capacity_ = 0;
    std::vector<bool> uncomputed_;
};

// What readers call for every cell, here so that it costs no call.

inline RowStore::Cell RowStore::cell(quint32 row, int column) const
{
    using K = Cell::Kind;
    if (row >= rows_ || column < 0 || column >= columnCount())
        return {};
    const Column& c = columns_[size_t(column)];
    if (isNullBit(c, row))
        return {c.other.contains(row) ? K::Other : K::Null};
    switch (c.kind) {
    case Kind::Int32:
        return {K::Integer, c.ints[row]};
    case Kind::Int64:
        return {K::Integer, c.longs[row]};
    case Kind::Double:
        return {K::Double, 0, c.doubles[row]};
    case Kind::Text:
        return {K::Text, 0, 0, c.codes[row]};
    default:
        return {K::Other};
    }
}

inline quint32 RowStore::addRow()
{
    if (rows_ == capacity_)
        growForRow();
    return rows_++;
}

inline void RowStore::setInteger(quint32 row, int column, qint64 value)
{
    Column& c = columns_[size_t(column)];
    if (c.kind == Kind::Int64) {
        c.longs[row] = value;
        setPresent(c, row);
    } else if (c.kind == Kind::Int32 && value == qint64(int(value))) {
        c.ints[row] = int(value);
        setPresent(c, row);
    } else {
        set(row, column, c.kind == Kind::Int32 ? QVariant(int(value)) : QVariant(qlonglong(value)));
    }
}

inline void RowStore::setDouble(quint32 row, int column, double value)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::Double)
        return set(row, column, value);
    c.doubles[row] = value;
    setPresent(c, row);
}

inline void RowStore::setBool(quint32 row, int column, bool value)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::Bool)
        return set(row, column, value);
    c.bools[row] = value ? 1 : 0;
    setPresent(c, row);
}

inline void RowStore::setWallClock(quint32 row, int column, qint64 julianDay, int msOfDay)
{
    Column& c = columns_[size_t(column)];
    if (c.kind != Kind::DateTime || julianDay <= -dayLimit || julianDay >= dayLimit)
        return setWallClockBoxed(row, column, julianDay, msOfDay);
    c.longs[row] = (julianDay * msPerDay + msOfDay) * 2 + 1;
    setPresent(c, row);
}

inline void RowStore::setTextUtf8(quint32 row, int column, const char* data, int size, size_t hash)
{
    Column& c = columns_[size_t(column)];
    if (c.kind == Kind::Text) {
        const quint32 code = hash == lastText ? c.texts.last : c.texts.code(data, size_t(size), quint32(hash));
        if (code != none) {
            c.codes[row] = code;
            setPresent(c, row);
            return;
        }
    }
    set(row, column, QString::fromUtf8(data, size));
}

} // namespace db
