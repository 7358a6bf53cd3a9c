/*
 * A label that shows a field's display text. It is set to plain text so values are never read as
 * markup, and it is empty without a field.
 */
#include "DbText.h"

#include "Field.h"

namespace ui {

DbText::DbText(QWidget* parent) : QLabel(parent), DataControl(this)
{
    setTextFormat(Qt::PlainText);
}

DbText::DbText(db::DataSource* source, const QString& field, QWidget* parent) : DbText(parent)
{
    bindTo(source, field);
}

void DbText::showField(const db::Field* f)
{
    setText(f ? f->displayText() : QString());
}

} // namespace ui
