#include "DataSource.h"
#include "DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// A result read in slices: the first rows at open, the rest from the event loop. More rows than
// PostgreSQL's cursor hands out in its first two batches, so reads are stopped or interleaved
// while the cursor is still open.
class SlicesTest : public DbFixture {
protected:
    static constexpr int total = 1100;

    void SetUp() override
    {
        DbFixture::SetUp();
        con->beginTransaction();
        for (int i = 0; i < total; ++i)
            addItem(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("n"), i + 0.25);
        con->commit();
    }

    std::unique_ptr<db::DataSet> sliced(int first = 10, int each = 7)
    {
        auto set = query(QStringLiteral("SELECT fCode, fQty FROM tItem ORDER BY fCode"));
        set->setReadInSlices(first, each);
        return set;
    }

    static QStringList codes(const db::DataSet& set) { return texts(set, 0); }

    QStringList allCodes()
    {
        auto whole = query(QStringLiteral("SELECT fCode, fQty FROM tItem ORDER BY fCode"));
        whole->open();
        return codes(*whole);
    }
};

TEST_F(SlicesTest, FirstRowsAtOpenTheRestFromTheEventLoop)
{
    auto set = sliced();
    db::DataSource source(set.get());
    QList<std::pair<int, int>> appended;
    int finished = 0;
    QObject::connect(&source, &db::DataSource::rowsAppended, [&](int first, int count) { appended << std::pair{first, count}; });
    QObject::connect(&source, &db::DataSource::readFinished, [&] { ++finished; });
    set->open();
    EXPECT_EQ(set->recordCount(), 10);
    EXPECT_FALSE(set->isComplete());
    EXPECT_EQ(set->recNo(), 0);
    ASSERT_TRUE(settle(*set));
    EXPECT_EQ(finished, 1);
    int next = 10;
    for (const auto& [first, count] : appended) {
        EXPECT_EQ(first, next);
        EXPECT_LE(count, 7);
        next += count;
    }
    EXPECT_EQ(next, total);
    EXPECT_EQ(codes(*set), allCodes());
    double sum = 0;
    for (int r = 0; r < set->recordCount(); ++r)
        sum += set->valueAt(r, 1).toDouble();
    EXPECT_DOUBLE_EQ(sum, total * (total - 1) / 2.0 + total * 0.25);

    // A small result is whole at open.
    auto few = query(QStringLiteral("SELECT fCode FROM tItem WHERE fCode < 'C0005'"));
    few->setReadInSlices(10);
    few->open();
    EXPECT_TRUE(few->isComplete());
    EXPECT_EQ(few->recordCount(), 5);
}

// Whatever needs every row reads the rest first.
TEST_F(SlicesTest, WorkOnEveryRowReadsTheRest)
{
    const struct {
        const char* what;
        std::function<void(db::DataSet&)> run;
        int recNo;
    } cases[] = {
        {"last", [](db::DataSet& s) { s.last(); }, total - 1},
        {"locate beyond the rows read", [](db::DataSet& s) { EXPECT_TRUE(s.locate(QStringLiteral("fCode"), QStringLiteral("C0050"))); }, 50},
        {"lookup", [](db::DataSet& s) {
             EXPECT_EQ(s.lookup(QStringLiteral("fCode"), {QStringLiteral("C0059")}, QStringLiteral("fQty")).toDouble(), 59.25);
         }, 0},
        {"next past the rows read", [](db::DataSet& s) { for (int i = 0; i < 12; ++i) s.next(); }, 12},
        {"a snapshot", [](db::DataSet& s) { (void)s.snapshot(); }, 0},
        {"all with progress", [](db::DataSet& s) { EXPECT_TRUE(s.fetchAll([](int) { return true; })); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = sliced();
        set->open();
        ASSERT_FALSE(set->isComplete());
        c.run(*set);
        EXPECT_TRUE(set->isComplete());
        EXPECT_EQ(set->recordCount(), total);
        EXPECT_EQ(set->recNo(), c.recNo);
        EXPECT_EQ(codes(*set), allCodes());
    }
    // A progress that says stop leaves the read where it is; the event loop goes on with it.
    auto set = sliced();
    set->open();
    EXPECT_FALSE(set->fetchAll([](int) { return false; }));
    EXPECT_FALSE(set->isComplete());
    ASSERT_TRUE(settle(*set));
    EXPECT_EQ(codes(*set), allCodes());
}

// A read stopped halfway (closed, asked again) leaves the connection usable, in and outside a
// transaction: its statement is finished, the same SQL runs again, writes go through.
TEST_F(SlicesTest, ReadStoppedHalfwayLeavesTheConnectionUsable)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside");
        if (inTransaction)
            con->beginTransaction();
        auto set = sliced();
        set->open();
        ASSERT_FALSE(set->isComplete());
        set->requery(); // a new 查询 during the read
        EXPECT_EQ(set->recordCount(), 10);
        set->close();
        EXPECT_TRUE(set->isComplete());
        // The same statement at once, whole, on the same connection.
        EXPECT_EQ(allCodes().size(), total);
        addItem(inTransaction ? QStringLiteral("T1") : QStringLiteral("O1"), QStringLiteral("after"));
        if (inTransaction)
            con->commit();
        EXPECT_EQ(count(QStringLiteral("tItem")), total + 1);
        // Opened again it reads everything.
        set->open();
        ASSERT_TRUE(settle(*set));
        EXPECT_EQ(set->recordCount(), total + 1);
        set->close();
        con->execute(QStringLiteral("DELETE FROM tItem WHERE fName = 'after'"));
    }
    // The dataset going away mid-read ends its statement too.
    {
        auto set = sliced();
        set->open();
        ASSERT_FALSE(set->isComplete());
    }
    EXPECT_EQ(allCodes().size(), total);
}

// Other statements on the connection while rows are still coming (a save in another window) are
// neither mixed into the rows nor cut off by them.
TEST_F(SlicesTest, OtherStatementsWhileTheRowsAreComing)
{
    auto set = sliced();
    set->open();
    ASSERT_FALSE(set->isComplete());
    const QStringList before = allCodes();
    {
        db::TransactionScope scope(*con);
        addItem(QStringLiteral("A00"), QStringLiteral("new")); // sorts before the rows still to come
        scope.commit();
    }
    EXPECT_EQ(count(QStringLiteral("tItem")), total + 1);
    auto other = sliced(5, 5);
    other->open();
    ASSERT_TRUE(settle(*set));
    ASSERT_TRUE(settle(*other));
    EXPECT_EQ(codes(*set), before);
    EXPECT_EQ(other->recordCount(), total + 1);
    EXPECT_EQ(other->valueAt(0, 0).toString(), QStringLiteral("A00"));
}

// However the read ends (read to its end, stopped, taken in before another statement), it ends
// on the server too: on PostgreSQL the rows come through a cursor in a read-only transaction of
// its own, which must not stay open (it would refuse the session's writes and hold its locks).
TEST_F(SlicesTest, TheReadEndsOnTheServerWithTheRead)
{
    const bool postgres = testsupport::onPostgres();
    const int pid = postgres ? con->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() : 0;
    auto session = [&] {
        if (!postgres)
            return QString();
        return con->sibling()
            .scalar(QStringLiteral("SELECT state || ': ' || query FROM pg_stat_activity WHERE pid = :pid"),
                    {{QStringLiteral("pid"), pid}})
            .toString();
    };
    const struct {
        const char* what;
        std::function<void(db::DataSet&)> end;
        int rows;
    } ends[] = {
        {"read to its end", [](db::DataSet& s) { ASSERT_TRUE(settle(s)); }, total},
        {"closed halfway", [](db::DataSet& s) { s.close(); }, 0},
        {"taken in before another statement",
         [&](db::DataSet& s) {
             EXPECT_EQ(count(QStringLiteral("tItem")), total);
             ASSERT_TRUE(settle(s));
         },
         total},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        auto set = sliced();
        set->open();
        ASSERT_FALSE(set->isComplete());
        if (postgres) {
            EXPECT_TRUE(session().startsWith(QLatin1String("idle in transaction: FETCH"))) << qPrintable(session());
        }
        e.end(*set);
        EXPECT_EQ(set->recordCount(), e.rows);
        if (postgres) {
            EXPECT_TRUE(session().startsWith(QLatin1String("idle: "))) << qPrintable(session());
        }
    }
    // The session writes as before.
    addItem(QStringLiteral("W1"), QStringLiteral("after"));
    EXPECT_EQ(count(QStringLiteral("tItem")), total + 1);
}

// The engine is asked for the rows the reader shows first, then for a slice at a time: on
// PostgreSQL the cursor's FETCHes are of the dataset's own sizes, not a batch of the engine's.
TEST_F(SlicesTest, TheEngineFetchesTheSlicesTheReaderWants)
{
    const bool postgres = testsupport::onPostgres();
    const int pid = postgres ? con->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() : 0;
    auto lastStatement = [&] {
        return con->sibling()
            .scalar(QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = :pid"), {{QStringLiteral("pid"), pid}})
            .toString();
    };
    const struct {
        int first, each;
    } sizes[] = {{10, 7}, {200, 300}, {1, 1000}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.first << " then " << size.each);
        auto set = sliced(size.first, size.each);
        set->open();
        EXPECT_EQ(set->recordCount(), size.first);
        if (postgres) {
            EXPECT_TRUE(lastStatement().startsWith(QStringLiteral("FETCH %1 FROM").arg(size.first))) << qPrintable(lastStatement());
        }
        EXPECT_FALSE(set->fetchAll([](int) { return false; })); // one slice
        EXPECT_EQ(set->recordCount(), size.first + size.each);
        if (postgres) {
            EXPECT_TRUE(lastStatement().startsWith(QStringLiteral("FETCH %1 FROM").arg(size.each))) << qPrintable(lastStatement());
        }
        ASSERT_TRUE(settle(*set));
        EXPECT_EQ(codes(*set), allCodes());
    }
}

// The rows of a result still coming are counted by the engine with the statement's own values,
// without taking in the rest (on PostgreSQL the cursor goes on where it was); inside a
// transaction the count sees the transaction's own rows, as the result does.
TEST_F(SlicesTest, CountingLeavesTheRestToCome)
{
    const bool postgres = testsupport::onPostgres();
    const int pid = postgres ? con->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() : 0;
    auto lastStatement = [&] {
        return con->sibling()
            .scalar(QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = :pid"), {{QStringLiteral("pid"), pid}})
            .toString();
    };
    auto from = [&](double least) {
        auto set = query(QStringLiteral("SELECT fCode, fQty FROM tItem WHERE fQty >= :least ORDER BY fCode"));
        set->setReadInSlices(10, 7);
        set->param(QStringLiteral("least")).value = least;
        return set;
    };
    auto set = from(100);
    set->open();
    EXPECT_EQ(set->countRows(), total - 100);
    EXPECT_EQ(set->recordCount(), 10);
    EXPECT_FALSE(set->isComplete());
    if (postgres) {
        EXPECT_TRUE(lastStatement().startsWith(QStringLiteral("FETCH 10 FROM"))) << qPrintable(lastStatement());
    }
    ASSERT_TRUE(settle(*set));
    EXPECT_EQ(set->recordCount(), total - 100);
    EXPECT_EQ(set->countRows(), total - 100);

    con->beginTransaction();
    addItem(QStringLiteral("Z01"), QStringLiteral("uncommitted"), 500);
    auto inside = from(100);
    inside->open();
    EXPECT_EQ(inside->countRows(), total - 99);
    ASSERT_TRUE(settle(*inside));
    EXPECT_EQ(inside->recordCount(), total - 99);
    con->rollback();
}
