/*
 * Holds shared helpers for data controls. `editText` turns a field's value into the plain text
 * that editors offer. `limitToColumn` caps an entry's length at the size the catalog reports for a
 * text column.
 */
#include "DbControls.h"

#include "Catalog.h"
#include "Field.h"

#include <QDateTime>
#include <QLocale>

namespace ui {

QString editText(const db::Field& f, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // A Decimal or Float field with a scale shows exactly that many decimals: scale 2 turns 3.1
    // into "3.10".
    if ((f.type() == db::FieldType::Decimal || f.type() == db::FieldType::Float) && f.scale() >= 0)
        return QString::number(v.toDouble(), 'f', f.scale());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // The shortest text that reads back as the same number: nothing is rounded away.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at midnight shows its date only.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

void limitToColumn(QLineEdit* edit, const QString& table, const QString& column)
{
    // A size of zero or below leaves the edit's current limit alone.
    if (const int size = db::Catalog::instance().textSize(table, column); size > 0)
        edit->setMaxLength(size);
}

void limitToColumns(std::initializer_list<ColumnEntry> entries)
{
    for (const ColumnEntry& e : entries)
        limitToColumn(e.edit, QLatin1String(e.table), QLatin1String(e.column));
}

} // namespace ui
