#include "Action.h"

#include "ActionList.h"
#include "DataGrid.h"

#include <QIcon>

namespace ui {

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
    if (!isEnabled() || !handler_)
        return;
    if (list_ && !finishCellEdits(list_->window(), dropsCellEdits_))
        return;
    handler_();
}

} // namespace ui
