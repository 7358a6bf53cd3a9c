#pragma once

#include "PreparedPages.h"

#include <QString>

class QWidget;

namespace report {

// Prints prepared pages on the workstation's printer: the print dialog first when asked for. A
// workstation without a printer always gets the dialog, set to write a PDF file. The document's
// name is the print job's and the PDF's title. False when nothing was printed.
bool printPages(QWidget* owner, const PreparedPages& pages, const QString& documentName, bool showDialog);

} // namespace report
