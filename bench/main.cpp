// Each measurement comes twice: /Layer through platform/db as the windows use it, and /Raw as the
// engine alone runs the same SQL through QSqlQuery, reading every value of every row. Their ratio
// is the layer's overhead.

#include "BenchDatabase.h"

#include "Catalog.h"
#include "DataSet.h"
#include "SqlText.h"
#include "StoredProc.h"
#include "database/Database.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

db::Connection* connection = nullptr;

// One month in the second year, and no bounds at all.
const QDate monthStart{2024, 6, 1};
const QDate monthEnd{2024, 6, 30};

// The report criteria as the report windows pass them: text, dates as short dates, "1" = all notes.
db::Params reportCriteria(const QDate& start, const QDate& end)
{
    auto day = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy/M/d")) : QString(); };
    return {{"@ddh", QString()},    {"@tag1", QStringLiteral("1")}, {"@fKH", QString()},    {"@fshch", QString()},
            {"@fcpcode", QString()}, {"@fcpname", QString()},        {"@fspec", QString()},  {"@fywy", QString()},
            {"@startday", day(start)}, {"@Endday", day(end)}};
}

// A statement ready for QSqlQuery: translated, positional, values converted as the layer binds them.
struct RawStatement {
    QString sql;
    QVariantList values;
};

RawStatement rawStatement(const QString& sql, const db::Params& params)
{
    const db::Engine& engine = connection->engine();
    const db::sql::Positional positional = db::sql::toPositional(engine.translate(sql));
    RawStatement raw{positional.text, {}};
    for (const QString& name : positional.names) {
        const db::Param& p = params.byName(name);
        raw.values << engine.toDb(p.value, p.type);
    }
    return raw;
}

// The SELECT a report procedure hands to its caller, from the procedure's own body.
RawStatement procedureStatement(const QString& name, const db::Params& inputs)
{
    const db::ProcedureDef* def = db::Catalog::instance().procedure(name);
    if (!def)
        throw std::runtime_error("no procedure " + name.toStdString());
    db::Params params = inputs;
    db::ProcContext context(*connection, params);
    def->body(context);
    return rawStatement(context.resultSql(), context.resultParams());
}

QSqlQuery prepareRaw(const RawStatement& statement)
{
    QSqlQuery query(connection->database());
    connection->engine().setupQuery(query);
    if (!query.prepare(statement.sql))
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

qint64 execRaw(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    const int columns = query.record().count();
    qint64 rows = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(query.value(i));
        ++rows;
    }
    return rows;
}

void reportLayer(benchmark::State& state, const QString& procedure, const db::Params& criteria)
{
    db::StoredProc proc(connection);
    proc.setProcedureName(procedure);
    for (const db::Param& p : criteria.list())
        proc.param(p.name).value = p.value;
    qint64 rows = 0;
    for (auto _ : state) {
        proc.open();
        rows = proc.recordCount();
        proc.close();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void reportRaw(benchmark::State& state, const QString& procedure, const db::Params& criteria)
{
    const RawStatement statement = procedureStatement(procedure, criteria);
    QSqlQuery query = prepareRaw(statement);
    qint64 rows = 0;
    for (auto _ : state)
        rows = execRaw(query, statement.values);
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Fhmx_Month_Layer(benchmark::State& state)
{
    reportLayer(state, QStringLiteral("RPT_CPFhmx"), reportCriteria(monthStart, monthEnd));
}
void BM_Fhmx_Month_Raw(benchmark::State& state)
{
    reportRaw(state, QStringLiteral("RPT_CPFhmx"), reportCriteria(monthStart, monthEnd));
}
void BM_Fhmx_All_Layer(benchmark::State& state)
{
    reportLayer(state, QStringLiteral("RPT_CPFhmx"), reportCriteria({}, {}));
}
void BM_Fhmx_All_Raw(benchmark::State& state)
{
    reportRaw(state, QStringLiteral("RPT_CPFhmx"), reportCriteria({}, {}));
}
void BM_Shtj_All_Layer(benchmark::State& state)
{
    reportLayer(state, QStringLiteral("RPT_CPshtj"), reportCriteria({}, {}));
}
void BM_Shtj_All_Raw(benchmark::State& state)
{
    reportRaw(state, QStringLiteral("RPT_CPshtj"), reportCriteria({}, {}));
}

// The delivery note's line query, for notes picked at random.
const QString noteLinesSql = QStringLiteral("select * from tSellOutSub where fID=:fID");

void BM_NoteLines_Layer(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> note(1, bench::noteCount);
    db::DataSet lines(connection);
    lines.setSql(noteLinesSql);
    qint64 rows = 0;
    for (auto _ : state) {
        lines.param(QStringLiteral("fID")).value = note(rng);
        lines.open();
        rows += lines.recordCount();
        lines.close();
    }
    state.SetItemsProcessed(rows);
}

void BM_NoteLines_Raw(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> note(1, bench::noteCount);
    RawStatement statement = rawStatement(noteLinesSql, {{"fID", 1}});
    QSqlQuery query = prepareRaw(statement);
    qint64 rows = 0;
    for (auto _ : state)
        rows += execRaw(query, {note(rng)});
    state.SetItemsProcessed(rows);
}

constexpr int draws = 10000;

void BM_Draw10000_Layer(benchmark::State& state)
{
    db::StoredProc proc(connection);
    proc.setProcedureName(QStringLiteral("pGetInNumber"));
    proc.param(QStringLiteral("@BillType")).value = 2;
    for (auto _ : state) {
        for (int i = 0; i < draws; ++i) {
            proc.execProc();
            benchmark::DoNotOptimize(proc.param(QStringLiteral("@InNumber")).value);
        }
    }
    state.SetItemsProcessed(state.iterations() * draws);
}

// The statement pGetInNumber runs (database/Procedures.cpp), copied: the procedure does not hand
// out its SQL.
const QString drawSql = QStringLiteral(
    "INSERT INTO tBillNumber (fBillType, fLast) VALUES (:billType, 1) "
    "ON CONFLICT (fBillType) DO UPDATE SET fLast = tBillNumber.fLast + 1 RETURNING fLast");

void BM_Draw10000_Raw(benchmark::State& state)
{
    const RawStatement statement = rawStatement(drawSql, {{"billType", 2}});
    QSqlQuery query = prepareRaw(statement);
    for (auto _ : state) {
        for (int i = 0; i < draws; ++i)
            execRaw(query, statement.values);
    }
    state.SetItemsProcessed(state.iterations() * draws);
}

// Runs a benchmark; a database failure marks it failed instead of ending the program.
void guarded(benchmark::State& state, void (*run)(benchmark::State&))
{
    try {
        run(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void registerAll()
{
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
        benchmark::TimeUnit unit;
    } list[] = {
        {"BM_Fhmx_Month/Layer", BM_Fhmx_Month_Layer, benchmark::kMillisecond},
        {"BM_Fhmx_Month/Raw", BM_Fhmx_Month_Raw, benchmark::kMillisecond},
        {"BM_Fhmx_All/Layer", BM_Fhmx_All_Layer, benchmark::kMillisecond},
        {"BM_Fhmx_All/Raw", BM_Fhmx_All_Raw, benchmark::kMillisecond},
        {"BM_Shtj_All/Layer", BM_Shtj_All_Layer, benchmark::kMillisecond},
        {"BM_Shtj_All/Raw", BM_Shtj_All_Raw, benchmark::kMillisecond},
        {"BM_NoteLines/Layer", BM_NoteLines_Layer, benchmark::kMicrosecond},
        {"BM_NoteLines/Raw", BM_NoteLines_Raw, benchmark::kMicrosecond},
        {"BM_Draw10000/Layer", BM_Draw10000_Layer, benchmark::kMillisecond},
        {"BM_Draw10000/Raw", BM_Draw10000_Raw, benchmark::kMillisecond},
    };
    for (const auto& b : list)
        benchmark::RegisterBenchmark(b.name, guarded, b.run)->Unit(b.unit);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    database::registerCatalog();
    try {
        auto opened = bench::openBenchDatabase();
        connection = opened.get();
        benchmark::AddCustomContext("engine", connection->engine().name().toStdString());
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        connection = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "goods-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
