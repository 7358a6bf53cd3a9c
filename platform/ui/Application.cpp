#include "Application.h"

#include "Messages.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The receiver may be gone by now; the active window is where the user acted.
        showFailure(activeWindow(), std::current_exception());
    }
    return false;
}

} // namespace ui
