#include "ReportUi.h"

#include "WidgetReportUi.h"

namespace report {

namespace {

ReportUi* installed = nullptr;

} // namespace

ReportUi& ReportUi::instance()
{
    static WidgetReportUi widgets;
    return installed ? *installed : widgets;
}

void ReportUi::install(ReportUi* ui)
{
    installed = ui;
}

} // namespace report
