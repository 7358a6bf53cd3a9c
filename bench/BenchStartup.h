#pragma once

// The start of the bench programs that show windows.

#include "Database.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace bench {

// Offscreen unless a platform is named, Google Benchmark's flags taken from the arguments, then
// the application and the procedure catalog. Null (after saying why) on an argument it does not know.
inline std::unique_ptr<QApplication> startWindowsBench(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return nullptr;
    auto app = std::make_unique<QApplication>(argc, argv);
    database::registerCatalog();
    return app;
}

} // namespace bench
