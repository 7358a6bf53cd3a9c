#include "ActionList.h"

#include "Errors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>

namespace ui {

// ---- Action ------------------------------------------------------------------------------------

Action::Action(const QString& name, ActionList* list) : QAction(list), list_(list)
{
    setObjectName(name);
    // The shortcut belongs to the window it is attached to, so MDI children may share keys.
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(this, &QAction::triggered, this, &Action::run);
    connect(this, &QAction::visibleChanged, this, &Action::keepShortcut);
}

void Action::setCaption(const QString& caption)
{
    setText(caption);
    if (hint_.isEmpty()) {
        setToolTip(caption);
        setStatusTip(caption);
    }
}

void Action::setHint(const QString& hint)
{
    hint_ = hint;
    setToolTip(this->hint());
    setStatusTip(this->hint());
}

void Action::setImageIndex(int index)
{
    image_ = index;
    applyImage();
}

void Action::applyImage()
{
    setIcon(list_ && image_ >= 0 ? list_->images().icon(image_) : QIcon());
}

void Action::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit visibilityChanged(visible);
}

// Somebody hid the QAction itself: that would drop the shortcut, so it becomes our own flag.
void Action::keepShortcut()
{
    if (QAction::isVisible())
        return;
    QAction::setVisible(true);
    setVisible(false);
}

void Action::run()
{
    if (isEnabled() && handler_)
        handler_();
}

// ---- ActionButton ------------------------------------------------------------------------------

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

// ---- ActionList --------------------------------------------------------------------------------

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
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const Action* a : std::as_const(actions_)) {
        if (!a->isEnabled())
            continue;
        for (const QKeySequence& s : a->shortcuts())
            if (s == pressed) {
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
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

} // namespace ui
