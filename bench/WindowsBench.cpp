// The real windows on the bench database, driven offscreen as the tests drive them: 送货明细's 查询
// to its first painted rows for a week, a month, a year and everything (/Window), beside the
// engine's own C API reading the first 200 rows of the same statement on the same session (/Floor).
// The counter all_s is the window's time until its last row is read, its sums shown; /AtOnce is the
// window reading every row before it shows any (a year, everything), as it did before.

#include "BenchDatabase.h"
#include "BenchStartup.h"

#include "Catalog.h"
#include "Connection.h"
#include "DataSet.h"
#include "ListGrid.h"
#include "SqlText.h"
#include "StoredProc.h"
#include "app/AppHost.h"
#include "app/DataModules.h"
#include "app/Enter.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "Database.h"
#include "reports/DeliveryReport.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdio>
#include <stdexcept>

namespace {

// Rows the Floor reads: the C API's cost to reach the first rows the window paints.
constexpr int floorRows = 200;

// Both ends are inclusive; they go into the window's two date edits.
struct Period {
    QDate from;
    QDate to;
};

// A week, a month and a year of the second year, and every note.
const Period week{QDate(2024, 6, 3), QDate(2024, 6, 9)};
const Period month{QDate(2024, 6, 1), QDate(2024, 6, 30)};
const Period year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
// A range wide enough to hold every note in the bench database.
const Period everything{QDate(2000, 1, 1), QDate(2099, 12, 31)};

// Deferred deletes are delivered first and the remaining posted events after, so anything closed
// or deleted by the previous step is gone before the next one starts.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The window is opened through the main form's menu handler only when its slot is empty. Later
// benchmarks reuse the same window, and a slot holding anything other than a TDeliveryReport
// throws.
TDeliveryReport* openDetails()
{
    if (!frmmain->windowSlot("fhmxform"))
        frmmain->N26Click();
    auto* w = qobject_cast<TDeliveryReport*>(frmmain->windowSlot("fhmxform").data());
    if (!w)
        throw std::runtime_error("送货明细 did not open");
    w->show();
    settle();
    return w;
}

// Slices are read by the event loop, so it keeps being spun until the dataset is closed or holds
// every row.
void waitForAllRows(TDeliveryReport* w)
{
    while (w->qrkmx->isActive() && !w->qrkmx->isComplete())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// atOnce: the window reading every row before it shows any, as it did before reading in slices.
void BM_Details_Window(benchmark::State& state, Period period, bool atOnce = false)
{
    TDeliveryReport* w = openDetails();
    // The slice size is saved before it can be changed, so it can be restored at the end; the
    // window is shared with the benchmarks that follow.
    const int firstRows = w->qrkmx->firstSliceRows();
    if (atOnce)
        w->qrkmx->setReadInSlices(0);
    w->dt1->setDate(period.from);
    w->dt2->setDate(period.to);
    double all = 0;
    for (auto _ : state) {
        // Each iteration starts from a closed dataset, with its teardown settled outside the
        // clock.
        w->qrkmx->close();
        settle();
        QElapsedTimer clock;
        clock.start();
        w->ToolButton6->click();
        // Grabbing the viewport forces a paint, so the manual time recorded next runs from the
        // click to the first painted rows.
        benchmark::DoNotOptimize(w->dxDBGrid1->view()->viewport()->grab());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The clock keeps running through the rest of the reading; all_s keeps the last
        // iteration's total.
        waitForAllRows(w);
        all = double(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["rows"] = w->qrkmx->recordCount();
    state.counters["all_s"] = all;
    w->qrkmx->close();
    // Restores the saved slice size so later benchmarks on this window read in slices again.
    w->qrkmx->setReadInSlices(firstRows);
}

// The first rows of the window's own statement through the engine's C API, on its session.
void BM_Details_Floor(benchmark::State& state, Period period)
{
    TDeliveryReport* w = openDetails();
    w->dt1->setDate(period.from);
    w->dt2->setDate(period.to);
    // One click leaves the dataset's parameters holding this period; the dataset is then closed so
    // that only the C API reads.
    w->ToolButton6->click();
    w->qrkmx->close();
    db::Connection& c = *w->qrkmx->connection();
    db::Params params = w->qrkmx->params();
    db::ProcContext context(c, params);
    // Runs the procedure's body on those parameters to get the SELECT it hands out. That SELECT is
    // translated to the engine's dialect and its named parameters turned into positional ones.
    db::Catalog::instance().procedure(QStringLiteral("RPT_CPFhmx"))->body(context);
    const db::sql::Positional positional = db::sql::toPositional(c.engine().translate(context.resultSql()));
    QList<QByteArray> values;
    QVariantList bound;
    for (const QString& name : positional.names) {
        const db::Param& p = context.resultParams().byName(name);
        const QVariant v = c.engine().toDb(p.value, p.type);
        bound << v;
        // Each value is kept twice: typed in bound for SQLite, and as UTF-8 text for libpq, where
        // a null value stays a null QByteArray.
        values << (v.isNull() ? QByteArray() : v.toString().toUtf8());
    }
    const QVariant handle = c.database().driver()->handle();
    qint64 rows = 0;
    // The Qt driver's handle type picks the C API; any handle other than sqlite3* is taken as a
    // PGconn*.
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3* lite = *static_cast<sqlite3* const*>(handle.constData());
        const QByteArray sql = positional.text.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(lite, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(lite));
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            // Resetting first puts the statement back at its start, which binding needs.
            sqlite3_reset(stmt);
            for (int i = 0; i < values.size(); ++i) {
                const QVariant& v = bound[i];
                if (v.isNull())
                    sqlite3_bind_null(stmt, i + 1);
                else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                    sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                else if (v.typeId() == QMetaType::Double)
                    sqlite3_bind_double(stmt, i + 1, v.toDouble());
                else
                    sqlite3_bind_text(stmt, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
            }
            const int columns = sqlite3_column_count(stmt);
            // Stops at floorRows rows, or earlier if the statement runs out of rows.
            for (rows = 0; rows < floorRows && sqlite3_step(stmt) == SQLITE_ROW; ++rows)
                for (int i = 0; i < columns; ++i) {
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, i));
                }
            state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
            // The reset after the clock has stopped ends the read before the next iteration.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    } else {
        PGconn* pg = *static_cast<PGconn* const*>(handle.constData());
        QString numbered;
        int n = 0;
        // Each ? becomes $1, $2 and so on in order, so "a = ? and b = ?" becomes "a = $1 and b =
        // $2".
        for (const QChar ch : positional.text)
            numbered += ch == u'?' ? QStringLiteral("$%1").arg(++n) : QString(ch);
        const QByteArray sql = numbered.toUtf8();
        std::vector<const char*> pointers;
        for (const QByteArray& v : values)
            pointers.push_back(v.isNull() ? nullptr : v.constData());
        // As the window reads it: through a cursor in a read-only transaction, planned for its
        // first rows.
        const QByteArray declare = "DECLARE goods_floor NO SCROLL CURSOR FOR " + sql;
        const QByteArray fetch = "FETCH " + QByteArray::number(floorRows) + " FROM goods_floor";
        // Runs a statement that returns no rows and throws with the connection's error message
        // unless it reports success.
        auto command = [pg](const char* text) {
            PGresult* r = PQexec(pg, text);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                throw std::runtime_error(PQerrorMessage(pg));
        };
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            // The cursor exists only inside this transaction; the COMMIT at the end closes it, so
            // the same cursor name can be declared again on the next iteration.
            command("BEGIN READ ONLY");
            // Parameters go as text with no type OIDs, so the server infers their types; null
            // pointers send SQL NULL.
            PGresult* declared = PQexecParams(pg, declare.constData(), int(pointers.size()), nullptr, pointers.data(),
                                              nullptr, nullptr, 0);
            if (PQresultStatus(declared) != PGRES_COMMAND_OK)
                throw std::runtime_error(PQerrorMessage(pg));
            PQclear(declared);
            PGresult* r = PQexec(pg, fetch.constData());
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                throw std::runtime_error(PQerrorMessage(pg));
            rows = PQntuples(r);
            for (int row = 0; row < rows; ++row)
                for (int i = 0; i < PQnfields(r); ++i) {
                    benchmark::DoNotOptimize(PQgetvalue(r, row, i));
                    benchmark::DoNotOptimize(PQgetlength(r, row, i));
                }
            // The time is recorded before COMMIT, so closing the transaction is not counted.
            state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
            PQclear(r);
            command("COMMIT");
        }
    }
    // The rows read by the last iteration.
    state.counters["rows"] = double(rows);
}

// The data-link file is written with CRLF line ends. A failure to open the file, or a short write,
// throws.
void writeDataLink(const QString& path, const QString& properties)
{
    QFile file(path);
    const QByteArray text = (QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n")
                             + properties + QStringLiteral("\r\n"))
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// An empty variable counts as unset and gives the fallback.
QString envOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWindowsBench(argc, argv);
    if (!app)
        return 1;
    try {
        // Generated when missing, as for the other bench programs.
        const bool postgres = bench::onPostgres();
        {
            auto opened = bench::openBenchDatabase();
            benchmark::AddCustomContext("engine", opened->engine().name().toStdString());
        }
        QTemporaryDir folder;
        // The PostgreSQL link takes host, port and user from the environment, with defaults; the
        // SQLite link points at goods-bench.db in GOODS_BENCH_DIR, or /tmp when that is unset.
        const QString properties =
            postgres ? QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=goods_bench;User ID=%3")
                           .arg(envOr("GOODS_TEST_PG_HOST", QStringLiteral("/var/run/postgresql")),
                                envOr("GOODS_TEST_PG_PORT", QStringLiteral("5432")),
                                envOr("GOODS_TEST_PG_USER", QStringLiteral("postgres")))
                     : QStringLiteral("Provider=SQLite;Data Source=")
                           + QDir(envOr("GOODS_BENCH_DIR", QStringLiteral("/tmp"))).absoluteFilePath(QStringLiteral("goods-bench.db"));
        writeDataLink(folder.filePath(QStringLiteral("condb.udl")), properties);
        setProgramFolder(folder.path());
        // A message box would wait for an answer nobody gives: said on stderr instead.
        ui::ScriptedMessages messages;
        messages.onShown = [](const ui::ShownMessage& m) { std::fprintf(stderr, "message: %s\n", qPrintable(m.text)); };
        // Every modal dialog returns 0 at once instead of waiting for input.
        setModalRunner([](QWidget&) { return 0; });
        // The application's globals are created in this order, the main form before the entry
        // form, before the window is shown.
        DM = new TDM;
        installAppHost();
        dmClient = new TdmClient;
        frmmain = new Tfrmmain;
        Enter_F = new TEnter_F;
        frmmain->resize(1280, 900);
        frmmain->show();
        // The first activation connects, as at start-up.
        QEvent activation(QEvent::WindowActivate);
        // A synthetic WindowActivate is sent, followed by reconnectBoth, and the resulting events
        // are settled before any benchmark runs.
        QCoreApplication::sendEvent(frmmain, &activation);
        reconnectBoth();
        settle();

        const struct {
            const char* name;
            Period period;
        } periods[] = {{"Week", week}, {"Month", month}, {"Year", year}, {"All", everything}};
        for (const auto& p : periods) {
            const Period period = p.period;
            // The lambda captures the period by value, because p does not outlive the loop.
            benchmark::RegisterBenchmark((std::string("Details") + p.name + "/Window").c_str(),
                                         [period](benchmark::State& s) { BM_Details_Window(s, period); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
            // The week and the month both start in the same month, so /AtOnce is registered only
            // for the year and everything, with a single iteration.
            if (p.period.from.year() != 2024 || p.period.from.month() != 6)
                benchmark::RegisterBenchmark((std::string("Details") + p.name + "/AtOnce").c_str(),
                                             [period](benchmark::State& s) { BM_Details_Window(s, period, true); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
            benchmark::RegisterBenchmark((std::string("Details") + p.name + "/Floor").c_str(),
                                         [period](benchmark::State& s) { BM_Details_Floor(s, period); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        // Clears the modal runner and closes every window, then settles so deferred deletes run
        // before the program exits.
        setModalRunner({});
        closeAllWindows();
        settle();
    } catch (const std::exception& e) {
        // Any exception from setup or from a benchmark ends the program with 1.
        std::fprintf(stderr, "goods-bench-windows: %s\n", e.what());
        return 1;
    }
    return 0;
}
