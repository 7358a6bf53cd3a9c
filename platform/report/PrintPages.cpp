/*
 * Sends prepared pages to a printer or a PDF file through Qt's printing classes. printPages sets
 * up a high-resolution, full-page QPrinter and switches it to PDF output in the home folder when
 * the system lists no printer. It may then show the print dialog, and it turns the dialog's
 * one-based page range into the zero-based range that PreparedPages::print takes. fileNameOf
 * supplies the PDF's file name from the document name.
 */
#include "PrintPages.h"

#include "Messages.h"
#include "RunModal.h"

#include <QDialog>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <algorithm>

namespace report {

namespace {

const QString kNoPrinter = QStringLiteral("没有可用的打印机，无法打印。");

} // namespace

// A name for a file: the characters file systems refuse become "_".
QString fileNameOf(const QString& documentName)
{
    QString name = documentName.trimmed();
    // Backslash, slash, colon, asterisk, question mark, double quote, angle brackets, bar and the
    // control characters U+0000 to U+001F each become one underscore; for example "A/B:1" gives
    // "A_B_1".
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(refused, QStringLiteral("_"));
    // A name that is empty after trimming gets a fixed default name instead.
    return name.isEmpty() ? QStringLiteral("报表") : name;
}

bool printPages(QWidget* owner, const PreparedPages& pages, const QString& documentName, bool showDialog)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    // Full-page mode puts the painter's origin at the sheet's corner rather than the printable
    // area, matching page coordinates measured from the top left corner.
    printer.setFullPage(true);
    // Without a printer the pages can still go into a PDF file: the dialog offers it.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(QDir::homePath()).filePath(fileNameOf(documentName) + QStringLiteral(".pdf")));
        // The dialog is forced here so the user sees, and can change, the PDF target before
        // anything is written.
        showDialog = true;
    }
    if (showDialog) {
        QPrintDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("打印 - ") + documentName);
        // The dialog counts pages from 1, so its bounds run from 1 to the page count.
        dialog.setMinMax(1, pages.count());
        if (ui::runModal(dialog) != QDialog::Accepted)
            return false;
    }
    // Only native output needs a valid printer; a PDF target, whether set above or chosen in the
    // dialog, goes ahead.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid()) {
        ui::Messages::instance().dialog(owner, kNoPrinter, ui::Icon::Warning, ui::Button::Ok);
        return false;
    }
    int from = 0, to = pages.count() - 1;
    // A chosen range of 3 to 5 gives from 2 and to 4, with to capped at the last page; a fromPage
    // of 0 means no range was entered, so every page prints.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = std::min(to, printer.toPage() - 1);
    }
    // The result is whatever ui::guarded reports for the printing call.
    return ui::guarded(owner, [&] { pages.print(printer, from, to); });
}

} // namespace report
