#pragma once

#include <functional>

class QWidget;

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

} // namespace ui
