/*
 * Checks the two stored procedures that draw numbers. pGetInNumber gives internal ids that count
 * up separately for each bill type. pGetOutNumber gives visible numbers made of a prefix, the day
 * as yyyyMMdd and a four-digit sequence that starts again each day. Drawn numbers stay used up
 * when the caller's transaction rolls back. Drawing after the caller's transaction has written
 * succeeds on Postgres and fails at once on the other engine. Connections drawing at the same time
 * never get the same id.
 */
#include "DatabaseTest.h"

#include <QDate>
#include <QSet>
#include <thread>
#include <vector>

namespace {

class NumberingTest : public DatabaseTest {
protected:
    // Static and taking the connection as a parameter, so worker threads can draw on their own
    // connections. Passes @BillType, expects return value 0 and reads the output parameter
    // @InNumber.
    static int inNumber(db::Connection& c, int billType)
    {
        db::StoredProc proc(&c);
        proc.setProcedureName(QStringLiteral("pGetInNumber;1"));
        proc.params()["@BillType"].value = billType;
        proc.execProc();
        EXPECT_EQ(proc.returnValue(), 0);
        return proc.params().value("@InNumber").toInt();
    }

    // Draws on the fixture's connection and strips surrounding spaces from @OutNumber before it is
    // compared.
    QString outNumber(int billType)
    {
        db::StoredProc proc(con.get());
        proc.setProcedureName(QStringLiteral("pGetOutNumber"));
        proc.params()["@BillType"].value = billType;
        proc.execProc();
        EXPECT_EQ(proc.returnValue(), 0);
        return proc.params().value("@OutNumber").toString().trimmed();
    }
};

TEST_F(NumberingTest, InternalIdsCountUpPerBillType)
{
    // Each bill type has its own counter: type 5 starts at 1 although type 2 is already at 2, and
    // type 2 then goes on to 3.
    EXPECT_EQ(inNumber(*con, 2), 1);
    EXPECT_EQ(inNumber(*con, 2), 2);
    EXPECT_EQ(inNumber(*con, 5), 1);
    EXPECT_EQ(inNumber(*con, 2), 3);
}

TEST_F(NumberingTest, VisibleNumbersCarryTheDayAndADailySequence)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Bill type 2 takes the prefix SH and the other types take "B<type>-", as 7 and 3 show; on
    // 2024-01-02 the second draw for type 2 would be SH202401020002.
    EXPECT_EQ(outNumber(2), QStringLiteral("SH") + day + QStringLiteral("0001"));
    EXPECT_EQ(outNumber(2), QStringLiteral("SH") + day + QStringLiteral("0002"));
    EXPECT_EQ(outNumber(7), QStringLiteral("B7-") + day + QStringLiteral("0001"));
    // Yesterday's counter does not disturb today's.
    con->execute(QStringLiteral("INSERT INTO tBillDayNumber (fBillType, fDay, fLast) VALUES (3, 20000101, 41)"));
    // The counter row for type 3 on day 20000101, standing at 41, is not continued: today's
    // sequence for type 3 starts at 0001.
    EXPECT_EQ(outNumber(3), QStringLiteral("B3-") + day + QStringLiteral("0001"));
}

TEST_F(NumberingTest, NumbersDrawnInsideARolledBackTransactionStayUsedUp)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(inNumber(*con, 2), 1);
    con->beginTransaction();
    // Drawn inside the transaction; after the rollback the next draws are 3 and 0002, so 2 and
    // 0001 are not handed out again.
    EXPECT_EQ(inNumber(*con, 2), 2);
    EXPECT_EQ(outNumber(2), QStringLiteral("SH") + day + QStringLiteral("0001"));
    con->rollback();
    EXPECT_EQ(inNumber(*con, 2), 3);
    EXPECT_EQ(outNumber(2), QStringLiteral("SH") + day + QStringLiteral("0002"));

    // Drawn, then written and rolled back: still used up.
    con->beginTransaction();
    EXPECT_EQ(inNumber(*con, 5), 1);
    // This write shares the transaction with the draw of 1 for type 5. The rollback undoes the
    // write, but the next draw still gives 2.
    con->execute(QStringLiteral("INSERT INTO tBillDayNumber (fBillType, fDay, fLast) VALUES (9, 20000101, 1)"));
    con->rollback();
    EXPECT_EQ(inNumber(*con, 5), 2);
}

// Once the caller's transaction has written, a single-writer engine would have the drawing
// connection wait for that very transaction: the draw fails at once instead.
TEST_F(NumberingTest, DrawingAfterWritingInATransaction)
{
    // Written before the transaction begins, so the same type and day written again inside it is
    // refused.
    con->execute(QStringLiteral("INSERT INTO tBillDayNumber (fBillType, fDay, fLast) VALUES (8, 20000101, 1)"));
    con->beginTransaction();
    // A refused write changed nothing: the draw still goes through, outside the transaction.
    {
        // The comment beside it says the guard lets this caller go on in its transaction after the
        // refused statement.
        db::Connection::Recoverable recoverable(*con); // this caller goes on in the transaction
        EXPECT_THROW(con->execute(QStringLiteral("INSERT INTO tBillDayNumber (fBillType, fDay, fLast) VALUES (8, 20000101, 2)")),
                     db::DatabaseError);
    }
    // The draw goes through because the refused write left the transaction with nothing written.
    EXPECT_EQ(inNumber(*con, 3), 1);
    // From here the transaction has written a row, which is the case this test is about.
    con->execute(QStringLiteral("INSERT INTO tBillDayNumber (fBillType, fDay, fLast) VALUES (9, 20000101, 1)"));
    // On Postgres the draw succeeds. On the other engine it must throw a DatabaseError whose
    // message contains "取号" instead of waiting.
    if (testsupport::onPostgres()) {
        EXPECT_EQ(inNumber(*con, 2), 1);
    } else {
        try {
            inNumber(*con, 2);
            ADD_FAILURE() << "drawn while holding the write lock";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("取号"))) << e.what();
        }
    }
    // Whether the draw succeeded or failed, the caller's transaction is still open.
    EXPECT_TRUE(con->inTransaction());
    con->rollback();
    // On Postgres the draw at 313 used up 1, so the next id is 2. Elsewhere the failed draw used
    // nothing, so it is 1. Type 3 continues from the 1 drawn at 310.
    EXPECT_EQ(inNumber(*con, 2), testsupport::onPostgres() ? 2 : 1);
    EXPECT_EQ(inNumber(*con, 3), 2);
}

TEST_F(NumberingTest, ConnectionsDrawingAtOnceGetDistinctIds)
{
    // 4 threads of 25 draws each make 100 draws in all.
    constexpr int threads = 4;
    constexpr int perThread = 25;
    std::vector<std::vector<int>> drawn(threads);
    std::vector<std::string> errors(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each thread captures t by value and writes only to drawn[t] and errors[t], so the
        // threads share no slot.
        workers.emplace_back([&, t] {
            try {
                db::Connection c; // a connection belongs to the thread that opens it
                c.setConnectionString(tdb.connectionString());
                c.open();
                for (int i = 0; i < perThread; ++i) {
                    // Half of the draws happen inside a transaction of the caller.
                    const bool inTransaction = i % 2 == 1;
                    // Odd draws (i = 1, 3, 5 …) run inside a transaction that is committed right
                    // after, which mixes both cases under contention.
                    if (inTransaction)
                        c.beginTransaction();
                    drawn[t].push_back(inNumber(c, 2));
                    if (inTransaction)
                        c.commit();
                }
                c.close();
            } catch (const std::exception& e) {
                // The exception is kept rather than allowed to leave the thread, because an
                // exception escaping a std::thread ends the process; errors are checked after
                // join.
                errors[t] = e.what();
            }
        });
    }
    for (auto& w : workers)
        w.join();

    QSet<int> all;
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(errors[t], std::string()) << "thread " << t;
        for (int id : drawn[t])
            all.insert(id);
    }
    // 100 distinct ids, and a following draw of 101, show that every one of the 100 draws moved
    // the shared counter on by exactly one.
    EXPECT_EQ(all.size(), threads * perThread);
    EXPECT_EQ(inNumber(*con, 2), threads * perThread + 1);
}

} // namespace
