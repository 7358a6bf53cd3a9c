/*
 * Opens the benchmark database for SQLite or PostgreSQL and generates it on first use.
 * openBenchDatabase picks the engine. openSqlite or openPostgres fills a part file or part
 * database through generate and gives it the final name only once generation has returned. The
 * schema is then upgraded. generate uses a fixed-seed generator to write sellers, customers and
 * products in one transaction and reads their keys back, then writes notes, their lines and the
 * numbering counter in a second transaction, and finally refreshes statistics. Rows go through
 * insertRows as multi-row INSERTs, except the lines, which are built as literal VALUES text, and
 * every failure throws std::runtime_error.
 */
#include "BenchDatabase.h"

#include "DataLink.h"
#include "Errors.h"
#include "Database.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace bench {

namespace {

// A variable that is set but empty counts as unset, so an empty GOODS_TEST_PG_PORT still yields
// the fallback.
QString envOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

db::DataLink linkOf(const QString& properties)
{
    // Wraps the initstring in an [oledb] section after the comment line, every line ending in
    // CRLF, and parses that text as a data link.
    return db::DataLink::parse(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n")
                               + properties + QStringLiteral("\r\n"));
}

db::DataLink pgLink(const QString& database)
{
    // Defaults apply per variable: with nothing set, the link names the socket directory
    // /var/run/postgresql, port 5432 and user postgres, with the given database as Initial
    // Catalog.
    QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                       .arg(envOr("GOODS_TEST_PG_HOST", QStringLiteral("/var/run/postgresql")),
                            envOr("GOODS_TEST_PG_PORT", QStringLiteral("5432")), database,
                            envOr("GOODS_TEST_PG_USER", QStringLiteral("postgres")));
    const QString password = qEnvironmentVariable("GOODS_TEST_PG_PASSWORD");
    // The Password property is appended only when one is set; otherwise the link carries none.
    if (!password.isEmpty())
        text += QStringLiteral(";Password=") + password;
    return linkOf(text);
}

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

void progress(const QString& text)
{
    // Flushed at once so each progress line appears while a long generation is still running.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// Multi-row INSERT; integers go into the text as they are, every other value is bound. Binding
// costs grow with the square of the parameters in one statement, hence few per row.
void insertRows(db::Connection& c, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows, int rowsPerStatement)
{
    // One statement per slice of rowsPerStatement rows: 45 rows at 20 per statement give
    // statements of 20, 20 and 5 rows. Each row must hold one value per name in columns, in the
    // same order.
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    for (qsizetype start = 0; start < rows.size(); start += rowsPerStatement) {
        const qsizetype end = qMin(rows.size(), start + rowsPerStatement);
        QString sql = head;
        db::Params params;
        for (qsizetype r = start; r < end; ++r) {
            QStringList values;
            for (qsizetype col = 0; col < columns.size(); ++col) {
                const QVariant& value = rows[r][col];
                // Only a QVariant of type Int is inlined; bools, strings and date-times become
                // named parameters.
                if (value.typeId() == QMetaType::Int) {
                    values << QString::number(value.toInt());
                    continue;
                }
                db::Param p;
                // Names restart with each statement: the second row's third value is :r1c2 in
                // every slice, and no name repeats within one statement.
                p.name = QStringLiteral("r%1c%2").arg(r - start).arg(col);
                p.value = value;
                values << u':' + p.name;
                params.list().append(p); // appended directly: every name is new
            }
            // The first row opens with "(" and later ones with ", (", giving VALUES (a, b), (c,
            // d).
            sql += (r == start ? QStringLiteral("(") : QStringLiteral(", (")) + values.join(QStringLiteral(", ")) + u')';
        }
        c.execute(sql, params);
    }
}

QString money(qint64 cents)
{
    // Splits cents into whole units and a two-digit remainder: 12345 gives "123.45" and 5 gives
    // "0.05".
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QList<int> idsOf(db::Connection& c, const QString& table)
{
    QList<int> ids;
    // Ordered by fID so the list follows insertion order, which the random picks in generate index
    // into.
    QSqlQuery q = c.run(QStringLiteral("SELECT fID FROM %1 ORDER BY fID").arg(table));
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// Fills an empty database; every value is generated here, nothing comes from outside.
void generate(db::Connection& c)
{
    QElapsedTimer timer;
    timer.start();
    // Any engine not named PostgreSQL is treated as SQLite here.
    const bool postgres = c.engine().name() == QLatin1String("PostgreSQL");
    if (!postgres) // the default page cache spills a transaction of this size to disk and reads it back
        c.execute(QStringLiteral("PRAGMA cache_size = -400000"));
    // Schema objects are created before any row is written, so the connection must point at an
    // empty database.
    database::createObjects(c);
    // A fixed seed makes every generated database hold the same rows, so figures from separate
    // runs compare.
    std::mt19937 rng(20240601);
    auto uniform = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };

    // Master data first, in a transaction of its own, so that its keys are read back outside one.
    db::TransactionScope master(c);

    QStringList sellers;
    QList<QVariantList> rows;
    for (int i = 1; i <= 20; ++i) {
        // Seller names carry a two-digit number and codes a three-digit one: seller 7 gets code
        // "007".
        sellers << QStringLiteral("业务员%1").arg(i, 2, 10, QLatin1Char('0'));
        rows << QVariantList{QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), sellers.last()};
    }
    insertRows(c, QStringLiteral("tseller"), {"fCode", "fName"}, rows, 20);

    rows.clear();
    // Each customer code is the four-digit number behind K. The area code cycles through 40
    // values, so customer 41 gets A01 like customer 1, and customer 40 gets A00.
    for (int i = 1; i <= customerCount; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        rows << QVariantList{QStringLiteral("K") + code, QStringLiteral("客户") + code,
                             QStringLiteral("客户%1贸易有限公司").arg(code),
                             QStringLiteral("A%1").arg(i % 40, 2, 10, QLatin1Char('0')), true};
    }
    insertRows(c, QStringLiteral("tcustomer"), {"fCode", "fName", "fFullName", "fAreaCode", "fStatus"}, rows, 50);

    static const QStringList colours = {"红", "黄", "蓝", "绿", "白", "黑", "灰", "银"};
    static const QStringList units = {"个", "件", "箱", "套"};
    rows.clear();
    QList<int> priceCents;
    for (int i = 1; i <= productCount; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        // Prices are kept in cents beside the rows so that the lines below compute amounts exactly
        // without reading products back.
        priceCents << uniform(100, 99999);
        rows << QVariantList{QStringLiteral("P") + code,
                             QStringLiteral("产品") + code,
                             QStringLiteral("%1x%2").arg(uniform(10, 99)).arg(uniform(10, 99)),
                             colours[uniform(0, int(colours.size()) - 1)],
                             units[uniform(0, int(units.size()) - 1)],
                             QStringLiteral("T%1").arg(i % 30, 2, 10, QLatin1Char('0')),
                             money(priceCents.last()),
                             true,
                             false};
    }
    insertRows(c, QStringLiteral("tProduct"),
                {"fCode", "fName", "fSpec", "fColor", "fUnitsName", "fTypeCode", "fWholePrice", "fStatus", "fIsPackage"},
                rows, 40);
    master.commit();
    // Keys are read back rather than assumed to be 1..n, and a count that differs from the
    // header's constants stops generation.
    const QList<int> customers = idsOf(c, QStringLiteral("tcustomer"));
    const QList<int> products = idsOf(c, QStringLiteral("tProduct"));
    if (customers.size() != customerCount || products.size() != productCount)
        fail(QStringLiteral("read back %1 customers and %2 products").arg(customers.size()).arg(products.size()));
    progress(QStringLiteral("  customers and products: %1 ms").arg(timer.elapsed()));

    // Notes in date order; numbering as the numbering procedures would have left it.
    db::TransactionScope tx(c);
    // 2023-01-01 and 2024-12-31 are 730 days apart, so days is 731.
    const int days = int(firstDay.daysTo(lastDay)) + 1;
    const QString operatorName = QStringLiteral("管理员");
    rows.clear();
    rows.reserve(noteCount);
    QDate previous;
    int sequence = 0;
    for (int id = 1; id <= noteCount; ++id) {
        // Scales the note's index onto the day range. With 200,000 notes over 731 days, notes 1 to
        // 274 fall on the first day and note 275 starts the second, so dates never go backwards as
        // ids rise. The product is taken in 64 bits.
        const QDate day = firstDay.addDays(qint64(id - 1) * days / noteCount);
        // The sequence restarts at 1 on each new day, so the second note of a day gets a number
        // ending in 0002.
        sequence = day == previous ? sequence + 1 : 1;
        previous = day;
        const QDateTime when(day, QTime(8, 0).addSecs(uniform(0, 10 * 3600)));
        const bool submitted = uniform(0, 99) < 70;
        // Only submitted notes can be cancelled: 70% are submitted and 3% of those are cancelled,
        // about 2.1% of all notes.
        const bool cancelled = submitted && uniform(0, 99) < 3;
        // fID and fOutDepot are Ints and are written inline; fSubmitDate is a null QVariant for
        // notes that were not submitted.
        rows << QVariantList{id,
                             QStringLiteral("SH%1%2").arg(day.toString(QStringLiteral("yyyyMMdd"))).arg(sequence, 4, 10, QLatin1Char('0')),
                             customers[uniform(0, int(customers.size()) - 1)],
                             QStringLiteral("DD%1").arg(uniform(1, 999999), 6, 10, QLatin1Char('0')),
                             31,
                             when,
                             submitted,
                             submitted ? QVariant(when.addDays(uniform(1, 10))) : QVariant(),
                             cancelled,
                             sellers[uniform(0, int(sellers.size()) - 1)],
                             QStringLiteral("粤B%1").arg(uniform(1, 30), 5, 10, QLatin1Char('0'))};
    }
    insertRows(c, QStringLiteral("tSellOut"),
               {"fID", "fNO", "fCustomerID", "fHandWorkNO", "fOutDepot", "fDate", "fSubmitFlag", "fSubmitDate",
                "fCancelFlag", "fseller", "fShch"},
               rows, 40);
    // What every note shares goes in one statement.
    c.execute(QStringLiteral("UPDATE tSellOut SET fOutType = :outType, fMaker = :maker, fsellercode = fseller,"
                             " fSubmitUser = CASE WHEN fSubmitFlag = :yes THEN :maker END"),
              {{"outType", QStringLiteral("1")}, {"maker", operatorName}, {"yes", true}});
    // Releases the note rows before the million lines are built.
    rows.clear();
    progress(QStringLiteral("  notes: %1 ms").arg(timer.elapsed()));

    // The lines carry numbers only, so they go as literal VALUES lists.
    const int rowsPerStatement = 1000;
    QString sql;
    int pending = 0;
    // 200,000 notes with 5 lines each give 1,000,000 rows, sent as 1,000 statements of 1,000 rows.
    for (int id = 1; id <= noteCount; ++id) {
        // Holds the product indexes already used by this note's earlier lines.
        int chosen[linesPerNote];
        for (int line = 0; line < linesPerNote; ++line) {
            // Redrawn until it differs from this note's earlier lines, so no note lists a product
            // twice.
            int product;
            do {
                product = uniform(0, int(products.size()) - 1);
            } while (std::find(chosen, chosen + line, product) != chosen + line);
            chosen[line] = product;
            const int qty = uniform(1, 200);
            // Amounts stay in integer cents until formatting: 12345 cents times 3 gives
            // money(37035), which is "370.35".
            const qint64 price = priceCents[product];
            if (pending == 0)
                sql = QStringLiteral("INSERT INTO tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) VALUES ");
            else
                sql += u',';
            sql += QStringLiteral("(%1,%2,%3,%4,%5)").arg(id).arg(products[product]).arg(qty).arg(money(price), money(price * qty));
            // The statement is sent as soon as it holds 1,000 rows, and the next row then starts a
            // fresh INSERT head.
            if (++pending == rowsPerStatement) {
                c.execute(sql);
                pending = 0;
            }
        }
    }
    // Sends the remainder; with the counts in the header none is left, so nothing is sent here.
    if (pending > 0)
        c.execute(sql);
    // Records noteCount as the last number used for bill type 2, so numbering continues after the
    // generated ids.
    c.execute(QStringLiteral("INSERT INTO tBillNumber (fBillType, fLast) VALUES (2, :last)"), {{"last", noteCount}});
    tx.commit();
    progress(QStringLiteral("  lines: %1 ms").arg(timer.elapsed()));

    // Refreshes planner statistics after the bulk load; on PostgreSQL it also vacuums.
    c.execute(postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    progress(QStringLiteral("  generated in %1 ms").arg(timer.elapsed()));
}

void adminExec(const QStringList& statements)
{
    // Runs on the postgres maintenance database, because a database cannot be created, dropped or
    // renamed from a session connected to it.
    db::Connection admin;
    admin.open(pgLink(QStringLiteral("postgres")));
    {
        // The query lives in an inner block so that it is destroyed before the connection closes.
        QSqlQuery query(admin.database());
        query.exec(QStringLiteral("SET client_min_messages = warning")); // no notice for IF EXISTS
        for (const QString& sql : statements) {
            // The first failing statement stops the list and throws with the server's message.
            if (!query.exec(sql))
                fail(sql + QStringLiteral(": ") + query.lastError().text());
        }
    }
    admin.close();
}

bool pgDatabaseExists(const QString& name)
{
    db::Connection admin;
    admin.open(pgLink(QStringLiteral("postgres")));
    // Any count above zero means the database exists.
    return admin.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :name"), {{"name", name}})
               .toInt()
        > 0;
}

// A database is generated under a temporary name and renamed once complete, so that an
// interrupted run never leaves a half-filled database that a later run would trust.
std::unique_ptr<db::Connection> openPostgres()
{
    const QString name = QStringLiteral("goods_bench");
    const QString part = QStringLiteral("goods_bench_part");
    // Only the final name counts as present; a part database left by an interrupted run is dropped
    // and created anew.
    if (!pgDatabaseExists(name)) {
        progress(QStringLiteral("Generating the PostgreSQL database %1 ...").arg(name));
        // FORCE also ends sessions still attached to the old part database.
        adminExec({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(part),
                   QStringLiteral("CREATE DATABASE %1").arg(part)});
        {
            db::Connection c;
            c.open(pgLink(part));
            generate(c);
            c.close();
        }
        // The rename runs only after generate has returned and its connection has closed, so an
        // exception in generate leaves only the part database behind.
        adminExec({QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(part, name)});
    }
    auto c = std::make_unique<db::Connection>();
    c->open(pgLink(name));
    return c;
}

std::unique_ptr<db::Connection> openSqlite()
{
    // An empty or unset GOODS_BENCH_DIR means /tmp.
    const QDir dir(envOr("GOODS_BENCH_DIR", QStringLiteral("/tmp")));
    const QString path = dir.absoluteFilePath(QStringLiteral("goods-bench.db"));
    if (!QFile::exists(path)) {
        const QString part = path + QStringLiteral(".part");
        progress(QStringLiteral("Generating the SQLite database %1 ...").arg(path));
        // Removes a leftover part file together with its -wal and -shm companions, so generation
        // starts from nothing.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(part + suffix);
        {
            // Creates the part file empty; a failure reports the system's reason.
            QFile file(part);
            if (!file.open(QIODevice::WriteOnly))
                fail(QStringLiteral("cannot create %1: %2").arg(part, file.errorString()));
        }
        {
            db::Connection c;
            c.setAcceptNewDatabase(true);
            c.open(linkOf(QStringLiteral("Provider=SQLite;Data Source=") + part));
            generate(c);
            c.close();
        }
        // A -wal file left after close would hold rows that the renamed main file lacks, so this
        // case counts as a failed generation.
        if (QFile::exists(part + QStringLiteral("-wal")))
            fail(QStringLiteral("%1 was not checkpointed on close").arg(part));
        // The rename is the last step, so only a complete, checkpointed file ever carries the
        // final name.
        if (!QFile::rename(part, path))
            fail(QStringLiteral("cannot rename %1 to %2").arg(part, path));
    }
    auto c = std::make_unique<db::Connection>();
    c->open(linkOf(QStringLiteral("Provider=SQLite;Data Source=") + path));
    return c;
}

} // namespace

bool onPostgres()
{
    // Only a GOODS_TEST_ENGINE equal to postgresql, in any letter case, selects PostgreSQL; unset
    // or any other value means SQLite.
    return qEnvironmentVariable("GOODS_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<db::Connection> openBenchDatabase()
{
    // Either path returns an open connection to a database that a finished run of generate filled.
    std::unique_ptr<db::Connection> c = onPostgres() ? openPostgres() : openSqlite();
    // A database generated by an earlier build is kept: it takes the schema steps made since.
    database::upgradeSchema(*c);
    return c;
}

} // namespace bench
