#include "FrameHost.h"

#include "Errors.h"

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
