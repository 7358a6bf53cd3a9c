// The list grid on the full delivery-details result (every line of the bench database, a million
// rows): exporting it to a workbook through the grid beside libxlsxwriter writing the same cells
// itself (/Grid against /Direct: their ratio is the grid's overhead), sorting and grouping it, and
// opening it to its first painted rows.

#include "BenchDatabase.h"
#include "Memory.h"

#include "DataSet.h"
#include "DataSource.h"
#include "ListGrid.h"
#include "StoredProc.h"
#include "database/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

using bench::memoryMB;
using bench::resetPeakMemory;

db::Connection* connection = nullptr;
db::StoredProc* details = nullptr;
db::DataSource* source = nullptr;

// Peak memory of one benchmark above what was in use when it began (the result itself is in use
// throughout).
class PeakMemory {
public:
    explicit PeakMemory(benchmark::State& state) : state_(state)
    {
        resetPeakMemory();
        base_ = memoryMB("VmRSS:");
    }
    ~PeakMemory() { state_.counters["peak_extra_MB"] = memoryMB("VmHWM:") - base_; }

private:
    benchmark::State& state_;
    double base_ = 0;
};

// The delivery details window's columns.
QList<ui::GridColumn> detailColumns()
{
    auto t = [](const char* f, const char* title) { return ui::GridColumn{QString::fromUtf8(f), QString::fromUtf8(title), 70}; };
    auto n = [](const char* f, const char* title, const char* format) {
        return ui::GridColumn{QString::fromUtf8(f), QString::fromUtf8(title), 60, QString::fromUtf8(format)};
    };
    ui::GridColumn cancel = t("fCancelFlag", "作废");
    cancel.checkBox = true;
    ui::GridColumn submit = t("fSubmitFlag", "签回");
    submit.checkBox = true;
    return {t("fNO", "送货单号"), t("fkhname", "客户"), t("fHandWorkNO", "订单号"),
            ui::GridColumn{QStringLiteral("fDate"), QStringLiteral("日期"), 66, QStringLiteral("yyyy-MM-dd")},
            t("fseller", "业务员"), t("fShch", "送货车号"), t("fname", "名称"), t("fspec", "规格"), t("fcolor", "颜色"),
            t("funitsname", "单位"), n("fqty", "数量", "0.00"), n("funitprice", "单价", "0.0000"), n("fmoney", "金额", "0.00"),
            t("fRemarks", "备注"), t("fMaker", "制单人"), cancel, t("fSubmitUser", "签回人"),
            ui::GridColumn{QStringLiteral("fSubmitDate"), QStringLiteral("签回日期"), 65, QStringLiteral("yyyy-MM-dd")},
            submit, t("fcode", "产品编码")};
}

std::unique_ptr<ui::ListGrid> newGrid()
{
    auto grid = std::make_unique<ui::ListGrid>();
    grid->setColumns(detailColumns());
    grid->setSummed(QStringLiteral("fqty"));
    grid->setSummed(QStringLiteral("fmoney"));
    grid->setDataSource(source);
    return grid;
}

QString outPath(const char* name)
{
    return QDir::temp().filePath(QString::fromLatin1(name));
}

void BM_Export_Grid(benchmark::State& state)
{
    auto grid = newGrid();
    PeakMemory peak(state);
    for (auto _ : state)
        grid->exportXlsx(outPath("goods-bench-grid.xlsx"));
    state.counters["rows"] = details->recordCount();
    state.SetItemsProcessed(state.iterations() * details->recordCount());
}

// The same cells straight into libxlsxwriter: values read from the dataset, one format per column.
void BM_Export_Direct(benchmark::State& state)
{
    const QList<ui::GridColumn> columns = detailColumns();
    QList<int> fields;
    for (const auto& c : columns)
        fields << details->field(c.field).index();
    PeakMemory peak(state);
    for (auto _ : state) {
        const QByteArray path = QFile::encodeName(outPath("goods-bench-direct.xlsx"));
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* f2 = workbook_add_format(book);
        format_set_num_format(f2, "0.00");
        lxw_format* f4 = workbook_add_format(book);
        format_set_num_format(f4, "0.0000");
        lxw_format* fd = workbook_add_format(book);
        format_set_num_format(fd, "yyyy-mm-dd");
        for (int c = 0; c < columns.size(); ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), nullptr);
        const int rows = details->recordCount();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant v = details->valueAt(r, fields[c]);
                if (v.isNull())
                    continue;
                const lxw_row_t row = lxw_row_t(r + 1);
                switch (v.typeId()) {
                case QMetaType::Double:
                case QMetaType::Int:
                case QMetaType::LongLong:
                    worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), columns[c].displayFormat.size() > 4 ? f4 : f2);
                    break;
                case QMetaType::QDateTime: {
                    const QDateTime d = v.toDateTime();
                    lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                                    double(d.time().second())};
                    worksheet_write_datetime(sheet, row, lxw_col_t(c), &dt, fd);
                    break;
                }
                case QMetaType::Bool:
                    worksheet_write_boolean(sheet, row, lxw_col_t(c), v.toBool(), nullptr);
                    break;
                default:
                    worksheet_write_string(sheet, row, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
                }
            }
        }
        workbook_close(book);
    }
    state.counters["rows"] = details->recordCount();
    state.SetItemsProcessed(state.iterations() * details->recordCount());
}

void BM_Grid_SortByCustomer(benchmark::State& state)
{
    auto grid = newGrid();
    PeakMemory peak(state);
    for (auto _ : state) {
        grid->model()->sort(1, Qt::AscendingOrder);
        grid->model()->sort(-1);
    }
    state.SetItemsProcessed(state.iterations() * 2 * details->recordCount());
}

void BM_Grid_GroupByCustomerAndProduct(benchmark::State& state)
{
    auto grid = newGrid();
    PeakMemory peak(state);
    for (auto _ : state) {
        grid->model()->groupBy(1);
        grid->model()->groupBy(6);
        grid->model()->clearGrouping();
    }
    state.SetItemsProcessed(state.iterations() * 3 * details->recordCount());
}

// Opening the window's grid on the result: the procedure read, the grid built and its first rows
// painted.
void BM_Details_OpenToFirstPaint(benchmark::State& state)
{
    PeakMemory peak(state);
    for (auto _ : state) {
        details->close();
        auto grid = newGrid();
        grid->resize(1200, 700);
        details->open();
        grid->show();
        benchmark::DoNotOptimize(grid->view()->viewport()->grab());
    }
    state.counters["rows"] = details->recordCount();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    database::registerCatalog();
    try {
        auto opened = bench::openBenchDatabase();
        connection = opened.get();
        benchmark::AddCustomContext("engine", connection->engine().name().toStdString());
        db::StoredProc proc(connection);
        proc.setProcedureName(QStringLiteral("RPT_CPFhmx"));
        for (const char* p : {"@ddh", "@fKH", "@fshch", "@fcpcode", "@fcpname", "@fspec", "@fywy", "@startday", "@Endday"})
            proc.param(QLatin1String(p)).value = QString();
        proc.param(QStringLiteral("@tag1")).value = QStringLiteral("1");
        proc.open();
        db::DataSource ds(&proc);
        details = &proc;
        source = &ds;
        benchmark::RegisterBenchmark("Export/Grid", BM_Export_Grid)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("Export/Direct", BM_Export_Direct)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("Grid/SortByCustomer", BM_Grid_SortByCustomer)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("Grid/GroupByCustomerAndProduct", BM_Grid_GroupByCustomerAndProduct)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("Details/OpenToFirstPaint", BM_Details_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        details = nullptr;
        source = nullptr;
        connection = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "goods-bench-lists: %s\n", e.what());
        return 1;
    }
    return 0;
}
