/*
 * Implements the interface with real widgets: preview and designer each open as a modal window
 * over the owner, and printing hands the report's prepared pages and document name to printPages.
 */
#include "WidgetReportUi.h"

#include "PrintPages.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "RunModal.h"

namespace report {

void WidgetReportUi::preview(QWidget* owner, Report& report)
{
    ReportPreview preview(report, owner);
    ui::runModal(preview);
}

bool WidgetReportUi::print(QWidget* owner, Report& report, bool showDialog)
{
    return printPages(owner, report.preparedPages(), report.documentName(), showDialog);
}

void WidgetReportUi::design(QWidget* owner, Report& report)
{
    ReportDesigner designer(report, owner);
    ui::runModal(designer);
}

} // namespace report
