/*
 * Binds a check box to a field through DataControl's link. `showField` ticks the box when the
 * field's value matches the checked value. `controlValue` gives back the checked or the unchecked
 * value. A user click reports to the link only when the box is editable.
 */
#include "DbCheckBox.h"

#include "Field.h"

#include <QFocusEvent>

namespace ui {

DbCheckBox::DbCheckBox(QWidget* parent) : QCheckBox(parent), DataControl(this)
{
}

DbCheckBox::DbCheckBox(db::DataSource* source, const QString& field, const QString& text, QWidget* parent)
    : DbCheckBox(parent)
{
    setText(text);
    bindTo(source, field);
}

void DbCheckBox::setValues(const QVariant& checked, const QVariant& unchecked)
{
    checkedValue_ = checked;
    uncheckedValue_ = unchecked;
    // Refreshing shows the field again under the new mapping.
    link().refresh();
}

void DbCheckBox::nextCheckState()
{
    // While not editable, a click leaves the tick as it is.
    if (!editable_)
        return;
    QCheckBox::nextCheckState();
    link().userChanged();
}

void DbCheckBox::focusOutEvent(QFocusEvent* event)
{
    QCheckBox::focusOutEvent(event);
    link().focusOut(event->reason());
}

void DbCheckBox::showField(const db::Field* f)
{
    bool on = false;
    if (f && !f->isNull()) {
        // A bool checked value compares as a flag; any other compares as trimmed text, ignoring
        // case, so " y " matches "Y". A null field shows unticked.
        if (checkedValue_.typeId() == QMetaType::Bool)
            on = f->asBoolean() == checkedValue_.toBool();
        else
            on = f->asString().trimmed().compare(checkedValue_.toString(), Qt::CaseInsensitive) == 0;
    }
    setChecked(on);
}

QVariant DbCheckBox::controlValue() const
{
    return isChecked() ? checkedValue_ : uncheckedValue_;
}

void DbCheckBox::setEditable(bool on)
{
    editable_ = on;
}

} // namespace ui
