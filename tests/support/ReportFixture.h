#pragma once

#include "ReportEngine.h"
#include "ReportPreview.h"
#include "ReportUi.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace reporttest {

// The report windows of a test: previews and prints are recorded with their prepared pages, a
// print goes into a PDF file when one is named, and the designer runs a script of the test.
class RecordingReportUi : public report::ReportUi {
public:
    RecordingReportUi() { report::ReportUi::install(this); }
    ~RecordingReportUi() override { report::ReportUi::install(nullptr); }

    struct Call {
        enum Kind { Preview, Print, Design } kind;
        report::PreparedPages pages;
        bool showDialog = false;
        report::Template loaded; // the report's template at the call
        QString documentName;    // the name the print job and the PDF carry
    };
    QList<Call> calls;
    QString pdfPath; // a print writes here when set
    std::function<void(report::Report&)> designScript;
    // What preparations report to instead of the progress window, when set.
    report::PrepareProgress preparation;

    void preview(QWidget*, report::Report& r) override { calls << Call{Call::Preview, r.preparedPages(), false, r.reportTemplate(), r.documentName()}; }
    bool print(QWidget*, report::Report& r, bool showDialog) override
    {
        calls << Call{Call::Print, r.preparedPages(), showDialog, r.reportTemplate(), r.documentName()};
        if (!pdfPath.isEmpty())
            r.preparedPages().writePdf(pdfPath, r.documentName());
        return true;
    }
    report::PrepareProgress preparing(QWidget* owner, const report::Report& r) override
    {
        return preparation ? preparation : report::ReportUi::preparing(owner, r);
    }
    void design(QWidget*, report::Report& r) override
    {
        calls << Call{Call::Design, r.preparedPages(), false, r.reportTemplate(), r.documentName()};
        if (designScript)
            designScript(r);
    }
};

// All texts of all pages, page after page.
inline QStringList allTexts(const report::PreparedPages& pages)
{
    QStringList list;
    for (int i = 0; i < pages.count(); ++i)
        list << pages.texts(i);
    return list;
}

// The text of a PDF file as pdftotext reads it (empty when the tool is missing).
QString pdfText(const QString& path);
// The title a PDF file gives itself, as pdfinfo reads it.
QString pdfTitle(const QString& path);

// Checks a PDF of prepared pages as its reader sees it (pdftotext -bbox): every word lies inside
// the cell it was printed from, and every cell shows its whole text. The faults found, one line
// each; a line saying so when pdftotext is missing.
QStringList wordsOutsideCells(const report::PreparedPages& pages, const QString& pdfPath);

// The figures of the printed rows that do not fit their cells at their own size (the engine would
// shrink them): "text in a cell of w mm needs n mm" each.
QStringList figuresTooWide(const report::PreparedPages& pages);

// The folder of the shipped templates in the source tree.
QString shippedTemplates();

} // namespace reporttest
