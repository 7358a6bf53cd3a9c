/*
 * Keeps the single installed FrameHost in a file-local pointer, and frameHost throws while none is
 * set. ShowModalForm creates its window only when ref is empty.
 */
#include "FrameHost.h"

#include "Errors.h"

#include <QWidget>

namespace {
FrameHost* installed = nullptr;
}

FrameHost& frameHost()
{
    if (!installed)
        throw db::Exception(QStringLiteral("window frameworks used before the program installed its services"));
    return *installed;
}

FrameHost* setFrameHost(FrameHost* host)
{
    FrameHost* before = installed;
    installed = host;
    return before;
}

int ShowModalForm(const FormClass& formClass, QWidget* owner, QPointer<QWidget>& ref)
{
    if (!ref)
        ref = formClass(owner);
    return frameHost().runModal(*ref);
}
