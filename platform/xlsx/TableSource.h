#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QVariant>
#include <functional>

namespace xlsx {

// A figure written as a number in a display format of its own, whatever its column's kind: a
// printed figure keeps the decimals it was printed with.
struct Number {
    double value = 0;
    QString format{}; // Excel's form ("0.0000", "#,##0.00"); empty: general
    bool operator==(const Number&) const = default;
};

enum class CellKind { Text, Number, Date, DateTime, Boolean };

struct Column {
    QString header{};
    CellKind kind = CellKind::Text;
    // Display format of numbers in the grid's form ("0.00", "#,##0.00"); empty: general.
    QString format{};
    // Width in the grid's pixels; 0 leaves the sheet's default.
    int width = 0;
};

// What an export reads: a table of rows and columns with an optional sums row. Rows are read in
// order, once.
class TableSource {
public:
    virtual ~TableSource() = default;
    virtual QList<Column> columns() const = 0;
    virtual qint64 rowCount() const = 0;
    // The values of row, one per column.
    virtual void row(qint64 row, QList<QVariant>& values) const = 0;
    // The sums row under the table; empty for none.
    virtual QList<QVariant> sums() const { return {}; }
    // Lines above the table (whose list, which period); empty for none.
    virtual QStringList titleLines() const { return {}; }
    // Lines under the sums row (remarks, who made it); empty for none.
    virtual QStringList footLines() const { return {}; }
};

// Progress of a long export: rows done out of all; returning false stops the export, which then
// writes nothing (an existing file stays as it was).
using Progress = std::function<bool(qint64 done, qint64 total)>;

} // namespace xlsx

Q_DECLARE_METATYPE(xlsx::Number)
