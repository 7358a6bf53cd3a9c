#include "DatabaseTest.h"

#include "Errors.h"
#include "ExclusiveRun.h"

#include <QProcess>
#include <QThread>

namespace {

using database::ExclusiveRun;

const QString kBusy = QStringLiteral("另一个工作站正在导入用友数据，请等它完成后再导入。");

using ExclusiveRunTest = DatabaseTest;

QString refusal(db::Connection& c)
{
    try {
        ExclusiveRun turn(c, ExclusiveRun::Job::ErpImport);
    } catch (const db::Exception& e) {
        return e.message();
    }
    return {};
}

// Two sessions of one program: one turn at a time, given back on release or destruction.
TEST_F(ExclusiveRunTest, OneSessionAtATime)
{
    std::unique_ptr<db::Connection> other = tdb.connect();
    {
        ExclusiveRun turn(*con, ExclusiveRun::Job::ErpImport);
        EXPECT_EQ(refusal(*other), kBusy);
        // Transactions of the holder keep it.
        con->beginTransaction();
        con->execute(QStringLiteral("INSERT INTO tUnits (fName) VALUES ('台')"));
        con->rollback();
        EXPECT_EQ(refusal(*other), kBusy);
        turn.release();
        EXPECT_EQ(refusal(*other), QString());
        ExclusiveRun again(*con, ExclusiveRun::Job::ErpImport);
        EXPECT_EQ(refusal(*other), kBusy);
    }
    EXPECT_EQ(refusal(*other), QString());
}

// Another workstation holds the turn and dies: the engine gives it back, nobody has to clear it.
TEST_F(ExclusiveRunTest, AHolderThatDiesGivesItBack)
{
    QProcess holder;
    holder.start(QStringLiteral(GOODS_HOLD_TURN), {tdb.udlPath()});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));
    EXPECT_EQ(refusal(*con), kBusy);

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    // The server notices the lost client on its own time.
    QString last = kBusy;
    for (int i = 0; i < 100 && !last.isEmpty(); ++i) {
        last = refusal(*con);
        if (!last.isEmpty())
            QThread::msleep(100);
    }
    EXPECT_EQ(last, QString());
}

} // namespace
