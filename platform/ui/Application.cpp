#include "Application.h"

#include "FileDialog.h"
#include "Messages.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // A native file dialog works out file types from their contents (see FileDialog).
    setAttribute(Qt::AA_DontUseNativeDialogs);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // File dialogs that Qt opens itself (the print dialog's output file) list folders by name only
    // too; the polish comes before the dialog's event loop asks for any type or icon.
    if (event->type() == QEvent::Polish)
        if (auto* dialog = qobject_cast<QFileDialog*>(receiver); dialog && dialog->iconProvider() != FileDialog::namesOnly())
            dialog->setIconProvider(FileDialog::namesOnly());
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The receiver may be gone by now; the active window is where the user acted.
        showFailure(activeWindow(), std::current_exception());
    }
    return false;
}

} // namespace ui
