/*
 * Holds a window's named actions in creation order and by name, builds tool bars of buttons from
 * them, and lets an enabled action's shortcut beat an edit control's claim on its key. add
 * registers each action with the window and with both containers. buildToolBar looks names up in
 * byName_ and files each button under its action name, where setButtonText reaches it later. The
 * filter that the constructor installs on the whole application checks every shortcut-override
 * aimed at the window or at a widget inside it.
 */
#include "ActionList.h"

#include "Errors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>

namespace ui {

// The list is a child of the window and is deleted with it. With no application object yet, no
// filter is installed and controls keep their keys.
ActionList::ActionList(QWidget* window)
    : QObject(window), window_(window), images_(ImageList::standardToolImages())
{
    // The focused control sees a key's shortcut-override before any shortcut does.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

// An edit control claims keys such as Ctrl+Ins by accepting their shortcut-override. For a key of
// an enabled action the claim is kept from every control of the window, so the action runs.
bool ActionList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !window_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != window_ && !window_->isAncestorOf(widget))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped, so Ctrl+Ins from the numeric keypad matches a Ctrl+Ins shortcut.
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const Action* a : std::as_const(actions_)) {
        if (!a->isEnabled())
            continue;
        for (const QKeySequence& s : a->shortcuts())
            if (s == pressed) {
                // The ignored override stays unclaimed, so the shortcut fires. Returning true
                // keeps the control from ever seeing the override and accepting it.
                event->ignore();
                return true;
            }
    }
    return false;
}

Action* ActionList::add(const QString& name, const QString& caption, const QKeySequence& shortcut, int image,
                        const QString& hint)
{
    if (byName_.contains(name))
        throw db::Exception(QStringLiteral("Duplicate action %1").arg(name));
    auto* action = new Action(name, this);
    action->setCaption(caption);
    if (!hint.isEmpty())
        action->setHint(hint);
    action->setShortcut(shortcut);
    action->setImageIndex(image);
    if (window_)
        window_->addAction(action);
    actions_ << action;
    byName_.insert(name, action);
    return action;
}

QString ActionList::buttonName(const QString& actionName)
{
    if (actionName.startsWith(QLatin1String("ac")) && actionName.size() > 2)
        return QStringLiteral("tbt") + actionName.mid(2);
    return actionName + QStringLiteral("Button");
}

QToolBar* ActionList::buildToolBar(QWidget* parent, const QList<QString>& order)
{
    // Every name is checked before the bar exists, so a bad name throws without leaving a
    // half-built bar.
    for (const QString& name : order)
        if (name != QLatin1String("-") && !byName_.contains(name))
            throw db::Exception(QStringLiteral("No action %1 for the tool bar").arg(name));
    auto* bar = new QToolBar(parent);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(images_.imageSize());
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const QString& name : order) {
        if (name == QLatin1String("-")) {
            bar->addSeparator();
            continue;
        }
        Action* action = byName_.value(name);
        auto* button = new ActionButton(action, bar);
        button->setMinimumSize(33, 36);
        if (const QString text = buttonTexts_.value(name); !text.isEmpty())
            button->setTextOverride(text);
        // On a tool bar a widget is shown and hidden through the action that addWidget returns, so
        // that action follows the action's visibility.
        QAction* slot = bar->addWidget(button);
        slot->setVisible(action->isVisible());
        connect(action, &Action::visibilityChanged, slot, &QAction::setVisible);
        buttons_[name] << button;
    }
    return bar;
}

void ActionList::setButtonText(const QString& name, const QString& text)
{
    buttonTexts_.insert(name, text);
    for (const QPointer<ActionButton>& b : buttons_.value(name))
        if (b)
            b->setTextOverride(text);
}

ActionButton* ActionList::button(const QString& name) const
{
    const QList<QPointer<ActionButton>> list = buttons_.value(name);
    // The newest button is checked first, so the first one still alive is the last one built.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

} // namespace ui
