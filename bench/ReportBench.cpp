// The report engine against the floor of drawing the same table straight onto a QPdfWriter:
// /Engine prepares the template's pages and paints them into a PDF file, /Direct reads the same
// rows and draws the template's cells (texts in their formats, filled headers, cell lines) at
// the template's places. Their ratio is the engine's overhead. The
// statement also reports the memory of its prepared pages.

#include "Connection.h"
#include "DataSet.h"
#include "Field.h"
#include "ReportEngine.h"
#include "StoredProc.h"
#include "Database.h"
#include "BenchStartup.h"
#include "Memory.h"

#include <QDate>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using bench::memoryMB;

// Number of delivery notes the seed inserts, all for the one seeded customer. The statement
// procedure, asked for that customer's code, therefore reads every line of every note.
constexpr int kStatementNotes = 2000;
constexpr int kLinesPerNote = 5; // 10,000 rows

// Globals that main points at objects on its own stack before seeding. folder holds both the
// database file and out.pdf, and connection is shared by every dataset here. noteId is the fID of
// the last note inserted; NoteSets reads it.
QTemporaryDir* folder = nullptr;
db::Connection* connection = nullptr;
int noteId = 0;

// GOODS_REPORT_SOURCE_DIR is a string literal that the preprocessor joins with "/", so a name such
// as "shd.rmf" resolves inside that directory.
QString templatePath(const char* name)
{
    return QStringLiteral(GOODS_REPORT_SOURCE_DIR "/") + QLatin1String(name);
}

// The database file is created empty, and the connection is told to accept a new database, before
// it opens the file; createObjects then builds the schema. Every insert below runs inside one
// TransactionScope that is committed only at the end.
void seed()
{
    const QString file = folder->filePath(QStringLiteral("report-bench.db"));
    QFile created(file);
    created.open(QIODevice::WriteOnly);
    created.close();
    connection->setAcceptNewDatabase(true);
    connection->open(db::DataLink::parse(
        QStringLiteral("[oledb]\n; Everything after this line is an OLE DB initstring\nProvider=SQLite;Data Source=") + file));
    database::createObjects(*connection);
    db::TransactionScope scope(*connection);
    connection->execute(QStringLiteral("insert into tCompanyInfo (fCompanyName, fAddress, fTel) values "
                                       "('华联服饰有限公司', '杭州市江干区九堡路1号', '0571-88888888')"));
    connection->execute(QStringLiteral("insert into tcustomer (fCode, fName, fAddress, fTel) values "
                                       "('C001', '东方商行', '江南路8号', '0571-123')"));
    connection->execute(QStringLiteral("insert into tStorage (fCode, fName) values ('01', '成品仓')"));
    // One product per line position, numbered P1 to P5, all with the same spec, colour and unit.
    for (int p = 1; p <= kLinesPerNote; ++p)
        connection->execute(QStringLiteral("insert into tProduct (fCode, fName, fSpec, fColor, fUnitsName) "
                                           "values (:c, :n, 'XL', '藏青', '件')"),
                            {{"c", QStringLiteral("P%1").arg(p)}, {"n", QStringLiteral("纯棉衬衫%1号").arg(p)}});
    const QDate day(2024, 6, 1);
    // For each note, fNO is the prefix followed by n zero-padded to four digits (n = 7 gives
    // "...0007"). The date is the base day plus n % 28 days, so the notes cycle through 28
    // consecutive days.
    for (int n = 1; n <= kStatementNotes; ++n) {
        connection->execute(QStringLiteral("insert into tSellOut (fNO, fCustomerID, fDate, fOutDepot, fOutType, fMaker, "
                                           "fSubmitFlag, fHandWorkNO, fseller) values (:no, 1, :d, 1, '1', '张三', "
                                           "TRUE, :h, '李四')"),
                            {{"no", QStringLiteral("SH20240601%1").arg(n, 4, 10, QLatin1Char('0'))},
                             {"d", QDateTime(day.addDays(n % 28), QTime(0, 0))},
                             {"h", QStringLiteral("DD%1").arg(n)}});
        // The insert hands back no id, so the note's fID is read back as the table's maximum right
        // after it is inserted.
        const int id = connection->scalar(QStringLiteral("select max(fID) from tSellOut")).toInt();
        // Quantity is l + n % 7 and the amount is that quantity times 12.5. For n = 10 and l = 3:
        // quantity 3 + 3 = 6, amount 75.
        for (int l = 1; l <= kLinesPerNote; ++l)
            connection->execute(QStringLiteral("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) "
                                               "values (:id, :p, :q, 12.5, :m)"),
                                {{"id", id}, {"p", l}, {"q", l + n % 7}, {"m", (l + n % 7) * 12.5}});
        // Overwritten on each pass, so once the loop ends noteId is the last note's fID, the one
        // print_temp rows and NoteSets refer to.
        noteId = id;
    }
    // The last note's printout: its five lines and one filler.
    for (int x = 1; x <= 6; ++x)
        connection->execute(QStringLiteral("insert into print_temp (fID, fName, fSpec, fColor, fdw, fxh, fQty, fprice, fje, ftag) "
                                           "values (:id, :n, 'XL', '藏青', '件', :x, :q, 12.5, :j, 'XSFH')"),
                            {{"id", noteId}, {"n", x < 6 ? QStringLiteral("纯棉衬衫%1号").arg(x) : QString()}, {"x", x},
                             {"q", x < 6 ? x : 0}, {"j", x < 6 ? x * 12.5 : 0}});
    // Nothing is committed until every note, line and print row has been inserted.
    scope.commit();
}

// The delivery note's three datasets as the note window hands them over.
struct NoteSets {
    // Each set is built on the global connection, so a NoteSets may only be created after main has
    // set it and seed has run.
    db::DataSet detail{connection};
    db::DataSet master{connection};
    db::DataSet company{connection};
    NoteSets()
    {
        // Reads the six print_temp rows seeded for noteId, ordered by their sequence number fxh.
        detail.setSql(QStringLiteral("select * from print_temp where RTRIM(ftag) = 'XSFH' AND fID = :fid order by fxh"));
        detail.param(QStringLiteral("fid")).value = noteId;
        master.setSql(QStringLiteral(
            "select v.*, c.fCode as sCustomerCode, c.fName as sCustomerName, c.fAddress as Sadd, c.fTel as stel, "
            "s.fName as sOutDepotName, '' as sSONO from vCustomerOut v left join tcustomer c on c.fID = v.fCustomerID "
            "left join tStorage s on s.fID = v.fOutDepot where v.fID = :fid"));
        master.param(QStringLiteral("fid")).value = noteId;
        company.setSql(QStringLiteral("Select * from tCompanyInfo"));
        // All three sets are opened at construction. The Direct benchmark then reads the company
        // and master fields on each set's current record.
        for (db::DataSet* set : {&detail, &master, &company})
            set->open();
    }
};

// Opens RPT_CPFhmx once, for the seeded customer's code and a date range that covers every seeded
// note, so the result holds all 10,000 lines. The caller owns the returned, already open
// procedure.
std::unique_ptr<db::StoredProc> statement()
{
    auto proc = std::make_unique<db::StoredProc>(connection);
    proc->setProcedureName(QStringLiteral("RPT_CPFhmx"));
    const QList<QPair<const char*, QString>> values = {
        {"@ddh", QString()},       {"@tag1", QStringLiteral("1")}, {"@fKH", QStringLiteral("C001")},
        {"@fshch", QString()},     {"@fcpcode", QString()},         {"@fcpname", QString()},
        {"@fspec", QString()},     {"@fywy", QString()},            {"@startday", QStringLiteral("2024/1/1")},
        {"@Endday", QStringLiteral("2024/12/31")}};
    for (const auto& [name, value] : values)
        proc->param(QLatin1String(name)).value = value;
    proc->open();
    return proc;
}

// Every run of every benchmark overwrites this one file.
QString pdfPath()
{
    return folder->filePath(QStringLiteral("out.pdf"));
}

// The floor: the template's table drawn straight onto a QPdfWriter, as the template draws it: on
// each page the column headers in filled boxes framed on four sides, then each row's values in
// their formats and cells, each cell framed left, right and below; the first page's title texts
// and each page's footer. Fonts are set once per kind of cell, the pen once.
struct Column {
    // x and w are in millimetres from the table's left edge. cell() adds the page margin and
    // scales them to device dots.
    double x, w;
    const char* title;
    const char* field;
    Qt::Alignment align;
    const char* format; // "": as the field shows it; "#,##0.00" and "0.0000": numbers; else a date
};

// Page size, margins and row heights are in millimetres; headerPt and rowPt are font sizes in
// points.
struct Table {
    double pageW, pageH, left, top, bottom;
    double titleH, headerH, rowH, footerH;
    double headerPt, rowPt;
    QList<Column> columns;
};

// An empty format or a null value gives the field's own text. "#,##0.00" groups with the US
// English locale, so 12345.5 becomes "12,345.50". "0.0000" gives four decimals, so 12.5 becomes
// "12.5000". Any other format is used as a QDateTime pattern.
QString formatted(const QVariant& v, const db::Field& f, const char* format)
{
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    if (!*format || v.isNull())
        return f.textOf(v);
    if (qstrcmp(format, "#,##0.00") == 0)
        return grouped.toString(v.toDouble(), 'f', 2);
    if (qstrcmp(format, "0.0000") == 0)
        return QString::number(v.toDouble(), 'f', 4);
    return v.toDateTime().toString(QLatin1String(format));
}

void drawDirect(db::DataSet& rows, const Table& t, const QStringList& titles)
{
    // The writer works at 300 dpi on a page sized in millimetres with no margins, so device
    // coordinates are dots counted from the paper's corner.
    QPdfWriter writer(pdfPath());
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QSizeF(t.pageW, t.pageH), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Dots per millimetre at 300 dpi (about 11.81). Every millimetre figure is multiplied by this.
    const double px = 300 / 25.4;
    auto font = [&](double points, bool bold) {
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        // points * px * 25.4 equals points * 300, so the size set is scaled by 300 over the
        // writer's logical DPI and matches points exactly when the two are equal.
        f.setPointSizeF(points * px * 25.4 / writer.logicalDpiY());
        f.setBold(bold);
        return f;
    };
    const QFont titleFont = font(14, true), headerFont = font(t.headerPt, true), rowFont = font(t.rowPt, false),
                footerFont = font(7.5, false);
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * px);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen); // texts and lines alike
    // Each column's field index is looked up once, so the row loop reads values by index instead
    // of by name.
    QList<int> index;
    for (const Column& c : t.columns)
        index << rows.field(QLatin1String(c.field)).index();
    // Only x gets the table's left margin added; y is already measured from the top of the page.
    auto cell = [&](double x, double y, double w, double h) { return QRectF((t.left + x) * px, y * px, w * px, h * px); };
    // Rows pass top = false because the row or header above has already drawn that edge.
    auto frame = [&](const QRectF& r, bool top) {
        painter.drawLine(r.topLeft(), r.bottomLeft());
        if (top)
            painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    };
    // The table's width is taken as the right edge of the last column, which assumes the columns
    // are listed left to right.
    const double tableW = t.columns.last().x + t.columns.last().w;
    double y = 0;
    int page = 0;
    // Starting limit at 0 makes onPage == limit true on row 0, which opens the first page.
    int limit = 0; // rows on this page
    for (int row = 0, onPage = 0; row < rows.recordCount(); ++row, ++onPage) {
        if (onPage == limit) {
            // Before leaving a finished page, its footer is drawn; the first page has no page
            // before it.
            if (page > 0) {
                painter.setFont(footerFont);
                painter.drawText(cell(0, t.pageH - t.bottom - t.footerH, tableW, t.footerH), Qt::AlignCenter,
                                 QStringLiteral("第 %1 页").arg(page));
                writer.newPage();
            }
            y = t.top;
            // Titles appear on the first page only, each in an 8 mm band. y then jumps to top +
            // titleH, however many titles there were.
            if (page == 0) {
                painter.setFont(titleFont);
                for (const QString& title : titles) {
                    painter.drawText(cell(0, y, tableW, 8), Qt::AlignCenter, title);
                    y += 8;
                }
                y = t.top + t.titleH;
            }
            // The number of rows that fit between the header and the footer. For the note table
            // the first page has y = 6 + 44 = 50, so (140 − 5 − 5 − 7 − 50) / 6.5 = 11.2, which
            // gives 11 rows.
            limit = int((t.pageH - t.bottom - t.footerH - t.headerH - y) / t.rowH);
            ++page;
            onPage = 0;
            painter.setFont(headerFont);
            for (const Column& c : t.columns) {
                const QRectF r = cell(c.x, y, c.w, t.headerH);
                // The fill is painted before the text and the frame so that neither is covered by
                // it.
                painter.fillRect(r, QColor(0xee, 0xee, 0xee));
                painter.drawText(r, Qt::AlignCenter, QString::fromUtf8(c.title));
                frame(r, true);
            }
            y += t.headerH;
            painter.setFont(rowFont);
        }
        for (int c = 0; c < index.size(); ++c) {
            const Column& col = t.columns[c];
            const QRectF r = cell(col.x, y, col.w, t.rowH);
            // The text is inset 1 mm on each side and centred vertically.
            painter.drawText(r.adjusted(px, 0, -px, 0), col.align | Qt::AlignVCenter,
                             formatted(rows.valueAt(row, index[c]), rows.field(index[c]), col.format));
            frame(r, false);
        }
        y += t.rowH;
    }
    // The loop leaves the last page without a footer, so it is drawn here.
    painter.setFont(footerFont);
    painter.drawText(cell(0, t.pageH - t.bottom - t.footerH, tableW, t.footerH), Qt::AlignCenter, QStringLiteral("第 %1 页").arg(page));
}

// The datasets are registered under the names the template refers to. If loading fails,
// SkipWithError makes the benchmark loop run no iterations.
void BM_DeliveryNote_Engine(benchmark::State& state)
{
    NoteSets sets;
    report::Report r;
    r.addDataset(QStringLiteral("Rpt_Detail"), &sets.detail);
    r.addDataset(QStringLiteral("rpt_master"), &sets.master);
    r.addDataset(QStringLiteral("rmdb_COMPANY"), &sets.company);
    if (!r.loadFromFile(templatePath("shd.rmf")))
        state.SkipWithError("shd.rmf");
    // Each iteration both lays out the pages and writes the PDF, so the time covers both steps.
    for (auto _ : state)
        r.prepare().writePdf(pdfPath());
}
BENCHMARK(BM_DeliveryNote_Engine)->Unit(benchmark::kMillisecond);

void BM_DeliveryNote_Direct(benchmark::State& state)
{
    NoteSets sets;
    // With these figures, 11 rows fit on a page, so the note's six print rows fill a single page.
    const Table table{241, 140, 10, 6, 5, 44, 7, 6.5, 5, 9.5, 9,
                      {{0, 11, "序号", "fxh", Qt::AlignHCenter, ""},
                       {11, 60, "产品名称", "fName", Qt::AlignLeft, ""},
                       {71, 36, "规格", "fSpec", Qt::AlignLeft, ""},
                       {107, 20, "颜色", "fColor", Qt::AlignHCenter, ""},
                       {127, 14, "单位", "fdw", Qt::AlignHCenter, ""},
                       {141, 24, "数量", "fQty", Qt::AlignRight, "#,##0.00"},
                       {165, 24, "单价", "fprice", Qt::AlignRight, "#,##0.00"},
                       {189, 32, "金额", "fje", Qt::AlignRight, "#,##0.00"}}};
    // The titles come from the company and master sets' current records, read again on every
    // iteration.
    for (auto _ : state)
        drawDirect(sets.detail, table,
                   {sets.company.field(QStringLiteral("fCompanyName")).asString(), QStringLiteral("送  货  单"),
                    sets.master.field(QStringLiteral("sCustomerName")).asString()});
}
BENCHMARK(BM_DeliveryNote_Direct)->Unit(benchmark::kMillisecond);

void BM_Statement10000_Engine(benchmark::State& state)
{
    // The procedure is opened before the loop, so reading its rows is not part of the timed work.
    auto rows = statement();
    db::DataSet company(connection);
    company.setSql(QStringLiteral("Select * from tCompanyInfo"));
    report::Report r;
    r.addDataset(QStringLiteral("rmdb_detail"), rows.get());
    r.addDataset(QStringLiteral("rmdb_COMPANY"), &company);
    if (!r.loadFromFile(templatePath("dzd.rmf")))
        state.SkipWithError("dzd.rmf");
    for (auto _ : state)
        r.prepare().writePdf(pdfPath());
    // Both counters come from the last iteration.
    state.counters["rows"] = rows->recordCount();
    state.counters["pages"] = r.preparedPages().count();
}
// Fixed at three iterations because a single run lays out every page of 10,000 rows.
BENCHMARK(BM_Statement10000_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Statement10000_Direct(benchmark::State& state)
{
    auto rows = statement();
    db::DataSet company(connection);
    company.setSql(QStringLiteral("Select * from tCompanyInfo"));
    company.open();
    // First page: (297 − 10 − 5 − 7 − 43) / 6 = 38 rows. Later pages: (297 − 10 − 5 − 7 − 12) / 6
    // = 43 rows. 10,000 rows therefore take 1 + ceil(9962 / 43) = 233 pages.
    const Table table{210, 297, 12, 12, 10, 31, 7, 6, 5, 9, 8.5,
                      {{0, 27, "送货单号", "fNO", Qt::AlignLeft, ""},
                       {27, 19, "日期", "fDate", Qt::AlignHCenter, "yyyy-MM-dd"},
                       {46, 19, "订单号", "fHandWorkNO", Qt::AlignLeft, ""},
                       {65, 32, "名称", "fName", Qt::AlignLeft, ""},
                       {97, 18, "规格", "fSpec", Qt::AlignLeft, ""},
                       {115, 11, "颜色", "fColor", Qt::AlignHCenter, ""},
                       {126, 10, "单位", "fUnitsName", Qt::AlignHCenter, ""},
                       {136, 15, "数量", "fQty", Qt::AlignRight, "#,##0.00"},
                       {151, 15, "单价", "fUnitPrice", Qt::AlignRight, "0.0000"},
                       {166, 20, "金额", "fMoney", Qt::AlignRight, "#,##0.00"}}};
    for (auto _ : state)
        drawDirect(*rows, table,
                   {company.field(QStringLiteral("fCompanyName")).asString(), QStringLiteral("对  帐  单")});
}
BENCHMARK(BM_Statement10000_Direct)->Unit(benchmark::kMillisecond)->Iterations(3);

// Layout alone, and what its prepared pages take: the growth of the process's memory while
// they live (rows already read), and the peak.
void BM_Statement10000_Prepare(benchmark::State& state)
{
    auto rows = statement();
    db::DataSet company(connection);
    company.setSql(QStringLiteral("Select * from tCompanyInfo"));
    company.open();
    double grown = 0;
    int pages = 0;
    for (auto _ : state) {
        // Heap freed by the previous iteration's Report goes back to the system before VmRSS is
        // read, so grown measures only the pages this iteration keeps alive.
        malloc_trim(0);
        const double before = memoryMB("VmRSS:");
        // The Report is created inside the loop and destroyed at the end of each iteration, so
        // each iteration starts with no prepared pages.
        report::Report r;
        r.addDataset(QStringLiteral("rmdb_detail"), rows.get());
        r.addDataset(QStringLiteral("rmdb_COMPANY"), &company);
        r.loadFromFile(templatePath("dzd.rmf"));
        pages = r.prepare().count();
        grown = memoryMB("VmRSS:") - before;
        // Serialising the pages is kept out of the timed part; saved_KB is the size of the saved
        // pages in kilobytes.
        state.PauseTiming();
        state.counters["saved_KB"] = r.preparedPages().save().size() / 1024.0;
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["pages_MB"] = grown;
    // VmHWM is the process's peak since it started, including seeding, because nothing here resets
    // it.
    state.counters["peak_MB"] = memoryMB("VmHWM:");
}
BENCHMARK(BM_Statement10000_Prepare)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A null result from startWindowsBench ends the program with 1.
    const auto app = bench::startWindowsBench(argc, argv);
    if (!app)
        return 1;
    // The directory and the connection live on main's stack, reached through the globals, so they
    // outlive every benchmark. seed must run before any benchmark does.
    QTemporaryDir dir;
    folder = &dir;
    db::Connection c;
    connection = &c;
    seed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection is closed only after the benchmark library has shut down.
    c.close();
    return 0;
}
