/*
 * Holds one installed WindowHost pointer; windowHost() throws while it is null, and
 * releaseWindowSlot reaches the main window's slots through it.
 */
#include "WindowHost.h"

#include "Errors.h"

namespace {
WindowHost* installed = nullptr;
}

WindowHost& windowHost()
{
    if (!installed)
        throw db::Exception(QStringLiteral("task windows used before the program installed its services"));
    return *installed;
}

WindowHost* setWindowHost(WindowHost* host)
{
    WindowHost* before = installed;
    installed = host;
    return before;
}

void releaseWindowSlot(const QString& name, const QWidget* window)
{
    QPointer<QWidget>& slot = windowHost().windowSlot(name);
    if (slot == window)
        slot = nullptr;
}
