/*
 * Writes a single-sheet xlsx workbook with libxlsxwriter in constant-memory mode.
 * SheetWriter::open creates a temporary file beside the target, starts the workbook on it and
 * writes the title lines and the header row. writeRow, writeCell/endRow, writeSumsRow and
 * writeLine then append rows through Impl, which tracks the next sheet row and converts each
 * QVariant by its column's kind. close() finishes the workbook and renames it over the target,
 * while abandon() and the destructor discard it. exportTable drives this sequence from a
 * TableSource, checking the row limit first and polling progress. Failures are thrown as Error.
 */
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace xlsx {

namespace {

constexpr int sheetRows = 1048576;
constexpr int maxTextLength = 32767;

// The limit used by every row check; setSheetRowLimit can lower it but never raise it above
// sheetRows.
int maxRows = sheetRows;

QString cannotCreate(const QString& path, const QString& why)
{
    return QStringLiteral("无法创建文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

QString tooManyRows(const QString& path)
{
    return cannotCreate(path, QStringLiteral("行数超过工作表的上限 %1").arg(maxRows));
}

// The grid's column width in pixels as the sheet's character width.
double sheetWidth(int pixels)
{
    // Non-positive widths keep the library's default. Otherwise 75 pixels gives (75-5)/7 = 10
    // characters, and anything under 12 pixels is clamped to 1.
    return pixels <= 0 ? LXW_DEF_COL_WIDTH : qMax(1.0, (pixels - 5) / 7.0);
}

bool toDouble(const QVariant& value, double& out)
{
    // Strings are trimmed first, so " 12.5 " reads as 12.5; other types rely on QVariant's
    // conversion and its ok flag.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        out = value.toString().trimmed().toDouble(&ok);
        return ok;
    }
    bool ok = false;
    out = value.toDouble(&ok);
    return ok;
}

bool toDateTime(const QVariant& value, QDateTime& out)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        out = QDateTime(value.toDate(), QTime(0, 0));
        return out.isValid();
    case QMetaType::QDateTime:
        out = value.toDateTime();
        return out.isValid();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // An ISO date-time is tried first; failing that, a plain ISO date is taken at midnight.
        out = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!out.isValid())
            out = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        return out.isValid();
    }
    default:
        return false;
    }
}

bool readsTrue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        // For strings, only 1, true, y, yes and t count as true, in any case and after trimming;
        // any other text is false.
        const QString t = value.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("y")
            || t == QLatin1String("yes") || t == QLatin1String("t");
    }
    return value.toBool();
}

} // namespace

int sheetRowLimit()
{
    return maxRows;
}

void setSheetRowLimit(int rows)
{
    // Zero or a negative value restores the full sheet, and larger values are clamped, so 2000000
    // gives 1048576.
    maxRows = rows > 0 ? std::min(rows, sheetRows) : sheetRows;
}

// With a limit of 10 and no extra lines, 8 data rows pass (8+2 = 10) and 9 rows throw (11 > 10).
void checkRowsFit(const QString& path, qint64 rows, int titleLines)
{
    // The header row and the sums row come with the data rows.
    if (rows + 2 + titleLines > maxRows)
        throw Error(tooManyRows(path));
}

QString withXlsxExtension(const QString& chosen)
{
    // The check ignores case, so "a.XLSX" stays as it is, while "a.xls" becomes "a.xls.xlsx".
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xlsx");
}

QString excelNumberFormat(const QString& format)
{
    return format.trimmed();
}

struct SheetWriter::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    QList<Column> columns;
    QList<lxw_format*> formats;     // per column, for its cells
    QList<lxw_format*> sumFormats;  // per column, bold, for the sums row
    lxw_format* header = nullptr;
    lxw_format* bold = nullptr;
    QString target;
    QString temporary;
    QByteArray tmpdir;
    int row = 0;      // next sheet row
    bool rowStarted = false;

    // One format per distinct look: the writer hashes a format that equals an earlier one again for
    // every cell it is given to, but remembers the index of the first.
    QHash<QString, lxw_format*> formatOf;

    // Text and Boolean columns fall to the default, which is null for ordinary cells and a
    // bold-only format for sums.
    lxw_format* numberFormat(const Column& c, bool sum)
    {
        switch (c.kind) {
        case CellKind::Number:
            return formatFor(excelNumberFormat(c.format), sum);
        case CellKind::Date:
            return formatFor(QStringLiteral("yyyy-mm-dd"), sum);
        case CellKind::DateTime:
            return formatFor(QStringLiteral("yyyy-mm-dd hh:mm:ss"), sum);
        default:
            return formatFor(QString(), sum);
        }
    }

    lxw_format* formatFor(const QString& fmt, bool sum)
    {
        if (fmt.isEmpty() && !sum)
            return nullptr; // the sheet's default: the same cell as an empty format gives
        // The prefix keeps sum formats apart from plain ones, so one number format yields two
        // cached formats, one of them bold.
        const QString key = (sum ? QStringLiteral("b:") : QStringLiteral("n:")) + fmt;
        lxw_format*& f = formatOf[key];
        if (!f) {
            f = workbook_add_format(book);
            if (!fmt.isEmpty())
                format_set_num_format(f, fmt.toUtf8().constData());
            if (sum)
                format_set_bold(f);
        }
        return f;
    }

    void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            throw Error(cannotCreate(target, QString::fromUtf8(lxw_strerror(error))));
    }

    void text(int column, const QString& value, lxw_format* format)
    {
        fits();
        // Text longer than a cell's limit is cut to maxTextLength characters rather than rejected.
        const QString cut = value.size() > maxTextLength ? value.left(maxTextLength) : value;
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), cut.toUtf8().constData(), format));
    }

    void cell(int column, const QVariant& value, lxw_format* format, bool sum = false)
    {
        // Out-of-range columns and null or invalid values write nothing, which leaves the cell
        // empty.
        if (column < 0 || column >= columns.size() || value.isNull() || !value.isValid())
            return;
        fits();
        // A Number overrides the column's kind and format; in the sums row its own format is also
        // made bold.
        if (value.userType() == qMetaTypeId<Number>()) {
            const Number n = value.value<Number>();
            check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), n.value, formatFor(n.format, sum)));
            return;
        }
        switch (columns[column].kind) {
        case CellKind::Number: {
            double number = 0;
            // A value that does not parse as a number is kept as text instead of being lost.
            if (toDouble(value, number))
                check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), number, format));
            else
                text(column, value.toString(), format);
            return;
        }
        case CellKind::Date:
        case CellKind::DateTime: {
            QDateTime when;
            if (toDateTime(value, when)) {
                const QTime t = when.time();
                // Milliseconds travel as a fraction of the second, so 12 s 250 ms becomes 12.25.
                lxw_datetime dt{when.date().year(), when.date().month(), when.date().day(),
                                t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                check(worksheet_write_datetime(sheet, lxw_row_t(row), lxw_col_t(column), &dt, format));
            } else {
                text(column, value.toString(), format);
            }
            return;
        }
        case CellKind::Boolean:
            check(worksheet_write_boolean(sheet, lxw_row_t(row), lxw_col_t(column), readsTrue(value) ? 1 : 0, format));
            return;
        case CellKind::Text:
            // Text columns write only values that convert to a string; anything else leaves the
            // cell empty.
            if (value.typeId() == QMetaType::QString || value.canConvert<QString>())
                text(column, value.toString(), format);
            return;
        }
    }

    // Checked where a cell is written, so that the sheet's last row can still be filled.
    void fits() const
    {
        if (row >= maxRows)
            throw Error(tooManyRows(target));
    }

    void nextRow() { ++row; }

    void drop()
    {
        if (book) {
            // The writer produces the file only on close; a book never closed leaves only its
            // temporary rows, which it frees here.
            lxw_workbook_free(book);
            book = nullptr;
            sheet = nullptr;
        }
        // The temporary file made in open() is removed even when no workbook was ever created on
        // it.
        if (!temporary.isEmpty()) {
            QFile::remove(temporary);
            temporary.clear();
        }
    }
};

SheetWriter::SheetWriter() : d(std::make_unique<Impl>()) {}

SheetWriter::~SheetWriter()
{
    abandon();
}

bool SheetWriter::isOpen() const
{
    return d->book != nullptr;
}

void SheetWriter::open(const QString& path, const QList<Column>& columns, const QString& sheetName,
                       const QStringList& titleLines)
{
    // Any earlier unfinished workbook and its temporary file are discarded first, so one writer
    // can be reused.
    abandon();
    d->target = path;
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || info.fileName().isEmpty())
        throw Error(cannotCreate(path, QStringLiteral("文件名为空")));
    if (info.isDir())
        throw Error(cannotCreate(path, QStringLiteral("同名的文件夹已存在")));
    // Created here so that a folder without write access fails before any row is read.
    QTemporaryFile probe(info.absolutePath() + QLatin1Char('/') + info.fileName() + QStringLiteral(".XXXXXX.part"));
    // Kept on disk after close(), because the workbook is then written to this very name.
    probe.setAutoRemove(false);
    if (!probe.open())
        throw Error(cannotCreate(path, probe.errorString()));
    d->temporary = probe.fileName();
    probe.close();

    // Stored in Impl so that the pointer handed to the options stays valid while the workbook
    // lives.
    d->tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // Constant-memory mode streams rows out as they are written, so rows must be written in
    // increasing order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpdir.data();
    d->book = workbook_new_opt(QFile::encodeName(d->temporary).constData(), &options);
    if (!d->book) {
        // drop() removes the temporary file, so a failed open leaves nothing behind.
        d->drop();
        throw Error(cannotCreate(path, QStringLiteral("无法建立工作簿")));
    }
    d->sheet = workbook_add_worksheet(d->book, sheetName.toUtf8().constData());
    if (!d->sheet) {
        d->drop();
        throw Error(cannotCreate(path, QStringLiteral("无法建立工作表")));
    }
    d->columns = columns;
    d->formats.clear();
    d->sumFormats.clear();
    d->formatOf.clear();
    d->header = workbook_add_format(d->book);
    format_set_bold(d->header);
    format_set_align(d->header, LXW_ALIGN_CENTER);
    // Formats are built once per column here and reused for every row; only columns with a
    // positive width get one set.
    for (int c = 0; c < columns.size(); ++c) {
        d->formats << d->numberFormat(columns[c], false);
        d->sumFormats << d->numberFormat(columns[c], true);
        if (columns[c].width > 0)
            worksheet_set_column(d->sheet, lxw_col_t(c), lxw_col_t(c), sheetWidth(columns[c].width), nullptr);
    }
    d->row = 0;
    d->rowStarted = false;
    // Title lines take one bold row each in the first column, above the header row.
    if (!titleLines.isEmpty()) {
        lxw_format* title = workbook_add_format(d->book);
        format_set_bold(title);
        for (const QString& line : titleLines) {
            d->text(0, line, title);
            d->nextRow();
        }
    }
    for (int c = 0; c < columns.size(); ++c)
        d->text(c, columns[c].header, d->header);
    d->nextRow();
}

void SheetWriter::writeCell(int column, const QVariant& value)
{
    if (!d->book)
        return;
    d->rowStarted = true;
    // Columns outside the list get no format, and cell() ignores them anyway.
    d->cell(column, value, column >= 0 && column < d->formats.size() ? d->formats[column] : nullptr);
}

void SheetWriter::endRow()
{
    if (!d->book)
        return;
    d->rowStarted = false;
    d->nextRow();
}

void SheetWriter::writeRow(const QList<QVariant>& values)
{
    for (int c = 0; c < values.size(); ++c)
        writeCell(c, values[c]);
    endRow();
}

void SheetWriter::writeSumsRow(const QList<QVariant>& values)
{
    if (!d->book)
        return;
    // Values beyond the column list are ignored.
    for (int c = 0; c < values.size() && c < d->columns.size(); ++c) {
        // Text in a non-text column is written as a caption, such as a label under a number
        // column, rather than parsed as a value.
        if (values[c].typeId() == QMetaType::QString && d->columns[c].kind != CellKind::Text)
            d->text(c, values[c].toString(), d->sumFormats[c]);
        else
            d->cell(c, values[c], d->sumFormats[c], true);
    }
    d->nextRow();
}

void SheetWriter::writeLine(const QString& text)
{
    if (!d->book)
        return;
    d->text(0, text, nullptr);
    d->nextRow();
}

void SheetWriter::close()
{
    if (!d->book)
        return;
    // The pointers are cleared before closing because workbook_close frees the book either way, so
    // drop() must not free it again after a failure.
    lxw_workbook* book = d->book;
    d->book = nullptr;
    d->sheet = nullptr;
    const lxw_error error = workbook_close(book); // frees the book whatever the outcome
    if (error != LXW_NO_ERROR) {
        d->drop();
        throw Error(cannotCreate(d->target, QString::fromUtf8(lxw_strerror(error))));
    }
    // The finished file takes the target's name only here; until this succeeds, the target is
    // untouched.
    if (std::rename(QFile::encodeName(d->temporary).constData(), QFile::encodeName(d->target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        d->drop();
        throw Error(cannotCreate(d->target, why));
    }
    // Owner read-write and read for group and others replace the temporary file's permissions.
    QFile::setPermissions(d->target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Cleared because the file now lives under the target's name, so drop() has nothing to remove.
    d->temporary.clear();
}

void SheetWriter::abandon()
{
    d->drop();
}

bool exportTable(const TableSource& source, const QString& path, const Progress& progress)
{
    const qint64 total = source.rowCount();
    const QStringList titles = source.titleLines();
    const QStringList feet = source.footLines();
    // Title and foot lines are counted together as extra rows, so an export that cannot fit fails
    // before any file is opened.
    checkRowsFit(path, total, int(titles.size() + feet.size()));
    const QList<Column> columns = source.columns();
    SheetWriter writer;
    writer.open(path, columns, QStringLiteral("Sheet1"), titles);
    QList<QVariant> values;
    for (qint64 r = 0; r < total; ++r) {
        // Progress is asked every 4096 rows, starting at row 0; a false answer abandons the
        // workbook, and the target stays as it was.
        if (progress && (r & 0xFFF) == 0 && !progress(r, total)) {
            writer.abandon();
            return false;
        }
        values.clear();
        source.row(r, values);
        writer.writeRow(values);
    }
    const QList<QVariant> sums = source.sums();
    if (!sums.isEmpty())
        writer.writeSumsRow(sums);
    for (const QString& line : feet)
        writer.writeLine(line);
    writer.close();
    // A final call reports completion; its answer is ignored because the file is already in place.
    if (progress)
        progress(total, total);
    return true;
}

} // namespace xlsx
