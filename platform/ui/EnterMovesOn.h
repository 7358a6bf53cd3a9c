#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;

namespace ui {

// Return or the keypad's Enter, pressed without Ctrl, Alt or Meta: with those it is another key to
// the window.
bool isEnterKey(const QKeyEvent* key);
// A key press of that Enter.
bool isEnterPress(const QEvent* event);

// Whether Enter in this widget should move on rather than reach it: single- and multi-line edits,
// combo boxes (and the edit inside an editable one), spin boxes and date edits, and an editor open
// in a cell of an item view. Item views themselves, buttons and check boxes are not edit controls.
bool isEditControl(const QWidget* w);

// Enter pressed in an edit control of a window moves the focus to the next control in tab order,
// as Tab would, and the control never sees the key. The filter watches the application's key
// events (a window filter would see them only after the focused control) and acts on those sent
// to the window or anything inside it; popups and other windows are left alone.
class EnterMovesOn : public QObject {
    Q_OBJECT
public:
    // The check decides whether an edit control is active; by default
    // isEditControl(window->focusWidget()). The filter belongs to the window.
    static EnterMovesOn* install(QWidget* window, std::function<bool()> isEditControlActive = {});

    EnterMovesOn(QWidget* window, std::function<bool()> isEditControlActive = {});
    ~EnterMovesOn() override;

    void setCheck(std::function<bool()> isEditControlActive) { check_ = std::move(isEditControlActive); }
    QWidget* window() const { return window_; }

    // Moves the focus of the window's current control to the next tab stop, exactly as Tab does.
    static bool focusNext(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<bool()> check_;
};

} // namespace ui
