#pragma once

#include <QtGlobal>
#include <functional>

class QWidget;

namespace report {

class Report;

// Progress of laying out a report's pages: the rows laid out of all and the pages so far; false
// stops the preparation.
using PrepareProgress = std::function<bool(qint64 done, qint64 total, int pages)>;

// Where the engine meets the user: preview, printer and designer. The program shows real
// windows; tests install their own to print into a PDF file and read prepared pages.
class ReportUi {
public:
    virtual ~ReportUi() = default;
    virtual void preview(QWidget* owner, Report& report) = 0;
    // Prints the report's prepared pages; false when nothing was printed (cancelled, no printer).
    virtual bool print(QWidget* owner, Report& report, bool showDialog) = 0;
    virtual void design(QWidget* owner, Report& report) = 0;
    // What one preparation reports its progress to: a window-modal progress window with 取消,
    // shown once the preparation takes a moment and gone when the returned progress is.
    virtual PrepareProgress preparing(QWidget* owner, const Report& report);

    static ReportUi& instance();
    // Installs a seam (not owned); nullptr restores the real windows.
    static void install(ReportUi* ui);
};

} // namespace report
