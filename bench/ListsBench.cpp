// The list grid on the full delivery-details result (every line of the bench database, a million
// rows): exporting it to a workbook through the grid beside the engine's C API and libxlsxwriter
// writing the same cells (/Grid against /Floor), sorting and grouping it, and
// opening it to its first painted rows. Beside them the delivery-note window itself, opened over
// every note to its first painted rows.

#include "BenchDatabase.h"
#include "BenchStartup.h"
#include "Memory.h"

#include "DataSet.h"
#include "DataSource.h"
#include "ListGrid.h"
#include "StoredProc.h"
#include "KeyPages.h"
#include "DataGrid.h"
#include "Catalog.h"
#include "Database.h"
#include "app/AppHost.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "bills/CustomerOut.h"
#include "WindowHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <cstdlib>
#include <stdexcept>

namespace {

using bench::memoryMB;
using bench::resetPeakMemory;

// Set in main before any benchmark runs and cleared at shutdown; every benchmark shares this one
// session.
db::Connection* connection = nullptr;
// Non-null once openDetails has run, which makes it the guard that opens the procedure only once
// per process.
db::StoredProc* details = nullptr;
db::DataSource* source = nullptr;

// The million-row result, read by the first benchmark that needs it: the note window's figures
// are then of a process that has not read it.
// Whether a widget has had its first paint.
class PaintSeen : public QObject {
public:
    // Installs itself as an event filter on the widget at construction.
    explicit PaintSeen(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    // QPointer is null if the widget was deleted first, so the filter is removed only from a
    // widget that still exists.
    ~PaintSeen() override
    {
        if (widget_)
            widget_->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            seen = true;
        // Returns false so the paint event still reaches the widget.
        return false;
    }
    bool seen = false;

private:
    QPointer<QWidget> widget_;
};

std::unique_ptr<db::StoredProc> detailsProc;
std::unique_ptr<db::DataSource> detailsSource;

void openDetails()
{
    if (details)
        return;
    detailsProc = std::make_unique<db::StoredProc>(connection);
    db::StoredProc& proc = *detailsProc;
    proc.setProcedureName(QStringLiteral("RPT_CPFhmx"));
    // Every filter parameter gets an empty string and @tag1 gets "1". ExportFloor later reuses
    // these values and requires the resulting statement to carry no parameters.
    for (const char* p : {"@ddh", "@fKH", "@fshch", "@fcpcode", "@fcpname", "@fspec", "@fywy", "@startday", "@Endday"})
        proc.param(QLatin1String(p)).value = QString();
    proc.param(QStringLiteral("@tag1")).value = QStringLiteral("1");
    // The procedure is opened before the data source attaches to it, so the result is read here,
    // inside whichever benchmark calls first.
    proc.open();
    detailsSource = std::make_unique<db::DataSource>(&proc);
    // The raw pointers are published only after every step has succeeded; ownership stays with
    // detailsProc and detailsSource.
    details = &proc;
    source = detailsSource.get();
}

// Peak memory of one benchmark above what was in use when it began (the result itself is in use
// throughout).
class PeakMemory {
public:
    explicit PeakMemory(benchmark::State& state) : state_(state)
    {
        // Resets the high-water mark and takes the current RSS as the base, so the counter leaves
        // out whatever was resident before this object, including anything built earlier.
        resetPeakMemory();
        base_ = memoryMB("VmRSS:");
    }
    // Written when the object leaves scope after the timed loop, so it covers every iteration.
    ~PeakMemory() { state_.counters["peak_extra_MB"] = memoryMB("VmHWM:") - base_; }

private:
    benchmark::State& state_;
    double base_ = 0;
};

// The delivery details window's columns.
QList<ui::GridColumn> detailColumns()
{
    // Text columns are 70 wide; numeric ones are 60 wide and carry a display format.
    auto t = [](const char* f, const char* title) { return ui::GridColumn{QString::fromUtf8(f), QString::fromUtf8(title), 70}; };
    auto n = [](const char* f, const char* title, const char* format) {
        return ui::GridColumn{QString::fromUtf8(f), QString::fromUtf8(title), 60, QString::fromUtf8(format)};
    };
    ui::GridColumn cancel = t("fCancelFlag", "作废");
    cancel.checkBox = true;
    ui::GridColumn submit = t("fSubmitFlag", "签回");
    submit.checkBox = true;
    // Column order matters to the benchmarks: index 1 is fkhname and index 6 is fName, the columns
    // sorted and grouped below.
    return {t("fNO", "送货单号"), t("fkhname", "客户"), t("fHandWorkNO", "订单号"),
            ui::GridColumn{QStringLiteral("fDate"), QStringLiteral("日期"), 66, QStringLiteral("yyyy-MM-dd")},
            t("fseller", "业务员"), t("fShch", "送货车号"), t("fName", "名称"), t("fSpec", "规格"), t("fColor", "颜色"),
            t("fUnitsName", "单位"), n("fQty", "数量", "0.00"), n("fUnitPrice", "单价", "0.0000"), n("fMoney", "金额", "0.00"),
            t("fRemarks", "备注"), t("fMaker", "制单人"), cancel, t("fSubmitUser", "签回人"),
            ui::GridColumn{QStringLiteral("fSubmitDate"), QStringLiteral("签回日期"), 65, QStringLiteral("yyyy-MM-dd")},
            submit, t("fCode", "产品编码")};
}

std::unique_ptr<ui::ListGrid> newGrid()
{
    auto grid = std::make_unique<ui::ListGrid>();
    grid->setColumns(detailColumns());
    // fQty and fMoney are the summed columns, the same two that ExportFloor totals.
    grid->setSummed(QStringLiteral("fQty"));
    grid->setSummed(QStringLiteral("fMoney"));
    grid->setDataSource(source);
    return grid;
}

QString outPath(const char* name)
{
    // Files go to the system temporary directory, under a fixed name that each run reuses.
    return QDir::temp().filePath(QString::fromLatin1(name));
}

void BM_Export_Grid(benchmark::State& state)
{
    openDetails();
    // The grid is built before PeakMemory, so its construction falls outside the memory figure.
    auto grid = newGrid();
    PeakMemory peak(state);
    for (auto _ : state)
        grid->exportXlsx(outPath("goods-bench-grid.xlsx"));
    state.counters["rows"] = details->recordCount();
    // Each iteration writes recordCount rows, which gives the rows-per-second figure.
    state.SetItemsProcessed(state.iterations() * details->recordCount());
}

// The floor of the export: the engine's C API runs the same statement on the same session and its
// values go straight into libxlsxwriter as the same cells (the same formats, widths, header and
// sums row), with no dataset in between. It reads as well as writes, so it is stricter than the
// grid's export of a result already read.
class ExportFloor {
public:
    ExportFloor()
    {
        const QList<ui::GridColumn> columns = detailColumns();
        // Runs the catalog's body of RPT_CPFhmx with the parameters the grid's procedure used,
        // only to capture the statement it would run.
        db::Params params = details->params();
        db::ProcContext context(*connection, params);
        db::Catalog::instance().procedure(QStringLiteral("RPT_CPFhmx"))->body(context);
        if (!context.resultParams().list().isEmpty())
            throw std::runtime_error("the export floor reads the unfiltered details only");
        // The captured SQL is translated for the connection's engine and kept as UTF-8 for the C
        // APIs.
        sql_ = connection->engine().translate(context.resultSql()).toUtf8();
        for (const auto& c : columns) {
            Cell cell;
            cell.name = c.field.toUtf8();
            cell.header = c.title.toUtf8();
            cell.width = c.width;
            // Kind follows the grid column: checkBox gives Boolean, the format yyyy-MM-dd gives
            // Date, any other format gives Number and no format gives Text. For example, fDate is
            // Date, fUnitPrice is Number and fCancelFlag is Boolean.
            if (c.checkBox)
                cell.kind = Kind::Boolean;
            else if (c.displayFormat == QLatin1String("yyyy-MM-dd"))
                cell.kind = Kind::Date;
            else if (!c.displayFormat.isEmpty())
                cell.kind = Kind::Number;
            cell.format = c.displayFormat.toUtf8();
            cells_.push_back(cell);
        }
        // The driver's native handle decides the reader: a sqlite3* handle selects fromSqlite, and
        // any other handle is taken as a PGconn*.
        const QVariant handle = connection->database().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            lite_ = *static_cast<sqlite3* const*>(handle.constData());
        else
            pg_ = *static_cast<PGconn* const*>(handle.constData());
    }

    qint64 run(const QString& path)
    {
        const QByteArray file = QFile::encodeName(path);
        lxw_workbook_options options{};
        // constant_memory makes libxlsxwriter flush each row once a later row is begun, so rows
        // must be written top to bottom, as both readers do.
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(file.constData(), &options);
        sheet_ = workbook_add_worksheet(book_, nullptr);
        lxw_format* header = workbook_add_format(book_);
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        for (size_t c = 0; c < cells_.size(); ++c) {
            Cell& cell = cells_[c];
            cell.cellFormat = cell.sumFormat = nullptr;
            // Excel's date code is the lowercase yyyy-mm-dd; number formats such as 0.00 pass
            // unchanged.
            const QByteArray excel = cell.kind == Kind::Date ? QByteArray("yyyy-mm-dd") : cell.format;
            if (cell.kind == Kind::Number || cell.kind == Kind::Date) {
                cell.cellFormat = formatOf(excel, false);
                cell.sumFormat = formatOf(excel, true);
            }
            // Converts grid widths to column widths: 70 gives (70-5)/7, about 9.3, and 60 gives
            // about 7.9, never below 1.
            worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), qMax(1.0, (cell.width - 5) / 7.0), nullptr);
            worksheet_write_string(sheet_, 0, lxw_col_t(c), cell.header.constData(), header);
            // Sums restart on each run because the same Cell objects serve every iteration.
            cell.sum = 0;
        }
        // The header is row 0, data fills rows 1 to rows, and the totals go in row rows+1; a
        // million rows put the sums in row 1,000,001.
        const qint64 rows = lite_ ? fromSqlite() : fromPostgres();
        for (size_t c = 0; c < cells_.size(); ++c)
            if (cells_[c].name == "fQty" || cells_[c].name == "fMoney")
                worksheet_write_number(sheet_, lxw_row_t(rows + 1), lxw_col_t(c), cells_[c].sum, cells_[c].sumFormat);
        workbook_close(book_);
        // The cached format pointers belonged to the closed workbook and must not carry over into
        // the next run.
        formats_.clear();
        return rows;
    }

private:
    enum class Kind { Text, Number, Date, Boolean };
    struct Cell {
        QByteArray name, header, format;
        int width = 0;
        Kind kind = Kind::Text;
        int index = -1; // in the result
        lxw_format* cellFormat = nullptr;
        lxw_format* sumFormat = nullptr;
        // Running total of a Number column, written to the sums row.
        double sum = 0;
    };

    lxw_format* formatOf(const QByteArray& excel, bool bold)
    {
        // Formats are cached per workbook under their code plus a |b suffix for bold, so 0.00 and
        // 0.00|b are two separate entries.
        lxw_format*& f = formats_[excel + (bold ? "|b" : "")];
        if (!f) {
            f = workbook_add_format(book_);
            format_set_num_format(f, excel.constData());
            if (bold)
                format_set_bold(f);
        }
        return f;
    }

    // "yyyy-mm-dd hh:mm:ss" as both engines hand a date-time out.
    static bool writeDate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const char* t, lxw_format* f)
    {
        auto n = [t](int at, int len) {
            int v = 0;
            for (int i = 0; i < len; ++i)
                v = v * 10 + (t[at + i] - '0');
            return v;
        };
        // Reads the fixed offsets of yyyy-mm-dd hh:mm:ss: for 2023-01-01 08:30:15 the year is at
        // 0–3, month 5–6, day 8–9, hour 11–12, minute 14–15 and second 17–18.
        lxw_datetime dt{n(0, 4), n(5, 2), n(8, 2), n(11, 2), n(14, 2), double(n(17, 2))};
        return worksheet_write_datetime(sheet, row, col, &dt, f) == LXW_NO_ERROR;
    }

    qint64 fromSqlite()
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(lite_, sql_.constData(), int(sql_.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(lite_));
        // Each cell finds its result column by a case-insensitive match against the statement's
        // column names.
        for (Cell& cell : cells_)
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                if (qstricmp(sqlite3_column_name(stmt, i), cell.name.constData()) == 0)
                    cell.index = i;
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // rows is incremented before use, so the first result row lands on sheet row 1, below
            // the header.
            const lxw_row_t row = lxw_row_t(++rows);
            for (size_t c = 0; c < cells_.size(); ++c) {
                Cell& cell = cells_[c];
                // A NULL value leaves the cell blank and adds nothing to the sums.
                if (sqlite3_column_type(stmt, cell.index) == SQLITE_NULL)
                    continue;
                switch (cell.kind) {
                case Kind::Text:
                    worksheet_write_string(sheet_, row, lxw_col_t(c),
                                           reinterpret_cast<const char*>(sqlite3_column_text(stmt, cell.index)), nullptr);
                    break;
                case Kind::Number: {
                    const double v = sqlite3_column_double(stmt, cell.index);
                    cell.sum += v;
                    worksheet_write_number(sheet_, row, lxw_col_t(c), v, cell.cellFormat);
                    break;
                }
                case Kind::Date:
                    writeDate(sheet_, row, lxw_col_t(c), reinterpret_cast<const char*>(sqlite3_column_text(stmt, cell.index)),
                              cell.cellFormat);
                    break;
                case Kind::Boolean:
                    worksheet_write_boolean(sheet_, row, lxw_col_t(c), sqlite3_column_int(stmt, cell.index) != 0, nullptr);
                    break;
                }
            }
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    qint64 fromPostgres()
    {
        // PQexec reads the whole result into client memory before any cell is written, unlike the
        // SQLite path, which steps row by row.
        PGresult* result = PQexec(pg_, sql_.constData());
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            const std::string error = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error(error);
        }
        for (Cell& cell : cells_)
            cell.index = PQfnumber(result, cell.name.toLower().constData());
        const int rows = PQntuples(result);
        for (int r = 0; r < rows; ++r) {
            const lxw_row_t row = lxw_row_t(r + 1);
            for (size_t c = 0; c < cells_.size(); ++c) {
                Cell& cell = cells_[c];
                if (PQgetisnull(result, r, cell.index))
                    continue;
                const char* text = PQgetvalue(result, r, cell.index);
                switch (cell.kind) {
                case Kind::Text:
                    worksheet_write_string(sheet_, row, lxw_col_t(c), text, nullptr);
                    break;
                case Kind::Number: {
                    const double v = std::strtod(text, nullptr);
                    cell.sum += v;
                    worksheet_write_number(sheet_, row, lxw_col_t(c), v, cell.cellFormat);
                    break;
                }
                case Kind::Date:
                    writeDate(sheet_, row, lxw_col_t(c), text, cell.cellFormat);
                    break;
                case Kind::Boolean:
                    // PostgreSQL's text form of a boolean is t or f, so only the first character
                    // is checked.
                    worksheet_write_boolean(sheet_, row, lxw_col_t(c), text[0] == 't', nullptr);
                    break;
                }
            }
        }
        PQclear(result);
        return rows;
    }

    QByteArray sql_;
    std::vector<Cell> cells_;
    QHash<QByteArray, lxw_format*> formats_;
    sqlite3* lite_ = nullptr;
    PGconn* pg_ = nullptr;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
};

void BM_Export_Floor(benchmark::State& state)
{
    openDetails();
    // Constructed before PeakMemory, so capturing the statement falls outside the memory figure.
    ExportFloor floor;
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.run(outPath("goods-bench-floor.xlsx"));
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Grid_SortByCustomer(benchmark::State& state)
{
    openDetails();
    auto grid = newGrid();
    PeakMemory peak(state);
    for (auto _ : state) {
        // Sorts by column 1, the customer, then calls sort(-1); the items count both calls as
        // passes over every row.
        grid->model()->sort(1, Qt::AscendingOrder);
        grid->model()->sort(-1);
    }
    state.SetItemsProcessed(state.iterations() * 2 * details->recordCount());
}

void BM_Grid_GroupByCustomerAndProduct(benchmark::State& state)
{
    openDetails();
    auto grid = newGrid();
    PeakMemory peak(state);
    for (auto _ : state) {
        // Groups by the customer column, then by column 6, the product name, then clears the
        // grouping; the items count three passes.
        grid->model()->groupBy(1);
        grid->model()->groupBy(6);
        grid->model()->clearGrouping();
    }
    state.SetItemsProcessed(state.iterations() * 3 * details->recordCount());
}

// The delivery-note window (client/bills/CustomerOut.cpp) as the 送货单 command opens it over all
// 200,000 notes: every statement it runs with its look-ups, its controls built, shown, until Qt
// has painted it offscreen (the lines grid's paint, which comes after the header's). goods-bench's
// NoteWindowOpen/Floor runs the same statements through the engines' C APIs. The window paints the
// newest notes while the older ones are still coming; the counter all_s is the time until the
// last of them is in, first_page_ms the first page of notes alone through the layer (neither part
// of the measured time).
void BM_NoteWindow_OpenToFirstPaint(benchmark::State& state)
{
    PeakMemory peak(state);
    double all = 0;
    double firstPage = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // A fresh window each iteration, placed in its host slot before showForm runs.
        auto* note = new TfrmCustomerOut;
        windowHost().windowSlot(QStringLiteral("frmCustomerOut")) = note;
        // Watches the lines grid's viewport, whose paint comes after the header's.
        PaintSeen painted(note->wwDGDetail->viewport());
        note->showForm();
        // WaitForMoreEvents blocks until events arrive instead of spinning while the window loads.
        while (!painted.seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The timed part ends at first paint; finishing the load and the first-page query run with
        // timing paused.
        state.PauseTiming();
        while (!note->QMaster->isComplete())
            QCoreApplication::processEvents();
        // all_s spans from creation to the last note read, because the clock kept running while
        // timing was paused.
        all += clock.nsecsElapsed() / 1e9;
        delete note;
        clock.restart();
        {
            // A first page of 100 rows over vCustomerOut, keyed by fID and run through the
            // connection layer.
            auto page = connection->select(db::KeyPages::firstPageSql(QStringLiteral("Select * from vCustomerOut "), QStringLiteral("fID")),
                                           db::Params{{"keypage_rows", 100}});
            // Reads one value per row, cycling through columns 0 to 7, so every row is fetched
            // without converting every column.
            for (int column = 0; page->next(); column = (column + 1) % 8)
                benchmark::DoNotOptimize(page->value(column));
        }
        firstPage += clock.nsecsElapsed() / 1e6;
        state.ResumeTiming();
    }
    // Both counters are averages over the iterations, of which main registers three.
    state.counters["all_s"] = all / double(state.iterations());
    state.counters["first_page_ms"] = firstPage / double(state.iterations());
}

// Opening the window's grid on the result: the procedure read, the grid built and its first rows
// painted.
void BM_Details_OpenToFirstPaint(benchmark::State& state)
{
    openDetails();
    PeakMemory peak(state);
    for (auto _ : state) {
        // Closing first makes each iteration read the procedure again, after the new grid has
        // attached to the closed source.
        details->close();
        auto grid = newGrid();
        grid->resize(1200, 700);
        details->open();
        grid->show();
        // grab paints the viewport into a pixmap, which forces the first rows to be painted even
        // offscreen.
        benchmark::DoNotOptimize(grid->view()->viewport()->grab());
    }
    state.counters["rows"] = details->recordCount();
}

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWindowsBench(argc, argv);
    if (!app)
        return 1;
    try {
        // opened owns the connection until the end of the try block; connection only borrows it.
        auto opened = bench::openBenchDatabase();
        connection = opened.get();
        benchmark::AddCustomContext("engine", connection->engine().name().toStdString());
        // Each benchmark runs a single iteration, except the note window, which runs three.
        benchmark::RegisterBenchmark("Export/Grid", BM_Export_Grid)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("Export/Floor", BM_Export_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("Grid/SortByCustomer", BM_Grid_SortByCustomer)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("Grid/GroupByCustomerAndProduct", BM_Grid_GroupByCustomerAndProduct)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("Details/OpenToFirstPaint", BM_Details_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
        // The note window on a session of its own, as the program's transaction connection.
        dmClient = new TdmClient;
        installAppHost();
        // dmClient's connection opens its own session from the same data link, apart from
        // connection.
        dmClient->adocnClothing->open(connection->dataLink());
        benchmark::RegisterBenchmark("NoteWindow/OpenToFirstPaint", BM_NoteWindow_OpenToFirstPaint)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Teardown follows a set order: windows close first, then the data source is freed before
        // the procedure it points to, and connection is cleared before opened destroys it.
        closeAllWindows();
        details = nullptr;
        source = nullptr;
        detailsSource.reset();
        detailsProc.reset();
        connection = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "goods-bench-lists: %s\n", e.what());
        return 1;
    }
    return 0;
}
