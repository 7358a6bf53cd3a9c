#pragma once

#include "TableSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

namespace xlsx {

// A workbook that could not be created or written; the text says which file and why.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// One sheet written row by row in the writer's constant-memory mode, so a grid of a million rows
// costs no more memory than one row. The file appears under its name only when close() succeeds:
// it is written beside the target under a temporary name first, so a failed or abandoned export
// leaves an existing file as it was and no half-written workbook behind.
class SheetWriter {
public:
    SheetWriter();
    ~SheetWriter(); // abandons an unfinished workbook
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // Creates the workbook for path and writes the title lines (one a row, bold, in the first
    // column) and the header row. Throws Error when the folder cannot take the file.
    void open(const QString& path, const QList<Column>& columns, const QString& sheetName = QStringLiteral("Sheet1"),
              const QStringList& titleLines = {});
    // Writes one data row; values are taken by the columns' kinds (a null or an unreadable value
    // leaves the cell empty), a Number as a number in its own format whatever the column's kind.
    void writeRow(const QList<QVariant>& values);
    // A cell of the current row, for callers that write cell by cell; endRow() moves on.
    void writeCell(int column, const QVariant& value);
    void endRow();
    // The line under the rows: values in the columns' formats, bold; texts stand as captions.
    void writeSumsRow(const QList<QVariant>& values);
    // A line of text in the first column, under what is written so far.
    void writeLine(const QString& text);
    // Finishes the workbook and moves it to its name, replacing an older file. Throws Error.
    void close();
    // Drops the unfinished workbook: nothing is left on disk.
    void abandon();

    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The rows a sheet takes, header and sums rows included: Excel's 1,048,576 unless a test set
// fewer (0 sets it back), so that the limit is reached with a few rows.
int sheetRowLimit();
void setSheetRowLimit(int rows);

// Throws the error an export of so many data rows (with a header row, a sums row and title lines)
// meets at the sheet's limit, so that a caller who can count the rows refuses before reading them.
void checkRowsFit(const QString& path, qint64 rows, int titleLines = 0);

// The path a save dialog's answer is written to: ".xlsx" added unless the name already ends in it
// (in any case).
QString withXlsxExtension(const QString& chosen);

// Excel's form of a display format: the grid's number formats pass as they are; empty gives
// the general format.
QString excelNumberFormat(const QString& format);

// Writes the table to path (taken as given). Returns false when progress stopped it; throws Error.
bool exportTable(const TableSource& source, const QString& path, const Progress& progress = {});

} // namespace xlsx
