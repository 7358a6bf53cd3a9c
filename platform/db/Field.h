#pragma once

#include <QLocale>

#include "Engine.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };

// One column of a dataset. Reads go to the current row (or the row being edited); writes are
// allowed only while the dataset is editing, or for calculated fields inside the calc event.
class Field {
public:
    Field(DataSet* owner, int index, const ColumnInfo& column, FieldKind kind = FieldKind::Data);

    DataSet& dataSet() const { return *owner_; }
    int index() const { return index_; }
    const QString& name() const { return column_.name; }
    FieldType type() const { return column_.type; }
    FieldKind kind() const { return kind_; }
    int size() const { return column_.size; }
    int scale() const { return column_.scale; }
    const ColumnInfo& column() const { return column_; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    QByteArray asBytes() const;
    // The value as a grid or label shows it (display format applied).
    QString displayText() const { return textOf(value()); }
    // Any value of this field (another row's, say) as it would be shown; format overrides the
    // field's display format.
    QString textOf(const QVariant& value, const QString& format = {}) const;
    // Whether a stored flag reads as set ('1', 'true', 'y' ... count as set; null does not).
    static bool readsTrue(const QVariant& value);

    // Validate, store, change, notify. Throws when the dataset is not editing, when the value
    // does not fit, or when the validate handler refuses (the old value stays).
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

    // Converts a value to this field's type (text to number and the like); throws on bad input.
    QVariant coerce(const QVariant& value) const;

    // Presentation and rules, set by the window that owns the dataset.
    QString displayLabel;
    // How messages name the field: its display label, else its name.
    QString label() const { return displayLabel.isEmpty() ? name() : displayLabel; }
    QString displayFormat; // "0.00", "0.0000", "yyyy-MM-dd"
    bool readOnly = false;
    bool required = false;
    bool visible = true;

    // Handlers. onValidate sees the new value through value() and may throw to refuse it.
    std::function<void(Field&)> onValidate;
    std::function<void(Field&)> onChange;

    // Look-up fields: the value is lookupResultField of the row of lookupDataSet whose
    // lookupKeyFields equal this dataset's keyFields.
    DataSet* lookupDataSet = nullptr;
    QString lookupKeyFields;
    QString lookupResultField;
    QString keyFields;

private:
    friend class DataSet;
    DataSet* owner_;
    int index_;
    ColumnInfo column_;
    FieldKind kind_;
};

QString formatNumber(double value, const QString& format);

// The program is Chinese: a date exchanged as short-date text (report criteria, typed dates) is
// written and read the Chinese locale's way, whatever the system's locale is.
QLocale dateLocale();
QString shortDateText(const QDate& date);
// The refusal of a typed date that names no day (not a date, or one the calendar lacks, 2026-02-30).
Exception unreadableDate(const QString& text);

} // namespace db
