/*
 * Holds what the window frameworks share: the message-box helpers, the close and save questions,
 * the navigation tests and TfrmBase itself. A TfrmBase is created without a parent and is deleted
 * after its owner is destroyed. It shows either in the host's MDI area, through a sub-window it
 * creates once, or as a top-level window fitted onto the primary screen. Closing runs CloseQuery
 * first, and then FormClose picks what becomes of the window. The sub-window is hidden whenever
 * the close is accepted.
 */
#include "FormBase.h"
#include "FrameHost.h"

#include "DataSet.h"
#include "EnterMovesOn.h"
#include "Messages.h"
#include "Texts.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

QFont formFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    return font;
}

// A window opens no larger than the room it opens in, and within it.
void fitInto(QWidget* window, const QRect& room)
{
    // frameExtra is the decoration around the client area. For example, a 800x600 frame on a
    // 780x570 client gives 20x30, so a 1000x700 room caps the client at 980x670.
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    const QSize fitted = window->size().boundedTo(room.size() - frameExtra);
    if (fitted != window->size())
        window->resize(fitted.expandedTo(window->minimumSize()));
    QRect frame = window->frameGeometry();
    // Right and bottom are pulled in before left and top. A frame wider than the room therefore
    // ends with its left edge on the room's left edge.
    if (frame.right() > room.right())
        frame.moveRight(room.right());
    if (frame.bottom() > room.bottom())
        frame.moveBottom(room.bottom());
    if (frame.left() < room.left())
        frame.moveLeft(room.left());
    if (frame.top() < room.top())
        frame.moveTop(room.top());
    // The window is moved only when the frame changed, so a window that already fits is left
    // untouched.
    if (frame.topLeft() != window->frameGeometry().topLeft())
        window->move(frame.topLeft());
}

} // namespace

void centre(QWidget* window, const QRect& within)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(within.center());
    window->move(frame.topLeft());
}

bool askOkCancel(QWidget* owner, const QString& text)
{
    return ui::Messages::instance().dialog(owner, text, ui::Icon::Warning, ui::Button::Ok | ui::Button::Cancel)
           == ui::Button::Ok;
}

void showErrorBox(QWidget* owner, const QString& text)
{
    ui::Messages::instance().dialog(owner, text, ui::Icon::Error, ui::Button::Ok);
}

bool askCloseQuery(QWidget* window)
{
    auto* guard = dynamic_cast<ClosingGuard*>(window);
    return !guard || guard->CloseQuery();
}

bool askSaveChanges(QWidget* owner, db::DataSet& set)
{
    if (!set.isEditing())
        return true;
    switch (ui::Messages::instance().dialog(owner, texts::askSaveChanges, ui::Icon::Warning,
                                             ui::Button::Yes | ui::Button::No | ui::Button::Cancel)) {
    case ui::Button::Cancel:
        return false;
    case ui::Button::Yes:
        set.post();
        // Browse after post means the write went through. Any other state returns false and keeps
        // the window open.
        return set.state() == db::DataSetState::Browse;
    case ui::Button::No:
        set.cancel();
        return set.state() == db::DataSetState::Browse;
    // Any other button lets the window close.
    default:
        return true;
    }
}

bool canMoveBack(const db::DataSet& set)
{
    // Rows still to be read lie before the current ones only when the dataset reads backwards. At
    // recNo 0, a forward reader gets false, while a backward reader that is still reading gets
    // true.
    const bool earlierComing = set.readsBackwards() && !set.isComplete();
    return set.isActive() && !set.bof() && (set.recNo() > 0 || earlierComing);
}

bool canMoveOn(const db::DataSet& set)
{
    const bool laterComing = !set.readsBackwards() && !set.isComplete();
    // With 5 rows read, recNo 3 can move on. recNo 4 can move on only while later rows are still
    // coming.
    return set.isActive() && !set.eof() && (set.recNo() < set.recordCount() - 1 || laterComing);
}

bool guardedCloseQuery(QWidget* window, const std::function<bool()>& ask)
{
    bool allowed = false;
    // When ui::guarded reports a failure, the window stays open whatever allowed holds.
    if (!ui::guarded(window, [&] { allowed = ask(); }))
        return false;
    return allowed;
}

TfrmBase::TfrmBase(const QString& formName, QWidget* owner) : QWidget(nullptr), owner_(owner)
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("所有窗体的基类"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(formFont());
    resize(544, 375);
    if (owner)
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    // The test is looked up on every Enter, so an override of IsEditControlActive is the one used.
    ui::EnterMovesOn::install(this, [this] { return IsEditControlActive(); });
}

bool TfrmBase::IsEditControlActive()
{
    return ui::isEditControl(focusWidget());
}

QMdiSubWindow* TfrmBase::subWindow() const
{
    return sub_;
}

void TfrmBase::showForm()
{
    QMdiArea* area = frameHost().mdiArea();
    // Falls back to a top-level window both when the window opts out of MDI and when the host has
    // no MDI area.
    if (!mdiChild_ || !area) {
        showTopLevel();
        return;
    }
    // The frame goes with the window; closing the frame alone only hides it (see closeEvent).
    if (!sub_)
        sub_ = frameHost().addMdiChild(this);
    show();
    sub_->show();
    // A maximized sub-window is sized by the area. Any other sub-window is fitted into the
    // viewport.
    if (!sub_->isMaximized())
        fitInto(sub_, area->viewport()->rect());
    area->setActiveSubWindow(sub_);
}

void TfrmBase::showTopLevel()
{
    QWidget* over = owner_ ? owner_->window() : nullptr;
    // The window is parented to the owner's top-level window but flagged as a separate window.
    setParent(over, Qt::Window);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        fitInto(this, screen->availableGeometry());
        centre(this, screen->availableGeometry());
    }
    show();
    // The frame is known only once shown.
    if (screen && !screen->availableGeometry().contains(frameGeometry()))
        fitInto(this, screen->availableGeometry());
}

bool TfrmBase::closeForm()
{
    return close();
}

void TfrmBase::setModalResult(int result)
{
    setProperty("modalResult", result);
    // Zero stores the result but leaves the window open.
    if (result != 0)
        close();
}

void TfrmBase::FormClose(CloseAction& action)
{
    action = CloseAction::Free;
}

void TfrmBase::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    // The default is Minimize for an MDI child and Hide otherwise. The base FormClose replaces
    // either with Free.
    CloseAction action = sub_ ? CloseAction::Minimize : CloseAction::Hide;
    FormClose(action);
    switch (action) {
    // None and Minimize both ignore the event, so the window survives the close.
    case CloseAction::None:
        event->ignore();
        return;
    case CloseAction::Minimize:
        event->ignore();
        if (sub_)
            sub_->showMinimized();
        else
            showMinimized();
        return;
    case CloseAction::Hide:
        // Hide keeps the widget alive after the close, and Free turns deletion on close back on.
        setAttribute(Qt::WA_DeleteOnClose, false);
        break;
    case CloseAction::Free:
        setAttribute(Qt::WA_DeleteOnClose, true);
        break;
    }
    event->accept();
    // Hidden, not closed, so showForm reuses the same sub_ next time.
    if (sub_)
        sub_->hide();
}

void TfrmBase::FocusFirstField()
{
    // A field that is disabled or hidden within the window gets no focus, and the focus stays
    // where it was.
    if (QWidget* field = FirstField(); field && field->isEnabled() && field->isVisibleTo(this))
        field->setFocus(Qt::OtherFocusReason);
}
