// Each measurement comes twice: /Layer through platform/db as the windows use it, and /Raw as the
// engine alone runs the same SQL through QSqlQuery, reading every value of every row. Their ratio
// is the layer's overhead.

#include "BenchDatabase.h"
#include "Memory.h"

#include "Catalog.h"
#include "DataSet.h"
#include "SqlText.h"
#include "StoredProc.h"
#include "Database.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QSqlDriver>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using bench::memoryMB;
using bench::resetPeakMemory;

// Set in main to the connection openBenchDatabase returns, and cleared before that object is
// destroyed.
db::Connection* connection = nullptr;

// One month in the second year, and no bounds at all.
const QDate monthStart{2024, 6, 1};
// With monthStart, the one month that the /Month benchmarks report on.
const QDate monthEnd{2024, 6, 30};

// The report criteria as the report windows pass them: text, dates as short dates, "1" = all notes.
db::Params reportCriteria(const QDate& start, const QDate& end)
{
    // Dates become year/month/day strings without zero padding, so month 6, day 1 ends in "/6/1".
    // An invalid QDate, such as a default-constructed one, becomes an empty string, which is how
    // the /All criteria pass no bound.
    auto day = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy/M/d")) : QString(); };
    return {{"@ddh", QString()},    {"@tag1", QStringLiteral("1")}, {"@fKH", QString()},    {"@fshch", QString()},
            {"@fcpcode", QString()}, {"@fcpname", QString()},        {"@fspec", QString()},  {"@fywy", QString()},
            {"@startday", day(start)}, {"@Endday", day(end)}};
}

// A statement ready for QSqlQuery: translated, positional, values converted as the layer binds them.
struct RawStatement {
    // SQL in the engine's dialect, with ? placeholders.
    QString sql;
    // One value per placeholder, in placeholder order, already converted by the engine.
    QVariantList values;
};

RawStatement rawStatement(const QString& sql, const db::Params& params)
{
    const db::Engine& engine = connection->engine();
    // The SQL is translated to the engine's dialect first and its named parameters are then turned
    // into ? placeholders, with the names listed in their order.
    const db::sql::Positional positional = db::sql::toPositional(engine.translate(sql));
    RawStatement raw{positional.text, {}};
    for (const QString& name : positional.names) {
        const db::Param& p = params.byName(name);
        // Each value is converted with the engine's toDb and the parameter's declared type, as the
        // layer binds it.
        raw.values << engine.toDb(p.value, p.type);
    }
    return raw;
}

// The SELECT a report procedure hands to its caller, from the procedure's own body.
RawStatement procedureStatement(const QString& name, const db::Params& inputs)
{
    // An unknown procedure name throws.
    const db::ProcedureDef* def = db::Catalog::instance().procedure(name);
    if (!def)
        throw std::runtime_error("no procedure " + name.toStdString());
    // The body works on a copy, so the caller's criteria are left as they were.
    db::Params params = inputs;
    db::ProcContext context(*connection, params);
    // Running the body fills the context with the final SELECT and its parameters, which are then
    // made positional.
    def->body(context);
    return rawStatement(context.resultSql(), context.resultParams());
}

QSqlQuery prepareRaw(const RawStatement& statement)
{
    QSqlQuery query(connection->database());
    // The engine configures the query before it is prepared; a failed prepare throws with the
    // driver's error text.
    connection->engine().setupQuery(query);
    if (!query.prepare(statement.sql))
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

qint64 execRaw(QSqlQuery& query, const QVariantList& values)
{
    // Values are bound by position, in the order rawStatement produced them.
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

// Peak memory of one benchmark: the counter it reports, whatever ran before it.
class PeakMemory {
public:
    // Resetting the peak at construction means the peak_MB that the destructor reports covers only
    // what runs while this object lives. Callers create it after their setup and before the loop.
    explicit PeakMemory(benchmark::State& state) : state_(state) { resetPeakMemory(); }
    ~PeakMemory() { state_.counters["peak_MB"] = memoryMB("VmHWM:"); }

private:
    benchmark::State& state_;
};

// The floor: the engine's own C API runs the same statement on the same session and reads every
// value as the engine hands it out (SQLite: typed values, UTF-8 text; libpq: text results).
class Floor {
public:
    explicit Floor(const RawStatement& statement)
    {
        const QVariant handle = connection->database().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            // The statement is prepared once with SQLITE_PREPARE_PERSISTENT and reused by every
            // run.
            lite_ = *static_cast<sqlite3* const*>(handle.constData());
            const QByteArray sql = statement.sql.toUtf8();
            if (sqlite3_prepare_v3(lite_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr)
                != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(lite_));
        } else if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0) {
            pg_ = *static_cast<PGconn* const*>(handle.constData());
            // libpq numbers its parameters.
            QString numbered;
            int n = 0;
            for (const QChar c : statement.sql)
                numbered += c == u'?' ? QStringLiteral("$%1").arg(++n) : QString(c);
            // For PostgreSQL nothing is prepared: each run sends this text again through
            // PQexecParams.
            pgSql_ = numbered.toUtf8();
        } else {
            throw std::runtime_error(std::string("no C API for the handle ") + handle.typeName());
        }
    }
    ~Floor()
    {
        // Only the SQLite statement belongs to this object; the connection handles belong to the
        // Qt driver.
        if (stmt_)
            sqlite3_finalize(stmt_);
    }
    // Copying is deleted because the object owns stmt_; benchmarks keep it in place or behind
    // unique_ptr.
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    qint64 run(const QVariantList& values)
    {
        // lite_ is set only when the handle was SQLite.
        return lite_ ? runSqlite(values) : runPostgres(values);
    }

private:
    qint64 runSqlite(const QVariantList& values)
    {
        // The statement is reset before rebinding, since it may still hold the previous run's
        // results.
        sqlite3_reset(stmt_);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.isNull()) {
                sqlite3_bind_null(stmt_, i + 1);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(stmt_, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(stmt_, i + 1, v.toDouble());
            } else {
                const QByteArray text = v.toString().toUtf8();
                // The bytes are copied with SQLITE_TRANSIENT because text is a temporary that goes
                // away at the end of this branch.
                sqlite3_bind_text(stmt_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        qint64 rows = 0;
        const int columns = sqlite3_column_count(stmt_);
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                // Each column is read by the type SQLite reports for that row's value; NULL and
                // BLOB values are not read.
                switch (sqlite3_column_type(stmt_, i)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt_, i)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt_, i)); break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt_, i));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(stmt_, i));
                    break;
                default: break;
                }
            }
            ++rows;
        }
        // Stepping must end in SQLITE_DONE; any other code throws with the connection's message.
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(lite_));
        return rows;
    }

    qint64 runPostgres(const QVariantList& values)
    {
        std::vector<const char*> params;
        QList<QByteArray> texts;
        // Every value goes as text. The texts list keeps the bytes alive until PQexecParams
        // returns, and nulls are sent as null pointers.
        for (const QVariant& v : values)
            texts << (v.isNull() ? QByteArray() : v.toString().toUtf8());
        for (int i = 0; i < texts.size(); ++i)
            params.push_back(values[i].isNull() ? nullptr : texts[i].constData());
        PGresult* result =
            PQexecParams(pg_, pgSql_.constData(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
        // COMMAND_OK is accepted along with TUPLES_OK, for statements that return no rows. The
        // error text is copied before PQclear frees the result.
        if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK) {
            const std::string error = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error(error);
        }
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                benchmark::DoNotOptimize(PQgetvalue(result, r, c));
                benchmark::DoNotOptimize(PQgetlength(result, r, c));
            }
        PQclear(result);
        return rows;
    }

    sqlite3* lite_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    PGconn* pg_ = nullptr;
    QByteArray pgSql_;
};

void reportLayer(benchmark::State& state, const QString& procedure, const db::Params& criteria)
{
    // The criteria are copied into the StoredProc's parameters by name, once, before the loop.
    db::StoredProc proc(connection);
    proc.setProcedureName(procedure);
    for (const db::Param& p : criteria.list())
        proc.param(p.name).value = p.value;
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state) {
        // Each iteration opens the procedure, which runs it and reads its result, counts the rows
        // and closes it, as a report window would.
        proc.open();
        rows = proc.recordCount();
        proc.close();
    }
    state.counters["rows"] = double(rows);
    // Items processed are iterations times the last row count, which assumes every iteration
    // returns the same number of rows.
    state.SetItemsProcessed(state.iterations() * rows);
}

void reportRaw(benchmark::State& state, const QString& procedure, const db::Params& criteria)
{
    // The statement is built and prepared before the loop, so the timed part is binding, executing
    // and reading.
    const RawStatement statement = procedureStatement(procedure, criteria);
    QSqlQuery query = prepareRaw(statement);
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state)
        rows = execRaw(query, statement.values);
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void reportFloor(benchmark::State& state, const QString& procedure, const db::Params& criteria)
{
    const RawStatement statement = procedureStatement(procedure, criteria);
    // The Floor is built before the loop and the peak reset after it, so neither preparing nor
    // building is counted.
    Floor floor(statement);
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.run(statement.values);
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
void BM_Fhmx_Month_Floor(benchmark::State& state)
{
    reportFloor(state, QStringLiteral("RPT_CPFhmx"), reportCriteria(monthStart, monthEnd));
}
void BM_Fhmx_All_Floor(benchmark::State& state)
{
    reportFloor(state, QStringLiteral("RPT_CPFhmx"), reportCriteria({}, {}));
}
void BM_Shtj_All_Floor(benchmark::State& state)
{
    reportFloor(state, QStringLiteral("RPT_CPshtj"), reportCriteria({}, {}));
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

// A statement (the delivery details of one customer, all dates): the customer with the most notes.
db::Params statementCriteria()
{
    // Worked out once, on the first call, and reused after that. The customer with the most notes
    // wins, ties go to the lowest fID, and the code is empty when no note exists.
    static const QString code = [] {
        QSqlQuery q = connection->run(QStringLiteral(
            "SELECT c.fCode FROM tSellOut m JOIN tcustomer c ON c.fID = m.fCustomerID"
            " GROUP BY c.fID, c.fCode ORDER BY count(*) DESC, c.fID LIMIT 1"));
        return q.next() ? q.value(0).toString() : QString();
    }();
    db::Params criteria = reportCriteria({}, {});
    // The only change from the /All criteria is the customer code.
    criteria[QStringLiteral("@fKH")].value = code;
    return criteria;
}

void BM_Statement_Layer(benchmark::State& state)
{
    reportLayer(state, QStringLiteral("RPT_CPFhmx"), statementCriteria());
}
void BM_Statement_Raw(benchmark::State& state)
{
    reportRaw(state, QStringLiteral("RPT_CPFhmx"), statementCriteria());
}
void BM_Statement_Floor(benchmark::State& state)
{
    reportFloor(state, QStringLiteral("RPT_CPFhmx"), statementCriteria());
}

// The vehicle numbers that the note window and the delivery report windows read when they open.
const QString vehiclesSql = QStringLiteral("Select * FROM VIEW_SHCH ORDER BY fShch");

void BM_Vehicles_Layer(benchmark::State& state)
{
    // The DataSet is set up once, then opened and closed on every iteration.
    db::DataSet vehicles(connection);
    vehicles.setSql(vehiclesSql);
    qint64 rows = 0;
    for (auto _ : state) {
        vehicles.open();
        rows = vehicles.recordCount();
        vehicles.close();
    }
    state.counters["rows"] = double(rows);
}
void BM_Vehicles_Raw(benchmark::State& state)
{
    // The view takes no parameters, so the value list is empty.
    const RawStatement statement = rawStatement(vehiclesSql, {});
    QSqlQuery query = prepareRaw(statement);
    qint64 rows = 0;
    for (auto _ : state)
        rows = execRaw(query, statement.values);
    state.counters["rows"] = double(rows);
}
void BM_Vehicles_Floor(benchmark::State& state)
{
    const RawStatement statement = rawStatement(vehiclesSql, {});
    Floor floor(statement);
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.run(statement.values);
    state.counters["rows"] = double(rows);
}

// The delivery note's line query, for notes picked at random.
const QString noteLinesSql = QStringLiteral("select * from tSellOutSub where fID=:fID");

void BM_NoteLines_Layer(benchmark::State& state)
{
    // Seeding both benchmarks with 7 makes /Layer and /Raw draw the same sequence of note ids,
    // uniform over 1 to noteCount.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> note(1, bench::noteCount);
    db::DataSet lines(connection);
    lines.setSql(noteLinesSql);
    qint64 rows = 0;
    for (auto _ : state) {
        lines.param(QStringLiteral("fID")).value = note(rng);
        lines.open();
        // Rows add up across all iterations, so items processed is the total number of lines read.
        rows += lines.recordCount();
        lines.close();
    }
    state.SetItemsProcessed(rows);
}

void BM_NoteLines_Raw(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> note(1, bench::noteCount);
    // The value 1 only resolves the placeholder; each iteration binds a freshly drawn note id
    // instead.
    RawStatement statement = rawStatement(noteLinesSql, {{"fID", 1}});
    QSqlQuery query = prepareRaw(statement);
    qint64 rows = 0;
    for (auto _ : state)
        rows += execRaw(query, {note(rng)});
    state.SetItemsProcessed(rows);
}

// Number of times each iteration draws a new number.
constexpr int draws = 10000;

void BM_Draw10000_Layer(benchmark::State& state)
{
    db::StoredProc proc(connection);
    proc.setProcedureName(QStringLiteral("pGetInNumber"));
    // Every call draws the next number for bill type 2 and stores it, so the counter in the
    // database keeps growing across runs.
    proc.param(QStringLiteral("@BillType")).value = 2;
    for (auto _ : state) {
        for (int i = 0; i < draws; ++i) {
            proc.execProc();
            // Reads the number the procedure returns through @InNumber.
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
    // The same upsert with bill type 2, so /Layer and /Raw advance the same counter. execRaw reads
    // the RETURNING row each time.
    const RawStatement statement = rawStatement(drawSql, {{"billType", 2}});
    QSqlQuery query = prepareRaw(statement);
    for (auto _ : state) {
        for (int i = 0; i < draws; ++i)
            execRaw(query, statement.values);
    }
    state.SetItemsProcessed(state.iterations() * draws);
}

// The delivery-note window's opening (client/bills/CustomerOut.cpp and its base BillBase.cpp, the
// statements copied: the bench does not link the client), every statement it runs in its order:
// the products, the customer, warehouse and sales-order look-ups, the note headers with their six
// look-up fields, the first note's lines with their five product look-ups and the line amount,
// the salesmen, the vehicle list, then the last note's lines (the window goes to the last note).
// goods-bench-lists' NoteWindow/OpenToFirstPaint opens the window itself. The argument caps the
// notes by key (0: every note, as the window reads them).
const QString noteProductsSql = QStringLiteral("select fID,fCode,fName,fSpec,fColor,fUnitsName from vProduct");
const QString noteCustomerSql = QStringLiteral("Select fID,fCode,fName,fAddress,fTel from tCustomer\norder by fName");
const QString noteStorageSql = QStringLiteral("select fID,fCode,fName from tStorage Order by fCode");
const QString noteSellOrderSql = QStringLiteral("Select fID,fNO,fCustomerID from vSOWorking");
// The trailing space lets noteHeaders append a where clause directly.
const QString noteHeaderSql = QStringLiteral("Select * from vCustomerOut ");
const QString noteLinesOfNoteSql = QStringLiteral("select * from tSellOutSub where fID=:fID");
const QString noteSellerSql = QStringLiteral("Select fCode,fName from tseller order by fCode");
const QString noteVehicleSql = QStringLiteral("Select * FROM VIEW_SHCH ORDER BY fShch");

QString noteHeaders(int cap)
{
    // A cap of 10000 gives "Select * from vCustomerOut where fID <= :cap"; a cap of 0 leaves the
    // query without bounds.
    return cap > 0 ? noteHeaderSql + QStringLiteral("where fID <= :cap") : noteHeaderSql;
}

db::Params noteCap(int cap)
{
    // Supplies the cap parameter only when the SQL holds a placeholder for it.
    return cap > 0 ? db::Params{{"cap", cap}} : db::Params{};
}

// The first and the last note the window shows, in the headers' order.
std::pair<int, int> firstAndLastNote(int cap)
{
    // Opens the headers with the same cap as the window and takes fID from the first record, then
    // from the last, in the order the view returns them.
    db::DataSet master(connection);
    master.setSql(noteHeaders(cap));
    if (cap > 0)
        master.param(QStringLiteral("cap")).value = cap;
    master.open();
    const int first = master.field(QStringLiteral("fID")).asInteger();
    master.last();
    return {first, master.field(QStringLiteral("fID")).asInteger()};
}

// The window's statements in its order, ready for QSqlQuery or the C APIs.
std::vector<RawStatement> noteWindowStatements(int cap)
{
    // Both ids are fixed before any timing, so the line statements of /Raw and /Floor read the
    // same notes on every iteration.
    const auto [first, last] = firstAndLastNote(cap);
    std::vector<RawStatement> out;
    for (const QString& sql : {noteProductsSql, noteCustomerSql, noteStorageSql, noteSellOrderSql})
        out.push_back(rawStatement(sql, {}));
    // This is index 4, the headers: the statement whose row count /Raw and /Floor report.
    out.push_back(rawStatement(noteHeaders(cap), noteCap(cap)));
    out.push_back(rawStatement(noteLinesOfNoteSql, {{"fID", first}}));
    out.push_back(rawStatement(noteSellerSql, {}));
    out.push_back(rawStatement(noteVehicleSql, {}));
    out.push_back(rawStatement(noteLinesOfNoteSql, {{"fID", last}}));
    return out;
}

void BM_NoteWindowOpen_Layer(benchmark::State& state)
{
    const int cap = int(state.range(0));
    db::DataSet products(connection), customers(connection), storages(connection), orders(connection), master(connection),
        lines(connection), sellers(connection), vehicles(connection);
    products.setSql(noteProductsSql);
    customers.setSql(noteCustomerSql);
    storages.setSql(noteStorageSql);
    orders.setSql(noteSellOrderSql);
    master.setSql(noteHeaders(cap));
    if (cap > 0)
        master.param(QStringLiteral("cap")).value = cap;
    lines.setSql(noteLinesOfNoteSql);
    sellers.setSql(noteSellerSql);
    vehicles.setSql(noteVehicleSql);
    const QString customer = QStringLiteral("fCustomerID");
    const QString id = QStringLiteral("fID");
    // The master's look-up fields resolve its customer, warehouse and sales-order ids against sets
    // that must be open before the master is.
    master.addLookupField(QStringLiteral("sCustomerCode"), &customers, customer, id, QStringLiteral("fCode"));
    master.addLookupField(QStringLiteral("sCustomerName"), &customers, customer, id, QStringLiteral("fName"));
    master.addLookupField(QStringLiteral("Sadd"), &customers, customer, id, QStringLiteral("fAddress"));
    master.addLookupField(QStringLiteral("stel"), &customers, customer, id, QStringLiteral("fTel"));
    master.addLookupField(QStringLiteral("sOutDepotName"), &storages, QStringLiteral("fOutDepot"), QStringLiteral("fID"),
                          QStringLiteral("fName"));
    master.addLookupField(QStringLiteral("sSONO"), &orders, QStringLiteral("fSOID"), id, QStringLiteral("fNO"));
    lines.addCalculatedField(QStringLiteral("rSumPrice"), db::FieldType::Float);
    const std::pair<const char*, const char*> productLookups[] = {
        {"sCode", "fCode"}, {"sName", "fName"}, {"sSpec", "fSpec"}, {"sColor", "fColor"}, {"sUnitsName", "fUnitsName"}};
    for (const auto& [name, result] : productLookups)
        lines.addLookupField(QLatin1String(name), &products, QStringLiteral("fResID"), id, QLatin1String(result));
    // The line amount is recalculated as quantity times unit price. For a quantity of 6 at 12.5,
    // rSumPrice is 75.
    lines.onCalcFields = [](db::DataSet& set) {
        set.field(QStringLiteral("rSumPrice"))
            .setValue(set.field(QStringLiteral("fQty")).asFloat() * set.field(QStringLiteral("fUnitPrice")).asFloat());
    };
    // readLines reopens the lines for the master's current note and moves to the last line. It
    // then reads one product look-up value so that look-up is evaluated.
    auto readLines = [&] {
        lines.close();
        lines.param(QStringLiteral("fID")).value = master.field(id).value();
        lines.open();
        lines.last();
        benchmark::DoNotOptimize(lines.field(QStringLiteral("sName")).value());
    };
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state) {
        // The look-up sources are opened before the master, in the order the window opens them.
        for (db::DataSet* set : {&products, &customers, &storages, &orders, &master})
            set->open();
        readLines();
        sellers.open();
        vehicles.open();
        // The master moves to its last note before that note's lines are read, as the window does.
        master.last();
        readLines();
        rows = master.recordCount();
        benchmark::DoNotOptimize(master.field(QStringLiteral("sCustomerName")).value());
        // Sets are closed in reverse order of opening, so the master goes before the sets it looks
        // up into.
        for (db::DataSet* set : {&lines, &vehicles, &sellers, &master, &orders, &storages, &customers, &products})
            set->close();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_NoteWindowOpen_Raw(benchmark::State& state)
{
    const int cap = int(state.range(0));
    std::vector<std::pair<RawStatement, QSqlQuery>> statements;
    // Each statement is prepared once. It is kept beside its query, so each iteration only binds,
    // executes and reads.
    for (RawStatement& raw : noteWindowStatements(cap)) {
        QSqlQuery q = prepareRaw(raw);
        statements.emplace_back(std::move(raw), std::move(q));
    }
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state)
        for (size_t i = 0; i < statements.size(); ++i) {
            const qint64 read = execRaw(statements[i].second, statements[i].first.values);
            // Index 4 is the headers statement, so rows counts notes, like master.recordCount()
            // does in /Layer.
            if (i == 4)
                rows = read;
        }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_NoteWindowOpen_Floor(benchmark::State& state)
{
    const int cap = int(state.range(0));
    const std::vector<RawStatement> raws = noteWindowStatements(cap);
    std::vector<std::unique_ptr<Floor>> floors;
    for (const RawStatement& raw : raws)
        floors.push_back(std::make_unique<Floor>(raw));
    PeakMemory peak(state);
    qint64 rows = 0;
    for (auto _ : state)
        for (size_t i = 0; i < floors.size(); ++i) {
            const qint64 read = floors[i]->run(raws[i].values);
            if (i == 4)
                rows = read;
        }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

// Runs a benchmark; a database failure marks it failed instead of ending the program.
void guarded(benchmark::State& state, void (*run)(benchmark::State&))
{
    // A std::exception from a benchmark marks that benchmark failed with its message, and the
    // remaining benchmarks still run.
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
        {"BM_Fhmx_Month/Floor", BM_Fhmx_Month_Floor, benchmark::kMillisecond},
        {"BM_Fhmx_All/Layer", BM_Fhmx_All_Layer, benchmark::kMillisecond},
        {"BM_Fhmx_All/Raw", BM_Fhmx_All_Raw, benchmark::kMillisecond},
        {"BM_Fhmx_All/Floor", BM_Fhmx_All_Floor, benchmark::kMillisecond},
        {"BM_Shtj_All/Layer", BM_Shtj_All_Layer, benchmark::kMillisecond},
        {"BM_Shtj_All/Raw", BM_Shtj_All_Raw, benchmark::kMillisecond},
        {"BM_Shtj_All/Floor", BM_Shtj_All_Floor, benchmark::kMillisecond},
        {"BM_NoteLines/Layer", BM_NoteLines_Layer, benchmark::kMicrosecond},
        {"BM_NoteLines/Raw", BM_NoteLines_Raw, benchmark::kMicrosecond},
        {"BM_Draw10000/Layer", BM_Draw10000_Layer, benchmark::kMillisecond},
        {"BM_Draw10000/Raw", BM_Draw10000_Raw, benchmark::kMillisecond},
        {"BM_Statement/Layer", BM_Statement_Layer, benchmark::kMillisecond},
        {"BM_Statement/Raw", BM_Statement_Raw, benchmark::kMillisecond},
        {"BM_Statement/Floor", BM_Statement_Floor, benchmark::kMillisecond},
        {"BM_Vehicles/Layer", BM_Vehicles_Layer, benchmark::kMillisecond},
        {"BM_Vehicles/Raw", BM_Vehicles_Raw, benchmark::kMillisecond},
        {"BM_Vehicles/Floor", BM_Vehicles_Floor, benchmark::kMillisecond},
    };
    // Each entry is registered through guarded, with its own function passed on as the extra
    // argument.
    for (const auto& b : list)
        benchmark::RegisterBenchmark(b.name, guarded, b.run)->Unit(b.unit);
    // Opening notes capped at 10,000 and 40,000, then every note; a few iterations: one takes seconds.
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } window[] = {{"BM_NoteWindowOpen/Layer", BM_NoteWindowOpen_Layer},
                  {"BM_NoteWindowOpen/Raw", BM_NoteWindowOpen_Raw},
                  {"BM_NoteWindowOpen/Floor", BM_NoteWindowOpen_Floor}};
    // state.range(0) is the cap on note ids: 10,000, then 40,000, then 0 for every note.
    for (const auto& b : window)
        benchmark::RegisterBenchmark(b.name, guarded, b.run)
            ->Arg(10000)
            ->Arg(40000)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmark library takes its own flags out of argv before Qt sees it; any argument left
    // unrecognised ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    // The procedure catalog is registered before procedureStatement or a StoredProc looks anything
    // up in it.
    database::registerCatalog();
    try {
        auto opened = bench::openBenchDatabase();
        connection = opened.get();
        benchmark::AddCustomContext("engine", connection->engine().name().toStdString());
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // The global is cleared before the opened connection is destroyed at the end of the try
        // block.
        connection = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "goods-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
