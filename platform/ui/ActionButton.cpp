#include "ActionButton.h"

#include "ActionList.h"

#include <QToolBar>
#include <QWidget>

namespace ui {

ActionButton::ActionButton(Action* action, QWidget* parent) : QToolButton(parent), action_(action)
{
    setObjectName(ActionList::buttonName(action->name()));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Clicking a tool button leaves the focus in the control the user was in.
    setFocusPolicy(Qt::NoFocus);
    connect(action, &QAction::changed, this, &ActionButton::sync);
    connect(action, &Action::visibilityChanged, this, &ActionButton::sync);
    connect(this, &QToolButton::clicked, action, [action] { action->trigger(); });
    sync();
}

void ActionButton::setTextOverride(const QString& text)
{
    override_ = text;
    sync();
}

void ActionButton::sync()
{
    if (!action_)
        return;
    setText(override_.isEmpty() ? action_->caption() : override_);
    setIcon(action_->icon());
    setToolTip(action_->toolTip());
    setStatusTip(action_->statusTip());
    setEnabled(action_->isEnabled());
    // On a tool bar the bar's own action for the widget decides; elsewhere the button itself.
    QWidget* owner = parentWidget();
    if (owner && !qobject_cast<QToolBar*>(owner))
        setVisible(action_->isVisible());
}

} // namespace ui
