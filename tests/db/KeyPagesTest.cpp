#include "DataSource.h"
#include "DbFixture.h"

// A result read from its last row by key, a page at a time, the earlier rows going in front.
class KeyPagesTest : public DbFixture {
protected:
    static constexpr int total = 60;

    void SetUp() override
    {
        DbFixture::SetUp();
        con->beginTransaction();
        for (int i = 1; i <= total; ++i)
            addItem(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("n"), i);
        con->commit();
    }

    // Items up to qty (their ids run with their qty), read backwards: 10 rows at open, 7 a slice.
    std::unique_ptr<db::DataSet> backwards(int upTo = total)
    {
        auto set = query(QStringLiteral("SELECT fID, fCode, fQty FROM vItem WHERE fQty <= :upTo"));
        set->param(QStringLiteral("upTo")).value = upTo;
        set->setReadInSlices(10, 7);
        set->setReadBackwards(QStringLiteral("fID"));
        return set;
    }

    static QStringList codes(const db::DataSet& set) { return texts(set, 1); }

    QStringList allCodes(int upTo = total)
    {
        auto whole = query(QStringLiteral("SELECT fCode FROM tItem WHERE fQty <= :upTo ORDER BY fID"));
        whole->param(QStringLiteral("upTo")).value = upTo;
        whole->open();
        return texts(*whole, 0);
    }

    QString code(const db::DataSet& set) const { return set.field(QStringLiteral("fCode")).asString(); }
};

// The last rows are there at open, in key order; the earlier ones come in front from the event
// loop, page after page (10, 20, 40 rows: a page that ends the rows exactly, one that is short, one
// result smaller than the first page), while the current row stays the one the user is on.
TEST_F(KeyPagesTest, LastRowsAtOpenEarlierOnesInFront)
{
    for (const int upTo : {total, 30, 5}) {
        SCOPED_TRACE(upTo);
        auto set = backwards(upTo);
        db::DataSource source(set.get());
        int dataNotices = 0;
        int finished = 0;
        QObject::connect(&source, &db::DataSource::dataChanged, [&](db::Field* f) { dataNotices += f ? 0 : 1; });
        QObject::connect(&source, &db::DataSource::readFinished, [&] { ++finished; });
        set->open();
        const QStringList all = allCodes(upTo);
        EXPECT_EQ(codes(*set), all.mid(std::max(0, upTo - 10)));
        set->last();
        EXPECT_EQ(code(*set), all.last());
        EXPECT_TRUE(set->eof());
        EXPECT_EQ(set->isComplete(), upTo < 10);
        const int noticesBefore = dataNotices;
        ASSERT_TRUE(settle(*set));
        EXPECT_EQ(codes(*set), all);
        EXPECT_EQ(code(*set), all.last());
        EXPECT_EQ(set->recNo(), upTo - 1);
        if (upTo > 10) {
            EXPECT_GT(dataNotices, noticesBefore); // rows in front: the sources hear of a change
            EXPECT_EQ(finished, 1);
        }
        set->prior();
        EXPECT_EQ(code(*set), all.at(upTo - 2));
    }
}

// Moves towards rows not yet read read the rest first; towards the rows read, nothing.
TEST_F(KeyPagesTest, MovesTowardsTheEarlierRowsReadTheRest)
{
    const struct {
        const char* what;
        std::function<void(db::DataSet&)> run;
        int recNo;
    } cases[] = {
        {"first", [](db::DataSet& s) { s.first(); }, 0},
        {"prior from the first row read", [](db::DataSet& s) { s.moveTo(0); s.prior(); }, total - 11},
        {"locate an earlier row", [](db::DataSet& s) { EXPECT_TRUE(s.locate(QStringLiteral("fCode"), QStringLiteral("C003"))); }, 2},
        {"a snapshot", [](db::DataSet& s) { (void)s.snapshot(); }, total - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = backwards();
        set->open();
        set->last();
        ASSERT_FALSE(set->isComplete());
        c.run(*set);
        EXPECT_TRUE(set->isComplete());
        EXPECT_EQ(codes(*set), allCodes());
        EXPECT_EQ(set->recNo(), c.recNo);
    }
    // Stepping back over the rows read and on past them: one row at a time, no row missed.
    auto set = backwards();
    set->open();
    set->last();
    QStringList seen{code(*set)};
    for (int i = 1; i < total; ++i) {
        set->prior();
        seen.prepend(code(*set));
    }
    EXPECT_EQ(seen, allCodes());
    set->prior();
    EXPECT_TRUE(set->bof());
    // Moving on from the last row reads nothing.
    auto again = backwards();
    again->open();
    again->last();
    again->next();
    EXPECT_TRUE(again->eof());
    EXPECT_FALSE(again->isComplete());
    // New SQL reads forward again.
    again->close();
    again->setSql(QStringLiteral("SELECT fID, fCode FROM tItem ORDER BY fID DESC"));
    again->open();
    EXPECT_EQ(code(*again), QStringLiteral("C060"));
    EXPECT_FALSE(again->readsBackwards());
}

// A read stopped between or inside pages leaves the connection usable, in and outside a
// transaction; rows written meanwhile are seen as their page finds them, none twice.
TEST_F(KeyPagesTest, StoppedOrChangedMeanwhile)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside");
        if (inTransaction)
            con->beginTransaction();
        auto set = backwards();
        set->open();
        QCoreApplication::processEvents(); // a slice: the second page read partly
        ASSERT_FALSE(set->isComplete());
        set->requery();
        set->close();
        addItem(QStringLiteral("X01"), QStringLiteral("after"), 100);
        if (inTransaction)
            con->commit();
        EXPECT_EQ(allCodes(1000).size(), total + 1);
        con->execute(QStringLiteral("DELETE FROM tItem WHERE fName = 'after'"));
    }

    auto set = backwards();
    set->open();
    ASSERT_FALSE(set->isComplete());
    con->execute(QStringLiteral("DELETE FROM tItem WHERE fCode = 'C005'"));
    con->execute(QStringLiteral("UPDATE tItem SET fCode = 'Y055' WHERE fCode = 'C055'")); // read already
    con->execute(QStringLiteral("UPDATE tItem SET fCode = 'Y020' WHERE fCode = 'C020'")); // not yet
    addItem(QStringLiteral("X02"), QStringLiteral("new"), 1); // a key after the rows read
    ASSERT_TRUE(settle(*set));
    QStringList expected;
    for (int i = 1; i <= total; ++i)
        if (i != 5)
            expected << (i == 20 ? QStringLiteral("Y020") : QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(codes(*set), expected);
}

// Between slices nothing stays open on the session: another session's write is seen at once, and
// this session writes after it (an SQLite read left open would hold the older snapshot and refuse).
TEST_F(KeyPagesTest, NothingOpenBetweenSlices)
{
    auto set = backwards();
    set->open();
    QCoreApplication::processEvents();
    ASSERT_FALSE(set->isComplete());
    auto other = tdb->connect();
    other->execute(QStringLiteral("UPDATE tItem SET fName = 'o' WHERE fCode = 'C059'"));
    EXPECT_EQ(con->scalar(QStringLiteral("SELECT fName FROM tItem WHERE fCode = 'C059'")).toString(), QStringLiteral("o"));
    {
        db::TransactionScope scope(*con);
        addItem(QStringLiteral("Z01"), QStringLiteral("w"), 100);
        scope.commit();
    }
    EXPECT_EQ(count(QStringLiteral("tItem")), total + 1);
    ASSERT_TRUE(settle(*set));
    EXPECT_EQ(codes(*set), allCodes());
}
