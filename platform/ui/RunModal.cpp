/*
 * Runs a window modally in one of three ways: a QDialog with no driver goes through exec(); with a
 * driver installed, the window is shown and handed to the driver with no event loop; otherwise a
 * local QEventLoop runs until the window hides or is destroyed. ResultWatch records the result on
 * the Hide event. The driver is one function-local static shared by runModal, the setters and
 * ScopedModalDriver.
 */
#include "RunModal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>

namespace ui {

namespace {

ModalDriver& driver()
{
    static ModalDriver d;
    return d;
}

// Takes the window's result the moment it hides: a window that frees itself on close is gone
// soon after.
class ResultWatch : public QObject {
public:
    explicit ResultWatch(QWidget& window) : window_(&window) { window.installEventFilter(this); }
    ~ResultWatch() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }

    int result() const { return result_; }
    QPointer<QWidget> window_;
    QEventLoop loop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Hide) {
            if (const auto* dialog = qobject_cast<const QDialog*>(window_.data()))
                result_ = dialog->result();
            else
                result_ = window_->property("modalResult").toInt();
            loop.quit();
        }
        return false;
    }

private:
    int result_ = 0;
};

} // namespace

int runModal(QWidget& window)
{
    auto* dialog = qobject_cast<QDialog*>(&window);
    if (dialog && !driver())
        return dialog->exec();
    if (dialog)
        dialog->setResult(0);
    ResultWatch watch(window);
    if (driver()) {
        window.show();
        driver()(window);
        // Hiding sends the Hide event, so the filter records the result of a window the driver
        // left open.
        if (watch.window_ && watch.window_->isVisible())
            watch.window_->hide();
        return watch.result();
    }
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    QObject::connect(&window, &QObject::destroyed, &watch.loop, &QEventLoop::quit);
    // The loop is skipped when the window is not visible after show(), since no Hide event would
    // end it.
    if (window.isVisible())
        watch.loop.exec(QEventLoop::DialogExec);
    // QPointer is null when the window was destroyed during the loop.
    if (watch.window_)
        watch.window_->setWindowModality(Qt::NonModal);
    return watch.result();
}

void setModalDriver(ModalDriver d)
{
    driver() = std::move(d);
}

const ModalDriver& modalDriver()
{
    return driver();
}

ScopedModalDriver::ScopedModalDriver(ModalDriver d) : previous_(std::move(driver()))
{
    driver() = std::move(d);
}

ScopedModalDriver::~ScopedModalDriver()
{
    driver() = std::move(previous_);
}

} // namespace ui
