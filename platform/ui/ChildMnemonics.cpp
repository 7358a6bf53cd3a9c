/*
 * An application-wide filter turns Alt+letter into a click on a button of the MDI area's active
 * sub-window. The shortcut-override and the key press that follows both go through buttonFor, so
 * they agree on the button. The override is accepted to keep every shortcut off the key, and the
 * press then clicks the button.
 */
#include "ChildMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace ui {

ChildMnemonics::ChildMnemonics(QMdiArea* area) : QObject(area), area_(area)
{
    qApp->installEventFilter(this);
}

QAbstractButton* ChildMnemonics::buttonFor(const QEvent* event) const
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!area_ || key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
        return nullptr;
    if (QApplication::activeWindow() != area_->window())
        return nullptr;
    QMdiSubWindow* sub = area_->activeSubWindow();
    if (!sub || !sub->widget())
        return nullptr;
    // Alt+S looks for "&s", found case-insensitively in a text such as "&Save". The first visible,
    // enabled match wins.
    const QString mnemonic = QLatin1Char('&') + QChar(u'a' + (key->key() - Qt::Key_A));
    for (QAbstractButton* b : sub->widget()->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && b->text().contains(mnemonic, Qt::CaseInsensitive))
            return b;
    return nullptr;
}

bool ChildMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Filtered once, at the widget the key is meant for.
    if (!watched->isWidgetType() || watched != QApplication::focusWidget())
        return QObject::eventFilter(watched, event);
    QAbstractButton* button = buttonFor(event);
    if (!button)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut, the menu bar's included: the key press follows
        return true;
    }
    // animateClick shows the press briefly before clicking.
    button->animateClick();
    return true;
}

} // namespace ui
