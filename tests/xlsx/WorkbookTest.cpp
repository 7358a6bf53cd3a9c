/*
 * Tests xlsx::exportTable and its helpers by writing a small table source to a temporary folder
 * and reading the saved sheet back through xlsxread. The checks cover cell values, number and date
 * formats, text escaping and the sums row. They also cover replacing an existing file, stopping
 * midway, unwritable targets, the .xlsx extension and the sheet row limit. Most tests also check
 * which files remain in the folder afterwards.
 */
#include "Workbook.h"
#include "XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Table source with one column of each cell kind; rows and cols are public so a test can enlarge
// the row count or reuse the columns.
class Table : public xlsx::TableSource {
public:
    QList<xlsx::Column> cols{{QStringLiteral("单号"), xlsx::CellKind::Text, {}, 90},
                             {QStringLiteral("数量"), xlsx::CellKind::Number, QStringLiteral("0.00"), 60},
                             {QStringLiteral("日期"), xlsx::CellKind::Date, {}, 70},
                             {QStringLiteral("签回"), xlsx::CellKind::Boolean, {}, 40}};
    qint64 rows = 3;
    QList<xlsx::Column> columns() const override { return cols; }
    qint64 rowCount() const override { return rows; }
    // For r = 1 this gives "N<1>&'\"", 1.5 * 2 = 3, 2026-01-02 and "False", because 1 is odd.
    void row(qint64 r, QList<QVariant>& values) const override
    {
        values << QStringLiteral("N<%1>&'\"").arg(r) << 1.5 * double(r + 1) << QDate(2026, 1, int(r) + 1)
               << (r % 2 == 0 ? QStringLiteral("True") : QStringLiteral("False"));
    }
    QList<QVariant> sums() const override { return {QStringLiteral("合计"), 9.0, QVariant(), QVariant()}; }
};

QString fileText(const QString& path)
{
    QFile f(path);
    // A missing or unopenable file gives an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(Workbook, WritesHeadersNumbersDatesTextsAndSums)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(xlsx::exportTable(Table{}, path));

    const QString sheet = xlsxread::part(path);
    ASSERT_FALSE(sheet.isEmpty());
    // One header row, the three data rows and the sums row.
    EXPECT_EQ(xlsxread::rowCount(sheet), 1 + 3 + 1);
    EXPECT_TRUE(xlsxread::cell(sheet, QStringLiteral("A1")).contains(QStringLiteral("单号")));
    // A number stays a number with its display format.
    const QString qty = xlsxread::cell(sheet, QStringLiteral("B3"));
    // B3 holds data row r = 1, whose quantity is 1.5 * (1 + 1) = 3; the lack of a t attribute
    // marks a numeric cell.
    EXPECT_TRUE(qty.contains(QStringLiteral("<v>3</v>"))) << qty.toStdString();
    EXPECT_FALSE(qty.contains(QStringLiteral("t=\"")));
    EXPECT_EQ(xlsxread::numberFormatOf(path, qty), QStringLiteral("0.00"));
    // A date is a serial day number with a date format: 2026-01-02 is day 46024.
    const QString date = xlsxread::cell(sheet, QStringLiteral("C3"));
    EXPECT_TRUE(date.contains(QStringLiteral("<v>46024</v>"))) << date.toStdString();
    EXPECT_EQ(xlsxread::numberFormatOf(path, date), QStringLiteral("yyyy-mm-dd"));
    // Texts arrive escaped and whole.
    EXPECT_TRUE(xlsxread::cell(sheet, QStringLiteral("A2")).contains(QStringLiteral("N&lt;0&gt;&amp;'\"")));
    // D2 holds row r = 0, whose text "True" must come out as a boolean cell rather than a string.
    EXPECT_TRUE(xlsxread::cell(sheet, QStringLiteral("D2")).contains(QStringLiteral("t=\"b\"")));
    // The sums row closes the sheet.
    EXPECT_TRUE(xlsxread::cell(sheet, QStringLiteral("A5")).contains(QStringLiteral("合计")));
    EXPECT_TRUE(xlsxread::cell(sheet, QStringLiteral("B5")).contains(QStringLiteral("<v>9</v>")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.xlsx")});
}

TEST(Workbook, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(xlsx::exportTable(Table{}, path));
    EXPECT_EQ(xlsxread::rowCount(xlsxread::part(path)), 5);
}

TEST(Workbook, AStoppedExportLeavesNothingAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Table big;
    big.rows = 10000;
    int calls = 0;
    // The progress callback returns true on its first call and false on its second, so the export
    // is stopped at the second progress report.
    EXPECT_FALSE(xlsx::exportTable(big, path, [&](qint64, qint64) { return ++calls < 2; }));
    EXPECT_EQ(fileText(path), QStringLiteral("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.xlsx")});
}

TEST(Workbook, AFolderThatCannotTakeTheFileIsAClearError)
{
    QTemporaryDir dir;
    {
        QFile plain(dir.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    // Three targets that cannot be written: a folder that does not exist, a path below a plain
    // file, and the temporary folder itself. Each must throw an Error naming the path in native
    // form.
    for (const QString& path : {dir.filePath(QStringLiteral("missing/out.xlsx")), dir.filePath(QStringLiteral("plain/out.xlsx")),
                                dir.path()}) {
        try {
            xlsx::exportTable(Table{}, path);
            ADD_FAILURE() << "written: " << path.toStdString();
        } catch (const xlsx::Error& e) {
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(path))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
}

TEST(Workbook, ExtensionIsAddedOnce)
{
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/tmp/a", "/tmp/a.xlsx"},
        {"/tmp/a.xls", "/tmp/a.xls.xlsx"},
        {"/tmp/a.xlsx", "/tmp/a.xlsx"},
        {"/tmp/a.XLSX", "/tmp/a.XLSX"},
        {"/tmp/a.xlsx.bak", "/tmp/a.xlsx.bak.xlsx"},
    };
    // Per these cases, the extension is appended unless the name already ends in .xlsx in any
    // letter case.
    for (const auto& c : cases)
        EXPECT_EQ(xlsx::withXlsxExtension(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written)) << c.chosen;
}

// A sheet takes rows up to its very last one and refuses the next, before and while writing;
// nothing is left behind. The limit is shrunk so that a few rows reach it.
TEST(Workbook, TheSheetsLastRowIsTheLimit)
{
    xlsx::setSheetRowLimit(5);
    struct Restore {
        // Runs even when an ASSERT returns early, so the shrunk limit does not carry over into
        // later tests.
        ~Restore() { xlsx::setSheetRowLimit(0); }
    } restore;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    // With the limit of 5, this table fills the sheet exactly, and one more data row would not
    // fit.
    Table fits; // header, 3 rows, sums
    ASSERT_TRUE(xlsx::exportTable(fits, path));
    EXPECT_EQ(xlsxread::rowCount(xlsxread::part(path)), 5);
    ASSERT_TRUE(QFile::remove(path));

    Table over;
    over.rows = 4;
    EXPECT_THROW(xlsx::checkRowsFit(path, over.rows), xlsx::Error);
    EXPECT_NO_THROW(xlsx::checkRowsFit(path, fits.rows));
    try {
        xlsx::exportTable(over, path);
        ADD_FAILURE() << "written";
    } catch (const xlsx::Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("行数超过工作表的上限 5"))) << e.text().toStdString();
    }
    xlsx::SheetWriter writer;
    writer.open(path, fits.cols);
    // Four rows go in and the fifth is refused with an Error. abandon then leaves no file, since
    // the earlier output was removed at the top.
    for (int r = 0; r < 4; ++r)
        writer.writeRow({QStringLiteral("N%1").arg(r)});
    EXPECT_THROW(writer.writeRow({QStringLiteral("N4")}), xlsx::Error);
    writer.abandon();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
