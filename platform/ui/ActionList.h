#pragma once

#include "Action.h"
#include "ActionButton.h"
#include "ImageList.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QToolBar;
class QWidget;

namespace ui {

// The named actions of a window. Every action is attached to the window (its shortcut works
// anywhere inside the window, Qt::WidgetWithChildrenShortcut) and takes its icon from the list's
// images (by default ImageList::standardToolImages()). An enabled action's key wins over what an
// edit control would do with it (Ctrl+Ins copying, Ctrl+Backspace deleting a word), as in the
// classic windows; while the action is disabled the key goes to the control.
class ActionList : public QObject {
    Q_OBJECT
public:
    explicit ActionList(QWidget* window);

    QWidget* window() const { return window_; }

    // Adds an action; name is its object name ("acNew"). The hint defaults to the caption.
    Action* add(const QString& name, const QString& caption, const QKeySequence& shortcut = {}, int image = -1,
                const QString& hint = {});
    // nullptr when the list has no action of that name (names compare exactly).
    Action* action(const QString& name) const { return byName_.value(name); }
    Action* operator[](const QString& name) const { return action(name); }
    const QList<Action*>& actions() const { return actions_; }

    const ImageList& images() const { return images_; }

    // A flat tool bar with one button per named action, left to right, "-" being a divider.
    // Captions stand under the images; buttons of hidden actions are hidden. The buttons are named
    // after their actions ("acNew" -> "tbtNew"). Unknown names throw.
    QToolBar* buildToolBar(QWidget* parent, const QList<QString>& order);
    // A text of its own for every button of an action, now and on tool bars built later.
    void setButtonText(const QString& name, const QString& text);
    // The (last built) tool button of an action; nullptr when none.
    ActionButton* button(const QString& name) const;

    // The button name for an action name: "ac" is replaced by "tbt", else "Button" is appended.
    static QString buttonName(const QString& actionName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    ImageList images_;
    QList<Action*> actions_;
    QHash<QString, Action*> byName_;
    QHash<QString, QString> buttonTexts_;
    QHash<QString, QList<QPointer<ActionButton>>> buttons_;
};

} // namespace ui
