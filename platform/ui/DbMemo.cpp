/*
 * A plain-text editor bound to a field through its DataControl link. It starts read-only, and
 * setEditable changes that. Each text change is first cut to the field's size and then reported to
 * the link. Escape reverts an edit through the link, and focus changes are passed to the link.
 */
#include "DbMemo.h"

#include "Field.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), DataControl(this)
{
    // Calls the base class's setReadOnly by name, because DbMemo's own setReadOnly sets the link's
    // flag instead.
    QPlainTextEdit::setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        limitLength();
        link().userChanged();
    });
}

// A memo takes no more characters than its field holds: typed or pasted beyond that is cut off
// here rather than refused at the save.
void DbMemo::limitLength()
{
    const db::Field* f = link().field();
    // Only text fields with a positive size are limited; any other field leaves the text as typed.
    if (!f || !db::isTextType(f->type()) || f->size() <= 0)
        return;
    const QString text = toPlainText();
    // Counts code points, not UTF-16 units, so that a character outside the basic plane counts as
    // one. With a size of 5, six typed characters keep only the first five.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= f->size())
        return;
    // Blocks signals so that setPlainText does not run the textChanged handler again; userChanged
    // is still called once limitLength returns.
    const QSignalBlocker blocker(this);
    setPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), f->size()));
    // setPlainText moves the cursor to the start, so it is put back at the end of the shortened
    // text.
    moveCursor(QTextCursor::End);
}

DbMemo::DbMemo(db::DataSource* source, const QString& field, QWidget* parent) : DbMemo(parent)
{
    bindTo(source, field);
}

void DbMemo::showField(const db::Field* f)
{
    setPlainText(f ? f->asString() : QString());
}

QVariant DbMemo::controlValue() const
{
    return toPlainText();
}

void DbMemo::setEditable(bool on)
{
    QPlainTextEdit::setReadOnly(!on);
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken only when there is a change to revert; otherwise it goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && link().isModified()) {
        link().reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::focusInEvent(QFocusEvent* event)
{
    // The link hears of the focus before the widget handles it.
    link().focusIn();
    QPlainTextEdit::focusInEvent(event);
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The widget handles losing the focus first, then the link is told, with the reason.
    link().focusOut(event->reason());
}

} // namespace ui
