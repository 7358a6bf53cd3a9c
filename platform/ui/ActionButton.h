#pragma once

#include "Action.h"

#include <QPointer>
#include <QString>
#include <QToolButton>

class QWidget;

namespace ui {

// A flat tool button that follows an action (image, enabled, hint) and triggers it when clicked.
// Its text is the action's caption unless the button has a text of its own.
class ActionButton : public QToolButton {
    Q_OBJECT
public:
    explicit ActionButton(Action* action, QWidget* parent = nullptr);

    Action* action() const { return action_; }
    // A text of the button's own that stays whatever the action's caption becomes; empty: the caption.
    void setTextOverride(const QString& text);

private:
    void sync();

    QPointer<Action> action_;
    QString override_;
};

} // namespace ui
