/*
 * Declares the widget implementation that ReportUi::instance() returns while no other is
 * installed.
 */
#pragma once

#include "ReportUi.h"

namespace report {

// The real windows.
class WidgetReportUi : public ReportUi {
public:
    void preview(QWidget* owner, Report& report) override;
    bool print(QWidget* owner, Report& report, bool showDialog) override;
    void design(QWidget* owner, Report& report) override;
};

} // namespace report
