#pragma once

class QWidget;

namespace report {

class Report;

// Where the engine meets the user: preview, printer and designer. The program shows real
// windows; tests install their own to print into a PDF file and read prepared pages.
class ReportUi {
public:
    virtual ~ReportUi() = default;
    virtual void preview(QWidget* owner, Report& report) = 0;
    // Prints the report's prepared pages; false when nothing was printed (cancelled, no printer).
    virtual bool print(QWidget* owner, Report& report, bool showDialog) = 0;
    virtual void design(QWidget* owner, Report& report) = 0;

    static ReportUi& instance();
    // Installs a seam (not owned); nullptr restores the real windows.
    static void install(ReportUi* ui);
};

} // namespace report
