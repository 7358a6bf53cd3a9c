#include "DbFixture.h"
#include "StoredProc.h"

#include <QDate>

class ConnectionTest : public DbFixture {};

TEST_F(ConnectionTest, OneSharedTransactionPerConnection)
{
    auto a = query(QStringLiteral("select * from tItem"));
    auto b = query(QStringLiteral("select * from tItem"));
    a->open();
    b->open();
    EXPECT_FALSE(con->inTransaction());
    con->beginTransaction();
    EXPECT_THROW(con->beginTransaction(), db::DatabaseError); // begin only when none is open
    a->append();
    a->field(QStringLiteral("fCode")).setValue(QStringLiteral("T1"));
    a->post();
    b->append();
    b->field(QStringLiteral("fCode")).setValue(QStringLiteral("T2"));
    b->post();
    con->rollback(); // ends whatever is open, for both datasets
    EXPECT_FALSE(con->inTransaction());
    EXPECT_EQ(count(QStringLiteral("tItem")), 0);
    con->rollback(); // nothing open: nothing happens
    con->commit();

    {
        db::TransactionScope scope(*con);
        addItem(QStringLiteral("S"), QStringLiteral("scope"));
        scope.commit();
    }
    {
        db::TransactionScope scope(*con);
        addItem(QStringLiteral("U"), QStringLiteral("undone"));
    }
    EXPECT_EQ(count(QStringLiteral("tItem")), 1);
}

TEST_F(ConnectionTest, QueriesInsideATransactionReadEveryRow)
{
    con->beginTransaction();
    for (const char* code : {"R1", "R2", "R3"})
        addItem(QString::fromLatin1(code), QStringLiteral("r"));
    QSqlQuery q = con->run(QStringLiteral("select fCode from tItem order by fCode"));
    int rows = 0;
    while (q.next())
        ++rows;
    EXPECT_EQ(rows, 3);
    auto s = query(QStringLiteral("select * from tItem"));
    s->open();
    EXPECT_EQ(s->recordCount(), 3);
    con->commit();
}

TEST_F(ConnectionTest, FailedStatementLeavesTheTransactionUsable)
{
    addItem(QStringLiteral("A"), QStringLiteral("a"));
    con->beginTransaction();
    addItem(QStringLiteral("B"), QStringLiteral("b"));
    EXPECT_THROW(addItem(QStringLiteral("A"), QStringLiteral("dup")), db::DatabaseError);
    ASSERT_EQ(con->errors().size(), 1);
    addItem(QStringLiteral("C"), QStringLiteral("c"));
    con->commit();
    EXPECT_EQ(count(QStringLiteral("tItem")), 3);
}

TEST_F(ConnectionTest, ClosingRollsBackAndClosesDatasets)
{
    auto s = query(QStringLiteral("select * from tItem"));
    s->open();
    con->beginTransaction();
    s->append();
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("X"));
    s->post();
    s->append(); // pending edit lost with the close
    con->close();
    EXPECT_FALSE(s->isActive());
    EXPECT_FALSE(con->inTransaction());

    con->setConnectionString(tdb->connectionString());
    con->open();
    EXPECT_FALSE(s->isActive()); // reopening the connection does not reopen datasets
    EXPECT_EQ(count(QStringLiteral("tItem")), 0);
    s->open();
    EXPECT_EQ(s->recordCount(), 0);
}

TEST_F(ConnectionTest, DatasetOpenReconnectsAClosedConnection)
{
    con->setConnectionString(tdb->connectionString());
    con->close();
    auto s = query(QStringLiteral("select * from tItem"));
    s->open();
    EXPECT_TRUE(con->isOpen());
}

TEST_F(ConnectionTest, StoredProcedureParametersAndRows)
{
    db::Catalog::instance().addProcedure(
        {QStringLiteral("pTestItems"),
         {{QStringLiteral("@Prefix"), db::ParamDirection::Input, db::FieldType::String, 10},
          {QStringLiteral("@Count"), db::ParamDirection::Output, db::FieldType::Integer}},
         [](db::ProcContext& ctx) {
             const db::Params binds{{QStringLiteral("p"), ctx.text(QStringLiteral("@Prefix")) + u'%'}};
             ctx.setOut(QStringLiteral("@Count"),
                        ctx.connection().scalar(QStringLiteral("select COUNT(*) from tItem where fCode like :p"), binds));
             ctx.setReturnValue(7);
             ctx.setResult(QStringLiteral("select fCode, fQty from tItem where fCode like :p order by fCode"), binds);
         }});
    addItem(QStringLiteral("K1"), QStringLiteral("k"), 1.5);
    addItem(QStringLiteral("K2"), QStringLiteral("k"), 2);
    addItem(QStringLiteral("L1"), QStringLiteral("l"));

    db::StoredProc proc(con.get());
    proc.setProcedureName(QStringLiteral("pTestItems;1"));
    proc.params()[QStringLiteral("@prefix")].value = QStringLiteral("K");
    proc.execProc();
    EXPECT_EQ(proc.params().value(QStringLiteral("@Count")).toInt(), 2);
    EXPECT_EQ(proc.returnValue(), 7);
    proc.open();
    ASSERT_EQ(proc.recordCount(), 2);
    proc.last();
    EXPECT_EQ(proc.field(QStringLiteral("fcode")).asString(), QStringLiteral("K2"));
    EXPECT_DOUBLE_EQ(proc.field(QStringLiteral("fQty")).asFloat(), 2.0);
    EXPECT_THROW(proc.setProcedureName(QStringLiteral("pMissing")), db::DatabaseError);
}

TEST_F(ConnectionTest, DestroyedConnectionLeavesNoDatasetPointingAtIt)
{
    std::vector<std::unique_ptr<db::DataSet>> sets;
    for (int i = 0; i < 5; ++i) {
        sets.push_back(query(QStringLiteral("select * from tItem")));
        sets.back()->open();
    }
    con.reset();
    for (const auto& s : sets) {
        EXPECT_EQ(s->connection(), nullptr);
        EXPECT_FALSE(s->isActive());
    }
}
