/*
 * Checks schema versions and upgrades. buildShape rebuilds the database as goods-mkdb made it at
 * an earlier version by undoing, on today's definitions, each change made since. schemaOf turns
 * the engine's catalog into sorted text lines, so two shapes can be compared as string lists. The
 * fixture builds an older database and compares its upgraded shape with a fresh one. The tests
 * cover a new database, the upgrade from each earlier version, rows that block an upgrade, a
 * refused commit, the messages a client gets for an older or newer database, and goods-mkdb
 * upgrading through a link, including two runs at once.
 */
#include "DatabaseTest.h"

#include "CommitRefusal.h"
#include "Database.h"
#include "Errors.h"
#include "Internal.h"
#include "RowReader.h"

#include <QProcess>
#include <QRegularExpression>

#include <functional>

namespace {

using testsupport::onPostgres;

// The version table is only made for versions 1 and up; a version-0 database has none, and
// schemaVersion reads such a database as 0 (see 811).
const QString kVersionTable = QStringLiteral("CREATE TABLE tSchemaVersion (fVersion INTEGER NOT NULL)");

// The database as goods-mkdb made it at an earlier version: today's definitions with the changes
// made since undone, in the order the schema took them.
void buildShape(db::Connection& c, int version)
{
    // Needed because the undoing of step 6, the number checks, only applies to SQLite's DDL.
    const bool sqlite = c.engine().name() == QLatin1String("SQLite");
    // The whole shape is built in one transaction, committed only at the end.
    db::TransactionScope scope(c);
    // Table definitions are taken by value, so changing their indexes here leaves
    // database::tables() as it is.
    for (db::TableDef t : database::tables()) {
        QList<db::IndexDef> indexes;
        for (db::IndexDef ix : t.indexes) {
            // Each condition undoes the change made by the step for the named version. For version
            // 3, for example, the conditions for < 4, < 5, < 7 and < 9 apply: ix_tproduct_fcode
            // loses uniqueness and the bill_zhxs and rtrim indexes are left out, while earlier
            // changes stay as they are today.
            if (version < 1 && ix.name == QLatin1String("ix_tunits_fname"))
                ix.unique = true;
            if (version < 2 && ix.name == QLatin1String("ix_tsellout_fdate_fno_fid"))
                ix = {QStringLiteral("ix_tsellout_fdate"), {QStringLiteral("fDate")}, false};
            if (version < 2 && ix.name.startsWith(QLatin1String("ix_tselloutsub_fid_")))
                ix = {QStringLiteral("ix_tselloutsub_fid"), {QStringLiteral("fID")}, false};
            if (version < 3
                && (ix.name == QLatin1String("ix_rdrecord_id") || ix.name == QLatin1String("ix_rdrecords_autoid")))
                ix.unique = false;
            if (version < 4 && ix.name == QLatin1String("ix_tproduct_fcode"))
                ix.unique = false;
            // continue drops the index altogether, because these indexes did not exist before that
            // version.
            if (version < 5 && ix.name == QLatin1String("ix_bill_zhxs_fcode"))
                continue;
            if (version < 7 && ix.name.startsWith(QLatin1String("ix_tsellout_rtrim_")))
                continue;
            if (version < 9 && ix.name == QLatin1String("ix_tproduct_rtrim_fcode"))
                continue;
            indexes << ix;
        }
        t.indexes = indexes;
        for (QString statement : c.engine().tableDdl(t)) {
            // SQLite's number columns took any text before they were checked.
            if (version < 6 && sqlite)
                statement.remove(
                    QRegularExpression(QStringLiteral(" CONSTRAINT \\w+ CHECK \\(typeof\\(\\w+\\) IN \\([^)]*\\)\\)")));
            c.execute(statement);
        }
    }
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression shch(QStringLiteral("^CREATE VIEW VIEW_SHCH "));
    for (const QString& statement : database::detail::viewStatements(c.engine().name())) {
        // Before version 8, VIEW_SHCH was defined on rtrim and "<> ''", in place of today's
        // statement.
        if (version < 8 && shch.match(statement).hasMatch())
            c.execute(QStringLiteral("CREATE VIEW VIEW_SHCH AS SELECT DISTINCT rtrim(fShch) AS fShch FROM tSellOut "
                                     "WHERE rtrim(fShch) <> ''"));
        else
            c.execute(statement);
    }
    // The initial user row, which every shape holds.
    c.execute(QStringLiteral("INSERT INTO tuser (fCode, fName) VALUES ('001', '系统管理员')"));
    // Version 0 has no tSchemaVersion table at all.
    if (version > 0) {
        c.execute(kVersionTable);
        c.execute(QStringLiteral("INSERT INTO tSchemaVersion (fVersion) VALUES (:v)"), {{"v", version}});
    }
    scope.commit();
}

// Every table, column, index, view and trigger as the engine keeps them.
QStringList schemaOf(db::Connection& c)
{
    // On SQLite this reads sqlite_master with lowercased names and double quotes removed. On
    // Postgres it reads indexes, views, and columns with their type, precision, scale, nullability
    // and default from the current schema. Both lists are sorted, so equal shapes give equal
    // lists.
    const QString sql =
        c.engine().name() == QLatin1String("SQLite")
            // A table made anew and renamed keeps its name in quotes.
            ? QStringLiteral("SELECT type || ' ' || lower(name) || ': ' || replace(sql, '\"', '') FROM sqlite_master "
                             "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, lower(name)")
            : QStringLiteral(
                "SELECT x FROM ("
                "SELECT 'index ' || indexname || ': ' || indexdef AS x FROM pg_indexes WHERE schemaname = "
                "current_schema() "
                "UNION ALL SELECT 'view ' || viewname || ': ' || definition FROM pg_views WHERE schemaname = "
                "current_schema() "
                "UNION ALL SELECT 'column ' || table_name || '.' || column_name || ': ' || data_type || ' ' "
                "|| COALESCE(numeric_precision::text, '') || ' ' || COALESCE(numeric_scale::text, '') "
                "|| ' ' || is_nullable || ' ' || COALESCE(column_default, '') "
                "FROM information_schema.columns WHERE table_schema = current_schema()) s ORDER BY x");
    QStringList out;
    std::unique_ptr<db::RowReader> rows = c.select(sql);
    while (rows->next())
        out << rows->value(0).toString();
    return out;
}

class SchemaVersionTest : public ::testing::Test {
protected:
    // An empty database on the engine under test, built in the shape of the given version.
    std::unique_ptr<db::Connection> olderDatabase(int version)
    {
        // Each call replaces the previous older database, which is released. The new one lives
        // until the next call or the end of the test, so older->udlPath() refers to the latest
        // shape.
        older = std::make_unique<testsupport::TestDatabase>(false);
        std::unique_ptr<db::Connection> c = older->connect();
        buildShape(*c, version);
        return c;
    }

    QStringList currentSchema()
    {
        // A database built the normal way, kept only long enough to read its schema.
        testsupport::TestDatabase fresh;
        return schemaOf(*fresh.connect());
    }

    std::unique_ptr<testsupport::TestDatabase> older;
};

TEST_F(SchemaVersionTest, ANewDatabaseIsAtTheCurrentVersion)
{
    testsupport::TestDatabase fresh;
    auto c = fresh.connect();
    // On a database already at the current version the check passes, and upgradeSchema changes
    // nothing and returns the current version, since it returns the version it started from.
    EXPECT_EQ(database::schemaVersion(*c), database::currentSchemaVersion());
    EXPECT_NO_THROW(database::checkSchemaVersion(*c, fresh.udlPath()));
    EXPECT_EQ(database::upgradeSchema(*c), database::currentSchemaVersion());
}

// From each earlier shape the upgrade ends in the shape of a new database, with every row kept and
// the keys given out before never given again; a session opened before it works on the new shape.
TEST_F(SchemaVersionTest, EachEarlierShapeIsUpgradedToTheCurrentOne)
{
    const QStringList expected = currentSchema();
    // Every version from 0 up to one below the current one.
    for (int version = 0; version < database::currentSchemaVersion(); ++version) {
        SCOPED_TRACE(version);
        auto c = olderDatabase(version);
        EXPECT_EQ(database::schemaVersion(*c), version);
        // The old shape must differ from the current one, or the upgrade from that version would
        // prove nothing.
        EXPECT_NE(schemaOf(*c), expected);
        if (!onPostgres() && version < 6) {
            // Before version 6, SQLite takes text in a number column. The row is deleted again so
            // it cannot block the upgrade.
            EXPECT_NO_THROW(c->execute(QStringLiteral("INSERT INTO print_temp (fQty) VALUES ('x')")));
            c->execute(QStringLiteral("DELETE FROM print_temp"));
        }
        c->execute(QStringLiteral("INSERT INTO tcustomer (fCode, fName) VALUES ('C1', '客户')"));
        c->execute(QStringLiteral(
            "INSERT INTO tProduct (fCode, fName, fWholePrice) VALUES ('P1', '螺丝', 12.5), ('P2', '螺母', 3)"));
        // P2 is deleted, so its fID is the highest given out. After the upgrade, P3 must get a
        // higher id, which shows the rebuilt tables remember ids given out before.
        const int gone = c->scalar(QStringLiteral("SELECT fID FROM tProduct WHERE fCode = 'P2'")).toInt();
        c->execute(QStringLiteral("DELETE FROM tProduct WHERE fID = :id"), {{"id", gone}});
        c->execute(QStringLiteral("INSERT INTO tSellOut (fID, fNO, fCustomerID, fShch) VALUES "
                                  "(7, 'N7', (SELECT fID FROM tcustomer), '粤A1 ')"));
        c->execute(QStringLiteral("INSERT INTO tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) "
                                  "VALUES (7, (SELECT fID FROM tProduct WHERE fCode = 'P1'), 2, 12.5, 25)"));
        // The unit name 个 is written once here and again after the upgrade (840), which must pass
        // even though names were unique below version 1.
        c->execute(QStringLiteral("INSERT INTO tUnits (fName) VALUES ('个')"));
        // A second session opened before the upgrade and used after it, to show that it sees the
        // new shape.
        auto other = older->connect();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM vProduct")).toInt(), 1);

        // The return value is the version the upgrade started from.
        EXPECT_EQ(database::upgradeSchema(*c), version);

        EXPECT_EQ(database::schemaVersion(*c), database::currentSchemaVersion());
        EXPECT_EQ(schemaOf(*c), expected);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT fWholePrice FROM tProduct WHERE fCode = 'P1'")).toDouble(), 12.5);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT fMoney FROM tSellOutSub WHERE fID = 7")).toDouble(), 25.0);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT fShch FROM VIEW_SHCH")).toString(), QStringLiteral("粤A1"));
        c->execute(QStringLiteral("INSERT INTO tProduct (fCode, fName) VALUES ('P3', '垫圈')"));
        EXPECT_GT(c->scalar(QStringLiteral("SELECT fID FROM tProduct WHERE fCode = 'P3'")).toInt(), gone);
        // Units may share a name; a product code may not, now also for the session opened before.
        EXPECT_NO_THROW(c->execute(QStringLiteral("INSERT INTO tUnits (fName) VALUES ('个')")));
        // The duplicate product code is refused through the session opened before the upgrade.
        EXPECT_THROW(other->execute(QStringLiteral("INSERT INTO tProduct (fCode) VALUES ('P1')")), db::DatabaseError);
        EXPECT_EQ(other
                      ->scalar(QStringLiteral("SELECT fCode FROM vProduct WHERE fID = :id"),
                               {{"id", c->scalar(QStringLiteral("SELECT fID FROM tProduct WHERE fCode = 'P3'"))}})
                      .toString(),
                  QStringLiteral("P3"));
        if (!onPostgres()) {
            // After the upgrade SQLite refuses text in a number column.
            EXPECT_THROW(c->execute(QStringLiteral("UPDATE tProduct SET fWholePrice = 'abc'")), db::DatabaseError);
        }
    }
}

// Rows in the way of a step are all named at once, and nothing changes: not even the steps before.
TEST_F(SchemaVersionTest, RowsInTheWayAreNamedAndNothingChanges)
{
    auto c = olderDatabase(0);
    // Version 0 with rows that block later steps: 'A1' and 'A1  ' count as one product code,
    // bill_zhxs repeats U1, rdrecord repeats id 5, and on SQLite print_temp holds the text 'zwei'
    // in fQty.
    c->execute(QStringLiteral(
        "INSERT INTO tProduct (fCode, fName) VALUES ('A1', '螺丝'), ('A1  ', '螺丝二'), ('B1', '螺母')"));
    c->execute(QStringLiteral("INSERT INTO bill_zhxs (fCode, fName, fRate) VALUES ('U1', '箱', 12), ('U1', '盒', 6)"));
    c->execute(QStringLiteral("INSERT INTO rdrecord (id, ccode) VALUES (5, 'X'), (5, 'Y')"));
    if (!onPostgres())
        c->execute(QStringLiteral("INSERT INTO print_temp (fID, fQty) VALUES (9, 'zwei')"));
    const QStringList before = schemaOf(*c);
    // Gives a product's fID as text by its name, for building the expected message.
    const auto ids = [&](const QString& code) {
        return c->scalar(QStringLiteral("SELECT fID FROM tProduct WHERE fName = :n"), {{"n", code}}).toString();
    };

    try {
        database::upgradeSchema(*c);
        FAIL() << "upgraded over rows in the way";
    } catch (const db::Exception& e) {
        const QString text = e.message();
        // A single message names every blocking row: the product codes, the bill_zhxs code, the
        // rdrecord id and the print_temp value.
        EXPECT_TRUE(text.contains(QStringLiteral("产品代码重复"))) << e.what();
        EXPECT_TRUE(
            text.contains(QStringLiteral("“A1”：fID %1（螺丝）、fID %2（螺丝二）").arg(ids("螺丝"), ids("螺丝二"))))
            << e.what();
        // B1 is not a duplicate, so it is not named.
        EXPECT_FALSE(text.contains(QStringLiteral("B1"))) << e.what();
        EXPECT_TRUE(text.contains(QStringLiteral("bill_zhxs）：代码“U1”"))) << e.what();
        EXPECT_TRUE(text.contains(QStringLiteral("rdrecord）的单据重复：id 5（2 行）"))) << e.what();
        if (!onPostgres()) {
            EXPECT_TRUE(text.contains(QStringLiteral("print_temp.fQty 中有不是数值的内容：fLineID 1 的值“zwei”")))
                << e.what();
        }
    }
    // Neither the version nor the shape has changed, so steps that could have run before the
    // blocked one were not kept either.
    EXPECT_EQ(database::schemaVersion(*c), 0);
    EXPECT_EQ(schemaOf(*c), before);

    // Once the rows are put right it goes through.
    c->execute(QStringLiteral("UPDATE tProduct SET fCode = 'A2' WHERE fName = '螺丝二'"));
    c->execute(QStringLiteral("DELETE FROM bill_zhxs WHERE fName = '盒'"));
    c->execute(QStringLiteral("DELETE FROM rdrecord WHERE ccode = 'Y'"));
    c->execute(QStringLiteral("DELETE FROM print_temp"));
    // After the rows are put right, the upgrade starts again from version 0 and reaches the
    // current version.
    EXPECT_EQ(database::upgradeSchema(*c), 0);
    EXPECT_EQ(database::schemaVersion(*c), database::currentSchemaVersion());
}

// A step whose commit is refused leaves the database as it was, and the next run goes on from there.
TEST_F(SchemaVersionTest, ARefusedCommitLeavesTheStepUntaken)
{
    const int last = database::currentSchemaVersion();
    // Two versions behind, so the upgrade has two steps. refuseCommits is set up with
    // tSchemaVersion, and afterwards neither step may remain.
    auto c = olderDatabase(last - 2);
    const QStringList before = schemaOf(*c);
    testsupport::refuseCommits(*c, QStringLiteral("tSchemaVersion"));
    EXPECT_THROW(database::upgradeSchema(*c), db::Exception);
    testsupport::allowCommits(*c, QStringLiteral("tSchemaVersion"));
    EXPECT_EQ(database::schemaVersion(*c), last - 2);
    EXPECT_EQ(schemaOf(*c), before);

    // With commits allowed again, the upgrade starts over from last - 2 and ends in the current
    // shape.
    EXPECT_EQ(database::upgradeSchema(*c), last - 2);
    EXPECT_EQ(schemaOf(*c), currentSchema());
}

// The client's check: the current version passes, an older one names the command that upgrades
// it, a newer one asks for a newer program.
TEST_F(SchemaVersionTest, OtherVersionsAreRefusedWithWhatToDo)
{
    // A version-3 database. The client check must name version 3 and end with the goods-mkdb --udl
    // command for this very link.
    auto c = olderDatabase(3);
    const QString udl = older->udlPath();
    try {
        database::checkSchemaVersion(*c, udl);
        FAIL() << "an older database was taken";
    } catch (const db::Exception& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("请先升级数据库：goods-mkdb --udl ") + udl)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("版本 3"))) << e.what();
    }
    // One above the current version: both the client check and the upgrade refuse it and ask for a
    // newer program, and the stored version stays as it was.
    const int newer = database::currentSchemaVersion() + 1;
    c->execute(QStringLiteral("UPDATE tSchemaVersion SET fVersion = :v"), {{"v", newer}});
    for (const auto& check : std::initializer_list<std::function<void()>>{
             [&] { database::checkSchemaVersion(*c, udl); }, [&] { database::upgradeSchema(*c); }}) {
        try {
            check();
            ADD_FAILURE() << "a newer database was taken";
        } catch (const db::Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("请使用新版本的程序"))) << e.what();
        }
    }
    EXPECT_EQ(database::schemaVersion(*c), newer);
}

struct MkdbRun {
    int exitCode = -1;
    QString output;
};

// Waits up to two minutes and reads the merged output; exit code -1 marks a run that did not end
// normally. Starting is kept in a separate function so that two runs can be started before either
// is waited for.
MkdbRun finish(QProcess& p)
{
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

void startMkdb(QProcess& p, const QStringList& args)
{
    p.setProgram(QStringLiteral(GOODS_MKDB));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
}

// goods-mkdb --udl upgrades the database a link names; two runs at once take turns, and a run on a
// database at the current version, or on one whose rows are in the way, says so and fails.
TEST_F(SchemaVersionTest, MkdbUpgradesTheDatabaseALinkNames)
{
    auto c = olderDatabase(0);
    // Closed so that this test's own connection does not hold the database while the two runs go
    // on.
    c->close();
    const QStringList args = {QStringLiteral("--udl"), older->udlPath()};
    QProcess first;
    QProcess second;
    startMkdb(first, args);
    // Both runs are started before either is waited for, so they run at the same time and must
    // take turns.
    startMkdb(second, args);
    const MkdbRun a = finish(first);
    const MkdbRun b = finish(second);
    // The later run may find some steps taken, or all of them.
    const QString upgraded = QStringLiteral("to %1\n").arg(database::currentSchemaVersion());
    for (const MkdbRun& run : {a, b})
        EXPECT_TRUE((run.exitCode == 0 && run.output.contains(upgraded))
                    || (run.exitCode == 1 && run.output.contains(QStringLiteral("at the current version"))))
            << run.exitCode << ": " << run.output.toStdString();
    // At least one of the two runs reports starting from version 0.
    EXPECT_TRUE((a.output + b.output).contains(QStringLiteral("from version 0 to")))
        << (a.output + b.output).toStdString();
    c->open();
    EXPECT_EQ(database::schemaVersion(*c), database::currentSchemaVersion());
    EXPECT_EQ(schemaOf(*c), currentSchema());
    c->close();

    // A third run, on a database now at the current version, says so and exits with 1.
    QProcess again;
    startMkdb(again, args);
    const MkdbRun current = finish(again);
    EXPECT_EQ(current.exitCode, 1);
    EXPECT_TRUE(current.output.contains(QStringLiteral("at the current version"))) << current.output.toStdString();

    // A fresh version-3 database with product code A1 twice. The product-code step (the one at <
    // 4) is blocked, so goods-mkdb names code A1, exits with 1 and leaves the version at 3.
    auto d = olderDatabase(3);
    d->execute(QStringLiteral("INSERT INTO tProduct (fCode, fName) VALUES ('A1', '螺丝'), ('A1', '螺母')"));
    d->close();
    QProcess refused;
    startMkdb(refused, {QStringLiteral("--udl"), older->udlPath()});
    const MkdbRun r = finish(refused);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("代码“A1”"))) << r.output.toStdString();
    d->open();
    EXPECT_EQ(database::schemaVersion(*d), 3);
}

} // namespace
