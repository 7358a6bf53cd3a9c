#pragma once

#include <QDialog>
#include <functional>
#include <optional>

namespace ui {

// Shows a window modally and returns its modal result. A QDialog runs through exec() and gives
// its result(); any other window runs until it hides or is destroyed, and its result is its
// "modalResult" property at that moment (0 when destroyed without one).
int runModal(QWidget& window);

// The test seam of runModal: with a driver installed no nested event loop runs. The window is
// shown, handed to the driver (which fills it in and accepts, rejects or closes it), and the
// result is read as above; a window the driver left open is hidden and counts as rejected
// unless it carries a result.
using ModalDriver = std::function<void(QWidget&)>;
void setModalDriver(ModalDriver driver);
const ModalDriver& modalDriver();

// Installs a driver for its lifetime and restores the previous one afterwards.
class ScopedModalDriver {
public:
    explicit ScopedModalDriver(ModalDriver driver);
    ~ScopedModalDriver();
    ScopedModalDriver(const ScopedModalDriver&) = delete;
    ScopedModalDriver& operator=(const ScopedModalDriver&) = delete;

private:
    ModalDriver previous_;
};

// A dialog that hands back a value of type R: run() shows it modally and returns the value it was
// accepted with, or nothing when it was rejected or closed.
template <class R>
class ModalDialog : public QDialog {
public:
    using QDialog::QDialog;

    std::optional<R> run()
    {
        value_.reset();
        const int result = runModal(*this);
        return result == QDialog::Accepted ? value_ : std::nullopt;
    }

    // Accepts the dialog with a value.
    void accept(const R& value)
    {
        value_ = value;
        QDialog::accept();
    }
    using QDialog::accept;

    const std::optional<R>& value() const { return value_; }

private:
    std::optional<R> value_;
};

} // namespace ui
