// The report engine against the floor of drawing the same texts straight onto a QPdfWriter:
// /Engine prepares the template's pages and paints them into a PDF file, /Direct reads the same
// rows and draws their texts at fixed places. Their ratio is the engine's overhead. The
// statement also reports the memory of its prepared pages.

#include "Connection.h"
#include "DataSet.h"
#include "Field.h"
#include "ReportEngine.h"
#include "StoredProc.h"
#include "database/Database.h"
#include "Memory.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using bench::memoryMB;

constexpr int kStatementNotes = 2000;
constexpr int kLinesPerNote = 5; // 10,000 rows

QTemporaryDir* folder = nullptr;
db::Connection* connection = nullptr;
int noteId = 0;

QString templatePath(const char* name)
{
    return QStringLiteral(GOODS_REPORT_SOURCE_DIR "/") + QLatin1String(name);
}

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
    for (int p = 1; p <= kLinesPerNote; ++p)
        connection->execute(QStringLiteral("insert into tProduct (fCode, fName, fSpec, fColor, fUnitsName) "
                                           "values (:c, :n, 'XL', '藏青', '件')"),
                            {{"c", QStringLiteral("P%1").arg(p)}, {"n", QStringLiteral("纯棉衬衫%1号").arg(p)}});
    const QDate day(2024, 6, 1);
    for (int n = 1; n <= kStatementNotes; ++n) {
        connection->execute(QStringLiteral("insert into tSellOut (fNO, fCustomerID, fDate, fOutDepot, fOutType, fMaker, "
                                           "fSubmitFlag, fHandWorkNO, fseller) values (:no, 1, :d, 1, '1', '张三', "
                                           "TRUE, :h, '李四')"),
                            {{"no", QStringLiteral("SH20240601%1").arg(n, 4, 10, QLatin1Char('0'))},
                             {"d", QDateTime(day.addDays(n % 28), QTime(0, 0))},
                             {"h", QStringLiteral("DD%1").arg(n)}});
        const int id = connection->scalar(QStringLiteral("select max(fID) from tSellOut")).toInt();
        for (int l = 1; l <= kLinesPerNote; ++l)
            connection->execute(QStringLiteral("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) "
                                               "values (:id, :p, :q, 12.5, :m)"),
                                {{"id", id}, {"p", l}, {"q", l + n % 7}, {"m", (l + n % 7) * 12.5}});
        noteId = id;
    }
    // The last note's printout: its five lines and one filler.
    for (int x = 1; x <= 6; ++x)
        connection->execute(QStringLiteral("insert into print_temp (fid, fname, fspec, fcolor, fdw, fxh, fqty, fprice, fje, ftag) "
                                           "values (:id, :n, 'XL', '藏青', '件', :x, :q, 12.5, :j, 'XSFH')"),
                            {{"id", noteId}, {"n", x < 6 ? QStringLiteral("纯棉衬衫%1号").arg(x) : QString()}, {"x", x},
                             {"q", x < 6 ? x : 0}, {"j", x < 6 ? x * 12.5 : 0}});
    scope.commit();
}

// The delivery note's three datasets as the note window hands them over.
struct NoteSets {
    db::DataSet detail{connection};
    db::DataSet master{connection};
    db::DataSet company{connection};
    NoteSets()
    {
        detail.setSql(QStringLiteral("select * from print_temp where RTRIM(ftag) = 'XSFH' AND fid = :fid order by fxh"));
        detail.param(QStringLiteral("fid")).value = noteId;
        master.setSql(QStringLiteral(
            "select v.*, c.fCode as sCustomerCode, c.fName as sCustomerName, c.fAddress as Sadd, c.fTel as stel, "
            "s.fName as sOutDepotName, '' as sSONO from vCustomerOut v left join tcustomer c on c.fID = v.fCustomerID "
            "left join tStorage s on s.fID = v.fOutDepot where v.fID = :fid"));
        master.param(QStringLiteral("fid")).value = noteId;
        company.setSql(QStringLiteral("Select * from tCompanyInfo"));
        for (db::DataSet* set : {&detail, &master, &company})
            set->open();
    }
};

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

QString pdfPath()
{
    return folder->filePath(QStringLiteral("out.pdf"));
}

// The floor: each row's texts drawn at fixed places, a new page when the page is full.
void drawDirect(db::DataSet& rows, const QStringList& fields, const QList<QPair<db::DataSet*, QString>>& heads,
                double rowMm, double pageW, double pageH, int rowsPerPage)
{
    QPdfWriter writer(pdfPath());
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QSizeF(pageW, pageH), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const double px = 300 / 25.4;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(9);
    painter.setFont(font);
    QList<int> index;
    for (const QString& f : fields)
        index << rows.field(f).index();
    const double colW = (pageW - 20) / fields.size();
    for (int row = 0, onPage = 0; row < rows.recordCount(); ++row, ++onPage) {
        if (onPage == rowsPerPage) {
            writer.newPage();
            onPage = 0;
        }
        if (onPage == 0)
            for (int h = 0; h < heads.size(); ++h)
                painter.drawText(QRectF(10 * px, (10 + h * 6) * px, (pageW - 20) * px, 6 * px), Qt::AlignCenter,
                                 heads[h].first->field(heads[h].second).asString());
        const double y = (10 + heads.size() * 6 + onPage * rowMm) * px;
        for (int c = 0; c < index.size(); ++c) {
            const db::Field& f = rows.field(index[c]);
            painter.drawText(QRectF((10 + c * colW) * px, y, colW * px, rowMm * px), Qt::AlignLeft | Qt::AlignVCenter,
                             f.textOf(rows.valueAt(row, index[c])));
        }
    }
}

void BM_DeliveryNote_Engine(benchmark::State& state)
{
    NoteSets sets;
    report::Report r;
    r.addDataset(QStringLiteral("Rpt_Detail"), &sets.detail);
    r.addDataset(QStringLiteral("rpt_master"), &sets.master);
    r.addDataset(QStringLiteral("rmdb_COMPANY"), &sets.company);
    if (!r.loadFromFile(templatePath("shd.rmf")))
        state.SkipWithError("shd.rmf");
    for (auto _ : state)
        r.prepare().writePdf(pdfPath());
}
BENCHMARK(BM_DeliveryNote_Engine)->Unit(benchmark::kMillisecond);

void BM_DeliveryNote_Direct(benchmark::State& state)
{
    NoteSets sets;
    const QList<QPair<db::DataSet*, QString>> heads = {
        {&sets.company, QStringLiteral("fCompanyName")}, {&sets.company, QStringLiteral("fAddress")},
        {&sets.master, QStringLiteral("fNO")},           {&sets.master, QStringLiteral("sCustomerName")},
        {&sets.master, QStringLiteral("Sadd")},          {&sets.master, QStringLiteral("fDate")}};
    for (auto _ : state)
        drawDirect(sets.detail,
                   {"fxh", "fname", "fspec", "fcolor", "fdw", "fqty", "fprice", "fje"}, heads, 6.5, 241, 140, 6);
}
BENCHMARK(BM_DeliveryNote_Direct)->Unit(benchmark::kMillisecond);

void BM_Statement10000_Engine(benchmark::State& state)
{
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
    state.counters["rows"] = rows->recordCount();
    state.counters["pages"] = r.preparedPages().count();
}
BENCHMARK(BM_Statement10000_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Statement10000_Direct(benchmark::State& state)
{
    auto rows = statement();
    db::DataSet company(connection);
    company.setSql(QStringLiteral("Select * from tCompanyInfo"));
    company.open();
    for (auto _ : state)
        drawDirect(*rows,
                   {"fNO", "fDate", "fHandWorkNO", "fname", "fspec", "fcolor", "funitsname", "fqty", "funitprice", "fmoney"},
                   {{&company, QStringLiteral("fCompanyName")}}, 6, 210, 297, 42);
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
        malloc_trim(0);
        const double before = memoryMB("VmRSS:");
        report::Report r;
        r.addDataset(QStringLiteral("rmdb_detail"), rows.get());
        r.addDataset(QStringLiteral("rmdb_COMPANY"), &company);
        r.loadFromFile(templatePath("dzd.rmf"));
        pages = r.prepare().count();
        grown = memoryMB("VmRSS:") - before;
        state.PauseTiming();
        state.counters["saved_KB"] = r.preparedPages().save().size() / 1024.0;
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["pages_MB"] = grown;
    state.counters["peak_MB"] = memoryMB("VmHWM:");
}
BENCHMARK(BM_Statement10000_Prepare)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    database::registerCatalog();
    QTemporaryDir dir;
    folder = &dir;
    db::Connection c;
    connection = &c;
    seed();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    c.close();
    return 0;
}
