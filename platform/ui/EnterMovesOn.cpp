/*
 * An application-wide event filter, owned by a window, that turns Enter or Return pressed in that
 * window's edit controls into a move to the next focus widget, as Tab would do. install creates it
 * as a child of the window, so it is deleted with the window, and its destructor removes the
 * filter. Whether an edit control has the focus is decided by the given callback or, without one,
 * by isEditControl on the window's focus widget. Item views themselves are left to handle Enter on
 * their own.
 */
#include "EnterMovesOn.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

namespace {

// An editor open in a cell lives on the viewport of its item view.
bool insideCellEditor(const QWidget* w)
{
    // Walks up the parents but stops at the window, so a view in another window is never matched.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // A widget counts as a cell editor when one of its ancestors is the viewport of the item
        // view that holds it.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(p->parentWidget()); view && view->viewport() == p)
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// Tab's own traversal is protected in QWidget; a member pointer taken through a subclass reaches it.
struct FocusChain : QWidget {
    // The true argument moves the focus forward, as Tab does.
    static bool next(QWidget* w) { return (w->*(&FocusChain::focusNextPrevChild))(true); }
};

} // namespace

bool isEnterKey(const QKeyEvent* key)
{
    // Return and the keypad Enter both count; Shift is allowed, while Ctrl, Alt and Meta leave the
    // key alone.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isEnterPress(const QEvent* event)
{
    return event->type() == QEvent::KeyPress && isEnterKey(static_cast<const QKeyEvent*>(event));
}

bool isEditControl(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    // The view itself is not an edit control, so Enter on a view keeps its own meaning.
    if (qobject_cast<const QAbstractItemView*>(w))
        return false;
    return insideCellEditor(w);
}

EnterMovesOn* EnterMovesOn::install(QWidget* window, std::function<bool()> isEditControlActive)
{
    return new EnterMovesOn(window, std::move(isEditControlActive));
}

EnterMovesOn::EnterMovesOn(QWidget* window, std::function<bool()> isEditControlActive)
    : QObject(window), window_(window), check_(std::move(isEditControlActive))
{
    // The filter is on the application, because key presses go to the focused child rather than to
    // the window; eventFilter then keeps only widgets inside this window.
    qApp->installEventFilter(this);
}

EnterMovesOn::~EnterMovesOn()
{
    // The application may already be gone when the window is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EnterMovesOn::focusNext(QWidget* window)
{
    if (!window)
        return false;
    // Ask the window itself: a multi-line edit would keep the focus for its own tab handling.
    return FocusChain::next(window);
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target != window_ && !window_->isAncestorOf(target))
        return false;
    if (!isEnterKey(static_cast<QKeyEvent*>(event)))
        return false;
    // The callback, when one was given, decides in place of isEditControl.
    const bool edit = check_ ? check_() : isEditControl(window_->focusWidget());
    if (!edit)
        return false;
    focusNext(window_);
    // The key is taken even if the focus did not move, so the edit never also receives Enter, and
    // a plain-text edit does not insert a line break.
    return true;
}

} // namespace ui
