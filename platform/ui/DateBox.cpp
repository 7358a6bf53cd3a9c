#include "DateBox.h"

#include "Field.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace ui {

namespace {

const QString kShownFormat = QStringLiteral("yyyy-MM-dd");

QStringList typedFormats()
{
    QStringList formats{QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d"),
                        QStringLiteral("yyyyMMdd")};
    const QString local = db::dateLocale().dateFormat(QLocale::ShortFormat);
    if (!formats.contains(local))
        formats << local;
    return formats;
}

bool isSeparator(const QString& text)
{
    return text == u'-' || text == u'/' || text == u'.';
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(kShownFormat);
    setMinimumDate(emptyDate());
    setSpecialValueText(QStringLiteral(" "));
    setDate(emptyDate());
    // A date counts once settled; half-typed years would otherwise count at every digit.
    setKeyboardTracking(false);
}

QDate DateBox::emptyDate()
{
    return QDate(1752, 9, 14);
}

void DateBox::setValue(const QDate& value)
{
    setDate(value.isValid() ? value : minimumDate());
}

QDate DateBox::parseTyped(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QStringList formats = typedFormats();
    for (const QString& format : formats) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QValidator::State DateBox::validate(QString& text, int& pos) const
{
    if (text == specialValueText())
        return QValidator::Acceptable;
    const QDate date = parseTyped(text);
    if (date.isValid())
        return date >= minimumDate() && date <= maximumDate() ? QValidator::Acceptable : QValidator::Intermediate;
    // What may still become a date as the user types on.
    static const QRegularExpression partial(QStringLiteral(R"(^\s*(\d{0,8}|\d{1,4}[-/.]\d{0,2}([-/.]\d{0,2})?)\s*$)"));
    Q_UNUSED(pos);
    return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void DateBox::fixup(QString& text) const
{
    const QDate date = parseTyped(text);
    if (date.isValid())
        text = date.toString(kShownFormat);
}

QDateTime DateBox::dateTimeFromText(const QString& text) const
{
    const QDate date = parseTyped(text);
    return QDateTime(date.isValid() ? date : this->date(), QTime(0, 0));
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    // A typed separator goes into the text; the date editor would take it as a jump between its
    // sections and drop it.
    if (isSeparator(event->text()) && !isReadOnly()) {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DateBox::holdsUnreadableText() const
{
    const QString shown = lineEdit()->text();
    if (shown == specialValueText() || shown.trimmed().isEmpty())
        return false;
    const QDate date = parseTyped(shown);
    return !date.isValid() || date < minimumDate() || date > maximumDate();
}

QDate DateBox::settledDate()
{
    if (holdsUnreadableText()) {
        throw db::unreadableDate(lineEdit()->text().trimmed());
    }
    const QString shown = lineEdit()->text();
    if (shown == specialValueText() || shown.trimmed().isEmpty())
        return date();
    return parseTyped(shown);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    const QString shown = lineEdit()->text();
    const bool keep = keepsUnreadable_ && holdsUnreadableText();
    QDateEdit::focusOutEvent(event);
    if (keep && lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void DateBox::focusInEvent(QFocusEvent* event)
{
    // Coming back, the date editor would show its date again over the text kept.
    const QString shown = lineEdit()->text();
    const bool keep = keepsUnreadable_ && holdsUnreadableText();
    QDateEdit::focusInEvent(event);
    if (keep && lineEdit()->text() != shown)
        lineEdit()->setText(shown);
    // Entering the box selects its whole date, so a typed date replaces it (after a click too,
    // once the click has placed its cursor).
    if (event->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                lineEdit()->selectAll();
        });
}

void DateBox::mousePressEvent(QMouseEvent* event)
{
    QDateEdit::mousePressEvent(event);
    // An empty box opens its calendar on today's month, not on the date that stands for empty.
    if (isNull() && calendarWidget() && calendarWidget()->isVisible()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}

} // namespace ui
