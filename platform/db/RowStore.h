#pragma once

#include "Engine.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace db {

// The values of a dataset's rows, one typed column per field: numbers, flags and dates unboxed,
// texts coded through a dictionary of the column (a report repeats its names), nulls as bits.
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

    int columnCount() const { return int(columns_.size()); }
    quint32 rowCount() const { return rows_; }
    void reserve(quint32 rows);

    // A new row of nulls; fill it with set().
    quint32 addRow();
    // A new row holding these values (missing ones null).
    quint32 append(const QVector<QVariant>& values);
    void set(quint32 row, int column, const QVariant& value);

    QVariant value(quint32 row, int column) const;
    QVector<QVariant> values(quint32 row) const;

private:
    enum class Kind : quint8 { Int32, Int64, Double, Bool, DateTime, Text, Variant };

    struct Column {
        Kind kind = Kind::Variant;
        std::vector<quint64> nulls; // one bit a row, set for null (and for values kept in other)
        std::vector<qint32> ints;
        std::vector<qint64> longs;  // LargeInt values; DateTime as julian day * ms a day + ms of the day
        std::vector<double> doubles;
        std::vector<quint8> bools;
        std::vector<quint32> codes; // into dictionary
        std::vector<QString> dictionary;
        QHash<QString, quint32> codeOf;
        quint32 lastCode = 0;
        bool plain = false;         // one text per row instead of the dictionary
        std::vector<QString> texts;
        std::vector<QVariant> variants;
        QHash<quint32, QVariant> other; // values not in the column's form
    };

    static Kind kindOf(FieldType type);
    static void makePlain(Column& c);
    bool storeTyped(Column& c, quint32 row, const QVariant& value);
    static bool isNullBit(const Column& c, quint32 row) { return (c.nulls[row >> 6] >> (row & 63)) & 1u; }
    static void setNullBit(Column& c, quint32 row, bool on);

    std::vector<Column> columns_;
    quint32 rows_ = 0;
};

} // namespace db
