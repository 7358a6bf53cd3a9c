#pragma once

#include <QAction>
#include <QString>
#include <functional>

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

    // A cell editor left open in one of the window's grids when the action runs gives its value
    // to the row first (a refused value, its box shown, stops the action). An action that throws
    // edits away (cancel, delete) drops the editor's value instead.
    void setDropsCellEdits(bool on) { dropsCellEdits_ = on; }
    bool dropsCellEdits() const { return dropsCellEdits_; }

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
    bool dropsCellEdits_ = false;
    std::function<void()> handler_;
};

} // namespace ui
