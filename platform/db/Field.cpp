/*
 * Field reads and writes one column of its owning DataSet's current row: every getter goes through
 * value(), which asks the owner for the value at this field's index, and reads a null or invalid
 * variant as empty text, zero, false or an invalid date. coerce turns an incoming value into the
 * variant the column's FieldType expects, or throws an Exception whose message is shown to the
 * user. setValue checks the dataset's state, coerces, stores, runs onValidate and puts the old
 * value back if it throws, then reports fieldChanged. The free helpers fix the Chinese short date
 * format, build the unreadable-date error and format numbers through Decimal.
 */
#include "Field.h"

#include "DataSet.h"
#include "Decimal.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace db {

Field::Field(DataSet* owner, int index, const ColumnInfo& column, FieldKind kind)
    : owner_(owner), index_(index), column_(column), kind_(kind)
{
}

QVariant Field::value() const
{
    return owner_->currentValue(index_);
}

// A variant that is null or invalid counts as null here, the same test every getter below uses.
bool Field::isNull() const
{
    const QVariant v = value();
    return v.isNull() || !v.isValid();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        // Booleans show as "True"/"False", not QVariant's lowercase text.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight shows the date alone: 2024-12-31 00:00:00 gives "2024-12-31",
        // while 2024-12-31 08:30:00 keeps its time.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
        // Fifteen significant digits, so 0.1 shows as "0.1" rather than with the binary noise that
        // 17 digits would show.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull() || !v.isValid())
        return 0;
    // Doubles round to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5
    // gives -3.
    if (v.typeId() == QMetaType::Double)
        return int(std::llround(v.toDouble()));
    // Blank or whitespace-only text gives 0; other text goes through QVariant::toInt, which also
    // yields 0 when it cannot convert.
    return v.toString().trimmed().isEmpty() && v.typeId() == QMetaType::QString ? 0 : v.toInt();
}

double Field::asFloat() const
{
    const QVariant v = value();
    return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

bool Field::asBoolean() const
{
    return readsTrue(value());
}

// Text is trimmed and lowercased, and only "1", "true", "t", "y" and "yes" read as true; "2" or
// "on" read false, and non-text values use QVariant::toBool.
bool Field::readsTrue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == u"1" || s == u"true" || s == u"t" || s == u"y" || s == u"yes";
    }
    return v.toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.isNull() || !v.isValid() ? QDateTime() : v.toDateTime();
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    return v.isNull() || !v.isValid() ? QByteArray() : v.toByteArray();
}

QLocale dateLocale()
{
    // Fixed to Chinese/China whatever the system locale is, so shortDateText and the date fallback
    // in coerce use the same short format.
    return QLocale(QLocale::Chinese, QLocale::China);
}

QString shortDateText(const QDate& date)
{
    return dateLocale().toString(date, QLocale::ShortFormat);
}

Exception unreadableDate(const QString& text)
{
    // The text is cut to 40 characters, so a long paste cannot flood the message.
    return Exception(QStringLiteral("日期“%1”无法识别，请输入正确的日期（例如 2024-12-31）。").arg(text.left(40)));
}

QString formatNumber(double value, const QString& format)
{
    // If the double cannot be made an exact Decimal, QString::number is used and the format is
    // ignored.
    if (const auto exact = Decimal::fromDouble(value))
        return exact->format(format);
    return QString::number(value);
}

QString Field::textOf(const QVariant& v, const QString& columnFormat) const
{
    if (v.isNull() || !v.isValid())
        return {};
    // A column format passed in wins over the field's own displayFormat.
    const QString format = columnFormat.isEmpty() ? displayFormat : columnFormat;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (!format.isEmpty())
            return formatNumber(v.toDouble(), format);
        // Without a format, Decimal columns with a known scale go through decimalText with that
        // scale.
        if (type() == FieldType::Decimal && scale() >= 0)
            return decimalText(v.toDouble(), scale());
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!format.isEmpty())
            return dt.toString(format);
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QVariant Field::coerce(const QVariant& value) const
{
    // Null or invalid input always becomes a null value, whatever the column type.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    auto bad = [&](const QString& what) {
        return Exception(QStringLiteral("“%1”不是有效的%2（%3）").arg(value.toString(), what, label()));
    };
    switch (type()) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        // String columns keep the untrimmed text; only the other cases below use the trimmed copy.
        const QString s = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                                             : value.toString();
        // Characters, not UTF-16 units: a supplementary-plane character counts once.
        if (size() > 0 && s.size() > size()
            && s.size() - std::count_if(s.cbegin(), s.cend(), [](QChar c) { return c.isLowSurrogate(); }) > size())
            throw Exception(QStringLiteral("%1最多 %2 个字符").arg(label()).arg(size()));
        return s;
    }
    case FieldType::Integer:
    case FieldType::LargeInt: {
        // Blank text stores null, not zero.
        if (isText && text.isEmpty())
            return QVariant();
        bool ok = true;
        qint64 n;
        // Text goes through toLongLong, so "1.5" is refused, while a double is rounded.
        if (isText)
            n = text.toLongLong(&ok);
        else if (value.typeId() == QMetaType::Double)
            n = std::llround(value.toDouble());
        else
            n = value.toLongLong(&ok);
        if (!ok)
            throw bad(QStringLiteral("整数"));
        // Integer columns must fit 32 bits; LargeInt keeps the full qint64.
        if (type() == FieldType::Integer) {
            if (n < INT32_MIN || n > INT32_MAX)
                throw bad(QStringLiteral("整数"));
            return int(n);
        }
        return n;
    }
    case FieldType::Decimal:
    case FieldType::Float: {
        if (isText && text.isEmpty())
            return QVariant();
        std::optional<Decimal> exact = isText ? Decimal::parse(text) : Decimal::fromVariant(value);
        if (!exact) {
            bool ok = false;
            const double d = isText ? QLocale::system().toDouble(text, &ok) : value.toDouble(&ok);
            if (ok)
                exact = Decimal::fromDouble(d);
        }
        if (!exact)
            throw bad(QStringLiteral("数值"));
        if (type() == FieldType::Decimal && scale() >= 0) {
            // Rounded once to the column's scale; a value the column cannot hold is refused, not cut.
            const Decimal rounded = exact->rounded(scale());
            if (column_.precision > 0 && !rounded.fits(column_.precision, scale()))
                throw Exception(QStringLiteral("%1超出范围：%2（最多 %3 位整数、%4 位小数）")
                                    .arg(label(), exact->toString())
                                    .arg(column_.precision - scale())
                                    .arg(scale()));
            // The value is stored as a double, so a rounded value that would not come back
            // unchanged from a double is refused.
            if (!rounded.survivesDouble())
                throw Exception(QStringLiteral("%1超出范围：%2（有效数字过多，不能精确保存）").arg(label(), rounded.toString()));
            return rounded.toDouble();
        }
        // For Float, or Decimal without a scale, an incoming double is kept as it is, not sent
        // through Decimal.
        if (!isText && value.typeId() == QMetaType::Double)
            return value;
        return exact->toDouble();
    }
    case FieldType::Boolean: {
        if (isText) {
            const QString s = text.toLower();
            if (s.isEmpty())
                return QVariant();
            // Unlike readsTrue, text must be a known true or false word; anything else is an
            // error.
            if (s == u"1" || s == u"true" || s == u"t" || s == u"y" || s == u"yes")
                return true;
            if (s == u"0" || s == u"false" || s == u"f" || s == u"n" || s == u"no")
                return false;
            throw bad(QStringLiteral("逻辑值"));
        }
        return value.toBool();
    }
    case FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        // A bare date becomes midnight of that day.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().startOfDay();
        if (isText) {
            if (text.isEmpty())
                return QVariant();
            // The formats are tried in order and the first valid parse wins; then ISO, then the
            // Chinese short date format.
            for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy/M/d", "yyyy/M/d H:mm:ss", "yyyy-M-d"}) {
                const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(f));
                if (dt.isValid())
                    return dt;
            }
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
            if (dt.isValid())
                return dt;
            const QDate d = dateLocale().toDate(text, QLocale::ShortFormat);
            if (d.isValid())
                return d.startOfDay();
            throw bad(QStringLiteral("日期"));
        }
        // Non-text values other than dates and date-times are refused.
        throw bad(QStringLiteral("日期"));
    }
    case FieldType::Blob:
        return value.toByteArray();
    case FieldType::Unknown:
        break;
    }
    // Only Unknown columns reach here, and they pass the value through unchanged.
    return value;
}

void Field::setValue(const QVariant& v)
{
    DataSet& ds = *owner_;
    // Inside the calculated-fields event, only non-data fields may be set; the value is stored
    // with no validation and no change notice.
    if (ds.state() == DataSetState::CalcFields) {
        if (kind_ == FieldKind::Data)
            throw Exception(QStringLiteral("计算字段事件中不能修改字段 %1").arg(name()));
        ds.storeValue(index_, coerce(v));
        return;
    }
    if (!ds.isEditing())
        throw Exception(DataSet::notEditingText());
    if (kind_ != FieldKind::Data)
        throw Exception(QStringLiteral("%1不能修改").arg(label()));
    if (readOnly)
        throw Exception(QStringLiteral("%1是只读的").arg(label()));
    // coerce runs before anything is guarded or stored, so a bad value leaves the row and the
    // details untouched.
    const QVariant next = coerce(v);
    ds.guardDetails(this); // a detail following this field would drop its cached changes
    const QVariant old = value();
    ds.storeValue(index_, next);
    if (onValidate) {
        // If the handler throws, the previous value is restored and the exception goes on;
        // fieldChanged is reported only after validation passes.
        try {
            onValidate(*this);
        } catch (...) {
            ds.storeValue(index_, old);
            throw;
        }
    }
    ds.fieldChanged(*this);
}

} // namespace db
