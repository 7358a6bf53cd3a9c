#pragma once

#include "ImageList.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>

class QToolBar;
class QWidget;

namespace ui {

class ActionList;

// One command of a window: caption, hint, shortcut, image index and a visibility of its own.
//
// Visibility: a hidden action hides its tool buttons but keeps its shortcut working while it is
// enabled. A QAction that is not visible loses its shortcut, so the QAction itself always stays
// visible; setVisible()/isVisible() here shadow QAction's and only decide whether buttons show.
// (A call of QAction::setVisible through a QAction pointer is caught and turned into the same.)
//
// Running: the handler runs when the action triggers and is enabled (a disabled action runs
// nothing, by shortcut, button or trigger()). Handlers run inside the application's error
// boundary: keys and clicks reach them through ui::Application::notify, which shows the standard
// error box. trigger() called directly lets a failure propagate to the caller; a test that wants
// the error box calls it inside ui::guarded.
class Action : public QAction {
    Q_OBJECT
public:
    Action(const QString& name, ActionList* list);

    QString name() const { return objectName(); }
    ActionList* list() const { return list_; }

    void setCaption(const QString& caption);
    QString caption() const { return text(); }
    // Tool tip and status tip; the caption while no hint of its own is set.
    void setHint(const QString& hint);
    QString hint() const { return hint_.isEmpty() ? text() : hint_; }
    void setImageIndex(int index);

    void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

signals:
    // The action's own visibility changed (buttons follow it).
    void visibilityChanged(bool visible);

private:
    friend class ActionList;
    void run();
    void applyImage();
    void keepShortcut();

    ActionList* list_;
    QString hint_;
    int image_ = -1;
    bool visible_ = true;
    std::function<void()> handler_;
};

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
