#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMdiSubWindow;

namespace db {
class DataSet;
}

// A window that may refuse to close (unsaved changes and the like). The main window asks its MDI
// children through this before its exit sequence closes them.
class ClosingGuard {
public:
    virtual ~ClosingGuard() = default;
    virtual bool CloseQuery() { return true; }
    // Puts the save question for unsaved changes; false when the user cancelled.
    virtual bool CheckSaved() { return true; }
};

// Whether a window agrees to close: its CloseQuery when it has one, else yes.
bool askCloseQuery(QWidget* window);

// The question of a window closing over an edited dataset: Yes posts, No cancels, Cancel keeps the
// window. True when nothing was being edited or the dataset ends up browsing; a refused post throws.
bool askSaveChanges(QWidget* owner, db::DataSet& set);
// The warning question with 确定 and 取消; true for 确定.
bool askOkCancel(QWidget* owner, const QString& text);
// The error box with 确定 alone.
void showErrorBox(QWidget* owner, const QString& text);

// Whether 首条/上条 and 下条/末条 would reach another row: not at BOF or EOF, and not already on
// the first or last row, so a button that would do nothing is never offered. Rows still being
// read on that side count as another row.
bool canMoveBack(const db::DataSet& set);
bool canMoveOn(const db::DataSet& set);

// Moves a window so that its frame is centred on within.
void centre(QWidget* window, const QRect& within);

// Runs a close question; a failure while asking (its box already shown) keeps the window open.
bool guardedCloseQuery(QWidget* window, const std::function<bool()>& ask);

// Root of the data windows and of the pick and search dialogs: an MDI child of the main window
// unless it asks to be a top-level window, Enter in an edit control moves on like Tab, and the
// window destroys itself once closed.
class TfrmBase : public QWidget, public ClosingGuard {
    Q_OBJECT
public:
    // owner: the window that uses this one; the window goes with it. Not a parent: MDI children
    // live in the main window's area whoever owns them.
    explicit TfrmBase(const QString& formName, QWidget* owner = nullptr);

    // Whether the active control is one in which Enter moves on.
    virtual bool IsEditControlActive();
    // The first field of the record: where the focus goes when editing starts (none by default).
    virtual QWidget* FirstField() { return nullptr; }
    // Puts the focus there, if the window has one and it can take it.
    void FocusFirstField();

    void setMdiChild(bool on) { mdiChild_ = on; }
    QWidget* owner() const { return owner_; }
    // The sub-window holding this window while it is an MDI child.
    QMdiSubWindow* subWindow() const;

    // Shows the window as it asks to be shown: in the main window's area, or as a window of its own.
    void showForm();
    // Closes the window, through its sub-window when it has one.
    bool closeForm();

    // The result handed to whoever shows this window modally; setting it closes the window.
    int modalResult() const { return property("modalResult").toInt(); }
    void setModalResult(int result);

    // What becomes of a window once it agreed to close.
    enum class CloseAction { None, Hide, Free, Minimize };

protected:
    void closeEvent(QCloseEvent* event) override;
    // The close handler; the base frees the window. A descendant that wants the base behaviour
    // as well calls it from its own.
    virtual void FormClose(CloseAction& action);
    // How the window shows itself when it is not an MDI child.
    virtual void showTopLevel();

private:
    QPointer<QWidget> owner_;
    QPointer<QMdiSubWindow> sub_;
    bool mdiChild_ = true;
};
