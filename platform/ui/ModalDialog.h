#pragma once

#include "RunModal.h"

#include <QDialog>
#include <optional>

namespace ui {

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
