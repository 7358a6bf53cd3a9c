/*
 * Binds a DateBox to a field through DataControl's link. `showField` sets the date, with the
 * lowest date showing as blank for null. `controlValue` returns null while empty. Date changes and
 * focus events report to the link.
 */
#include "DbDateEdit.h"

#include "Field.h"

#include <QFocusEvent>

namespace ui {

DbDateEdit::DbDateEdit(QWidget* parent) : DateBox(parent), DataControl(this)
{
    init();
}

DbDateEdit::DbDateEdit(db::DataSource* source, const QString& field, QWidget* parent) : DbDateEdit(parent)
{
    bindTo(source, field);
}

void DbDateEdit::init()
{
    // The box starts read-only until the link calls setEditable.
    QDateEdit::setReadOnly(true);
    connect(this, &QDateEdit::dateChanged, this, [this] { link().userChanged(); });
}

void DbDateEdit::showField(const db::Field* f)
{
    // A null field or no field shows minimumDate, which DateBox treats as empty.
    setDate(f && !f->isNull() ? f->asDate() : minimumDate());
}

QVariant DbDateEdit::controlValue() const
{
    return isNull() ? QVariant() : QVariant(date());
}

void DbDateEdit::setEditable(bool on)
{
    QDateEdit::setReadOnly(!on);
}

void DbDateEdit::focusInEvent(QFocusEvent* event)
{
    // The link hears of focus before the box's own handling selects the text.
    link().focusIn();
    DateBox::focusInEvent(event);
}

void DbDateEdit::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    link().focusOut(event->reason());
}

} // namespace ui
