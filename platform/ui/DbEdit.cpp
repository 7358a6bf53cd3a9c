/*
 * Binds a single-line edit to a field through DataControl's link. `showField` sets the length
 * limit and the text. While focused and editable, the text is the raw editText value; otherwise it
 * is the field's display text. Typed edits, Escape and focus changes report to the link.
 * `controlValue` returns the text as typed.
 */
#include "DbEdit.h"

#include "DbControls.h"
#include "Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace ui {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Each change of the text is turned to capitals and always accepted.
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), DataControl(this)
{
    QLineEdit::setReadOnly(true);
    connect(this, &QLineEdit::textEdited, this, [this] { link().userChanged(); });
}

DbEdit::DbEdit(db::DataSource* source, const QString& field, QWidget* parent) : DbEdit(parent)
{
    bindTo(source, field);
}

void DbEdit::setUpperCase(bool on)
{
    if (upperCase_ == on)
        return;
    upperCase_ = on;
    // The validator is parented to the edit and is deleted when upper case is turned off.
    if (on)
        setValidator(new UpperCaseValidator(this));
    else if (const QValidator* v = validator()) {
        setValidator(nullptr);
        delete v;
    }
}

void DbEdit::setMaxLength(int length)
{
    // A negative length counts as 0, which means the field's size.
    maxLength_ = std::max(length, 0);
    link().refresh();
}

void DbEdit::showField(const db::Field* f)
{
    int limit = maxLength_;
    // A text field of size 20 gets 20; a non-text field or one of unknown size gets 32767.
    if (limit <= 0)
        limit = f && db::isTextType(f->type()) && f->size() > 0 ? f->size() : 32767;
    QLineEdit::setMaxLength(limit);
    if (!f) {
        setText({});
        return;
    }
    // Focused and changeable it offers the value itself; otherwise the text as the field shows it.
    setText(hasFocus() && link().isEditable() ? editText(*f, f->value()) : f->displayText());
}

QVariant DbEdit::controlValue() const
{
    return text();
}

void DbEdit::setEditable(bool on)
{
    QLineEdit::setReadOnly(!on);
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    // Escape with a pending change puts back the field's value and uses up the key; otherwise the
    // edit handles Escape as usual.
    if (event->key() == Qt::Key_Escape && link().isModified()) {
        link().reset();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbEdit::focusInEvent(QFocusEvent* event)
{
    // The link hears of focus before the line edit's own handling.
    link().focusIn();
    QLineEdit::focusInEvent(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The base handling runs first, so the link acts on the text as it stands when focus leaves.
    link().focusOut(event->reason());
}

} // namespace ui
