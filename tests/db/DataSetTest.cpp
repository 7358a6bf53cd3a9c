/*
 * Exercises db::DataSet over the fixture's tItem and tLine tables. The tests cover cursor movement
 * with its bof and eof flags, the browse, edit and insert states with their event order, field
 * checks, post-error handling, calculated and lookup fields, locate and lookup, bound parameters,
 * writes through a view, master-detail linking through a db::DataSource, and batch caching.
 * DataSetTest starts from items A, B and C, and MasterDetailTest adds two lines under A and one
 * under B. Results are checked against the table itself through con->scalar and count, which
 * separates what a DataSet wrote from what it only holds in memory.
 */
#include "DataSource.h"
#include "DbFixture.h"

#include <QDateTime>
#include <string>
#include <vector>

using db::DataSet;
using db::DataSetState;

namespace {

// Stores the name of each attached event as it fires, so a test can compare the exact order. take
// returns the names gathered since the last call and empties the list, so each step is checked on
// its own.
struct Recorder {
    std::vector<std::string> events;
    void attach(DataSet& s)
    {
        // rec makes a handler that captures the event's name; the name is a string literal, so the
        // stored pointer stays valid.
        auto rec = [this](const char* name) { return [this, name](DataSet&) { events.push_back(name); }; };
        s.beforeInsert = rec("beforeInsert");
        s.afterInsert = rec("afterInsert");
        s.onNewRecord = rec("newRecord");
        s.beforeEdit = rec("beforeEdit");
        s.afterEdit = rec("afterEdit");
        s.beforePost = rec("beforePost");
        s.afterPost = rec("afterPost");
        s.beforeCancel = rec("beforeCancel");
        s.afterCancel = rec("afterCancel");
        s.beforeDelete = rec("beforeDelete");
        s.afterDelete = rec("afterDelete");
        s.beforeScroll = rec("beforeScroll");
        s.afterScroll = rec("afterScroll");
    }
    std::vector<std::string> take()
    {
        auto out = events;
        events.clear();
        return out;
    }
};

using Strings = std::vector<std::string>;

} // namespace

class DataSetTest : public DbFixture {
protected:
    // Items are added in code order, so a query ordered by fCode has A on row 0, B on row 1 and C
    // on row 2.
    void SetUp() override
    {
        DbFixture::SetUp();
        addItem(QStringLiteral("A"), QStringLiteral("甲"), 1);
        addItem(QStringLiteral("B"), QStringLiteral("乙"), 2);
        addItem(QStringLiteral("C"), QStringLiteral("丙"), 3);
    }
};

TEST_F(DataSetTest, BofEofFollowTheClassicRules)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    // Each step names an operation, the row expected after it and both flags. From row 2, the
    // first next sets eof but keeps the cursor on C, and a further next changes nothing. prior
    // clears eof, and prior from row 0 sets bof without moving. last sets eof and first sets bof,
    // although both land on a real row.
    const struct {
        const char* op;
        int row;
        bool bof, eof;
    } steps[] = {
        {"open", 0, true, false},  {"next", 1, false, false},  {"next", 2, false, false}, {"next", 2, false, true},
        {"next", 2, false, true},  {"prior", 1, false, false}, {"prior", 0, false, false}, {"prior", 0, true, false},
        {"last", 2, false, true},  {"first", 0, true, false},  {"next", 1, false, false},  {"first", 0, true, false},
    };
    for (const auto& st : steps) {
        const std::string op = st.op;
        if (op == "next")
            s->next();
        else if (op == "prior")
            s->prior();
        else if (op == "first")
            s->first();
        else if (op == "last")
            s->last();
        SCOPED_TRACE(op);
        EXPECT_EQ(s->recNo(), st.row);
        EXPECT_EQ(s->bof(), st.bof);
        EXPECT_EQ(s->eof(), st.eof);
        // The current code must match the row number: row 1 gives 'A' + 1, which is B.
        EXPECT_EQ(s->field(QStringLiteral("fcode")).asString(), QString(QChar(u'A' + st.row)));
    }
}

TEST_F(DataSetTest, EmptySetEditInsertsAndDeleteIsAnError)
{
    // Parameter names match without case, so :code is set through CODE. No item has the code none,
    // so the set opens empty.
    auto s = query(QStringLiteral("select * from tItem where fCode = :code"));
    s->param(QStringLiteral("CODE")).value = QStringLiteral("none");
    s->open();
    EXPECT_TRUE(s->bof());
    EXPECT_TRUE(s->eof());
    // Moving within an empty set is allowed and keeps both flags set.
    s->next();
    s->prior();
    EXPECT_TRUE(s->bof() && s->eof());
    // With no current row, fields read as an empty string, zero and false instead of throwing.
    EXPECT_TRUE(s->field(QStringLiteral("fName")).asString().isEmpty());
    EXPECT_EQ(s->field(QStringLiteral("fQty")).asFloat(), 0.0);
    EXPECT_FALSE(s->field(QStringLiteral("fFlag")).asBoolean());
    EXPECT_THROW(s->remove(), db::Exception);

    // With no row to edit, edit switches the set to Insert.
    s->edit();
    EXPECT_EQ(s->state(), DataSetState::Insert);
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("D"));
    // A text value is converted for the numeric column. The column keeps two decimals, so 1.005 is
    // expected back as 1.01, both in the set and in the table.
    s->field(QStringLiteral("fQty")).setValue(QStringLiteral("1.005"));
    s->post();
    EXPECT_EQ(s->state(), DataSetState::Browse);
    const int id = s->field(QStringLiteral("fID")).asInteger();
    EXPECT_EQ(id, itemId(QStringLiteral("D"))); // generated key read back
    EXPECT_DOUBLE_EQ(s->field(QStringLiteral("fQty")).asFloat(), 1.01); // kept at the column's scale
    EXPECT_DOUBLE_EQ(con->scalar(QStringLiteral("select fQty from tItem where fID = :i"), {{QStringLiteral("i"), id}}).toDouble(), 1.01);
}

TEST_F(DataSetTest, EventsFireInTheirOrder)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    Recorder r;
    r.attach(*s);

    s->append();
    // onNewRecord runs after beforeScroll and before afterInsert, so defaults set there are in
    // place when afterInsert handlers see the row.
    EXPECT_EQ(r.take(), (Strings{"beforeInsert", "beforeScroll", "newRecord", "afterInsert", "afterScroll"}));
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("E"));
    s->post();
    EXPECT_EQ(r.take(), (Strings{"beforePost", "afterPost"}));
    s->edit();
    EXPECT_EQ(r.take(), (Strings{"beforeEdit", "afterEdit"}));
    s->cancel();
    EXPECT_EQ(r.take(), (Strings{"beforeCancel", "afterCancel"}));
    s->first();
    EXPECT_EQ(r.take(), (Strings{"beforeScroll", "afterScroll"}));
    s->remove();
    // Deleting moves to a neighbour row, so the scroll pair nests inside the delete pair. The
    // table is back at three rows because E was posted and A removed.
    EXPECT_EQ(r.take(), (Strings{"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
    EXPECT_EQ(count(QStringLiteral("tItem")), 3);
}

TEST_F(DataSetTest, LeavingARowPostsChangesAndDropsUntouchedNewRows)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    // This default is set by onNewRecord itself. A new row changed only this way still counts as
    // untouched.
    s->onNewRecord = [](DataSet& d) { d.field(QStringLiteral("fName")).setValue(QStringLiteral("默认")); };
    s->open();
    s->append();
    s->first(); // untouched: only the default was set
    // Leaving the untouched row drops it and writes nothing: both the set and the table still hold
    // three items.
    EXPECT_EQ(s->recordCount(), 3);
    EXPECT_EQ(count(QStringLiteral("tItem")), 3);

    s->edit();
    s->field(QStringLiteral("fName")).setValue(QStringLiteral("改"));
    s->next(); // posts on the way
    EXPECT_EQ(s->state(), DataSetState::Browse);
    EXPECT_EQ(con->scalar(QStringLiteral("select fName from tItem where fCode='A'")).toString(), QStringLiteral("改"));
}

TEST_F(DataSetTest, FieldRulesRefuseBadValues)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    db::Field& name = s->field(QStringLiteral("fName"));
    EXPECT_THROW(name.setValue(QStringLiteral("x")), db::Exception); // not editing

    int changes = 0;
    // onValidate sees the proposed value and refuses it by throwing. onChange runs only once a
    // value is accepted, so the refused Xyz leaves the old name and no change is counted.
    name.onValidate = [](db::Field& f) {
        if (f.asString().startsWith(u'X'))
            throw db::Exception(QStringLiteral("不能以X开头"));
    };
    name.onChange = [&](db::Field&) { ++changes; };
    s->edit();
    EXPECT_THROW(name.setValue(QStringLiteral("Xyz")), db::Exception);
    EXPECT_EQ(name.asString(), QStringLiteral("甲")); // the old value stays
    EXPECT_EQ(changes, 0);
    name.setValue(QStringLiteral("好"));
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(name.setValue(QString(21, u'x')), db::Exception); // longer than the column
    EXPECT_THROW(s->field(QStringLiteral("fQty")).setValue(QStringLiteral("abc")), db::Exception);
    // decimal(10,2) allows eight digits before the point; 123456789 has nine.
    EXPECT_THROW(s->field(QStringLiteral("fQty")).setValue(123456789.0), db::Exception); // beyond decimal(10,2)
    // An integer 1 is taken by the flag field and reads back as true, and a date reads back as the
    // start of that day.
    s->field(QStringLiteral("fFlag")).setValue(1);
    s->field(QStringLiteral("fDate")).setValue(QDate(2026, 12, 13));
    s->post();
    // requery reads the row again from the database, so these checks see what was stored, not
    // cached values.
    s->requery();
    EXPECT_TRUE(s->field(QStringLiteral("fFlag")).asBoolean());
    EXPECT_EQ(s->field(QStringLiteral("fDate")).asDateTime(), QDate(2026, 12, 13).startOfDay());
    EXPECT_EQ(s->field(QStringLiteral("fName")).asString(), QStringLiteral("好"));
}

TEST_F(DataSetTest, PostErrorsChooseFailAbortOrRetryAndKeepTheRow)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    int calls = 0;
    db::ErrorAction choice = db::ErrorAction::Fail;
    QString mended = QStringLiteral("Z");
    // The handler sees the error and the connection's error list, then chooses through a. With
    // Fail, post throws DatabaseError; with Abort, post throws db::Abort; with Retry, post tries
    // again after the handler mends the row. choice falls back to Fail after one Retry, so a
    // second failure does not loop.
    s->onPostError = [&](DataSet& d, const db::DatabaseError& e, db::ErrorAction& a) {
        ++calls;
        EXPECT_FALSE(e.errors().isEmpty());
        EXPECT_FALSE(d.connection()->errors().isEmpty());
        EXPECT_FALSE(d.connection()->errors().first().nativeCode.isEmpty());
        a = choice;
        if (choice == db::ErrorAction::Retry) { // mend the row and try again
            d.field(QStringLiteral("fCode")).setValue(mended);
            choice = db::ErrorAction::Fail;
        }
    };
    s->append();
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("A")); // duplicate code
    EXPECT_THROW(s->post(), db::DatabaseError);
    // A failed post keeps the row in Insert with its values, so it can be mended and posted again.
    EXPECT_EQ(s->state(), DataSetState::Insert);
    EXPECT_EQ(s->field(QStringLiteral("fCode")).asString(), QStringLiteral("A"));

    choice = db::ErrorAction::Abort;
    EXPECT_THROW(s->post(), db::Abort);
    EXPECT_EQ(s->state(), DataSetState::Insert);

    choice = db::ErrorAction::Retry;
    // On the third call the handler sets the code to Z and asks for a retry. The second attempt
    // succeeds, leaving calls at 3 and the table at four rows.
    s->post();
    EXPECT_EQ(s->state(), DataSetState::Browse);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(con->errors().isEmpty()); // cleared by the next good statement
    EXPECT_EQ(count(QStringLiteral("tItem")), 4);

    // Inside an open transaction the retry goes on in that transaction.
    con->beginTransaction();
    // The duplicate insert fails inside the caller's transaction, is mended to Y and retried
    // there. The commit keeps the row: one more handler call and five items.
    s->append();
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("A"));
    choice = db::ErrorAction::Retry;
    mended = QStringLiteral("Y");
    s->post();
    con->commit();
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(count(QStringLiteral("tItem")), 5);
}

TEST_F(DataSetTest, DeleteCancelsANewRowAndDropsUnsavedEdits)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    s->append();
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("N"));
    s->remove(); // cancels, no database call
    EXPECT_EQ(s->state(), DataSetState::Browse);
    // recordCount is back at 3 because the unsaved N row is dropped.
    EXPECT_EQ(s->recordCount(), 3);

    s->first();
    s->edit();
    s->field(QStringLiteral("fName")).setValue(QStringLiteral("未存"));
    // Removing a row under edit discards the pending name, deletes A from the table and leaves the
    // cursor on the next row, B.
    s->remove();
    EXPECT_EQ(s->state(), DataSetState::Browse);
    EXPECT_EQ(count(QStringLiteral("tItem")), 2);
    EXPECT_EQ(s->field(QStringLiteral("fCode")).asString(), QStringLiteral("B"));
}

TEST_F(DataSetTest, CalculatedAndLookupFields)
{
    auto names = query(QStringLiteral("select fID, fName from tItem"));
    names->open();
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    // Both extra fields are declared before open. sName takes fName from names where names.fID
    // equals this row's fID.
    lines->addCalculatedField(QStringLiteral("rDouble"), db::FieldType::Float);
    lines->addLookupField(QStringLiteral("sName"), names.get(), QStringLiteral("fID"), QStringLiteral("fID"), QStringLiteral("fName"));
    // rDouble is doubled from fQty: 2.5 gives 5.0, and after fQty is set to 4 it gives 8.0, so the
    // handler runs again when a field changes during edit.
    lines->onCalcFields = [](DataSet& d) {
        d.field(QStringLiteral("rDouble")).setValue(d.field(QStringLiteral("fQty")).asFloat() * 2);
    };
    addLine(itemId(QStringLiteral("B")), 2.5, QStringLiteral("x"));
    lines->open();
    EXPECT_DOUBLE_EQ(lines->field(QStringLiteral("rDouble")).asFloat(), 5.0);
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("乙"));
    lines->edit();
    lines->field(QStringLiteral("fQty")).setValue(4);
    // Changing fID switches the lookup from B's name to C's straight away.
    lines->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("C")));
    EXPECT_DOUBLE_EQ(lines->field(QStringLiteral("rDouble")).asFloat(), 8.0);
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("丙"));
    EXPECT_THROW(lines->field(QStringLiteral("sName")).setValue(QStringLiteral("x")), db::Exception);
    lines->post(); // calculated and look-up values are never written
    lines->requery();
    // After requery sName still shows C's name, so the new fID was written although sName itself
    // was not.
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("丙"));
}

TEST_F(DataSetTest, LocateAndLookup)
{
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    EXPECT_TRUE(s->locate(QStringLiteral("fCode"), QStringLiteral("C")));
    EXPECT_EQ(s->recNo(), 2);
    EXPECT_FALSE(s->eof());
    // Matching is case-sensitive by default: c does not find C, and the cursor stays on row 2.
    EXPECT_FALSE(s->locate(QStringLiteral("fCode"), QStringLiteral("c")));
    EXPECT_EQ(s->recNo(), 2);
    // Several fields are joined with semicolons, with one case-insensitive flag per field: true
    // lets b match B, while false keeps 乙 exact.
    EXPECT_TRUE(s->locate(QStringLiteral("fCode;fName"), {QStringLiteral("b"), QStringLiteral("乙")}, {true, false}));
    EXPECT_EQ(s->recNo(), 1);
    // A text value is compared with the numeric fQty and finds C, moving the cursor to row 2.
    EXPECT_TRUE(s->locate(QStringLiteral("fQty"), QStringLiteral("3")));
    EXPECT_EQ(s->lookup(QStringLiteral("fCode"), {QStringLiteral("A")}, QStringLiteral("fName")).toString(), QStringLiteral("甲"));
    EXPECT_EQ(s->recNo(), 2); // lookup does not move
    // A lookup with no match returns a null value rather than throwing.
    EXPECT_TRUE(s->lookup(QStringLiteral("fCode"), {QStringLiteral("Q")}, QStringLiteral("fName")).isNull());
}

TEST_F(DataSetTest, ParametersAreBoundNeverSpliced)
{
    // An item whose code and name hold a quote and a percent sign.
    addItem(QStringLiteral("Q'%"), QStringLiteral("o'neil 100%"));
    auto s = query(QStringLiteral("select * from tItem where fName like :p or fCode = :c order by fCode"));
    s->param(QStringLiteral("p")).value = QStringLiteral("O'NEIL%"); // LIKE ignores case on every engine
    // A value shaped like an extra condition. Bound as a parameter it matches no code, so only the
    // item found through the LIKE pattern comes back.
    s->param(QStringLiteral("c")).value = QStringLiteral("x' or '1'='1");
    s->open();
    ASSERT_EQ(s->recordCount(), 1);
    EXPECT_EQ(s->field(QStringLiteral("fCode")).asString(), QStringLiteral("Q'%"));
}

TEST_F(DataSetTest, QueryOverAViewWritesToItsTable)
{
    // vItem is read as the source, yet the edit, the insert with its generated fID and the delete
    // all have to reach tItem.
    auto s = query(QStringLiteral("select * from vItem order by fCode"));
    s->open();
    s->edit();
    s->field(QStringLiteral("fName")).setValue(QStringLiteral("视图"));
    s->post();
    s->append();
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("V"));
    s->post();
    EXPECT_GT(s->field(QStringLiteral("fID")).asInteger(), 0);
    // The last row is V, the one just appended; removing it brings tItem back to three rows, with
    // A renamed.
    s->last();
    s->remove();
    EXPECT_EQ(con->scalar(QStringLiteral("select fName from tItem where fCode='A'")).toString(), QStringLiteral("视图"));
    EXPECT_EQ(count(QStringLiteral("tItem")), 3);
}

class MasterDetailTest : public DataSetTest {
protected:
    // The detail's :fID takes the master's fID through the DataSource, so the detail shows the
    // current item's lines: two for A, one for B, none for C. The master opens first, so the
    // detail already has A's fID when it opens.
    void SetUp() override
    {
        DataSetTest::SetUp();
        addLine(itemId(QStringLiteral("A")), 1, QStringLiteral("a1"));
        addLine(itemId(QStringLiteral("A")), 2, QStringLiteral("a2"));
        addLine(itemId(QStringLiteral("B")), 3, QStringLiteral("b1"));
        master = query(QStringLiteral("select * from tItem order by fCode"));
        source = std::make_unique<db::DataSource>(master.get());
        detail = query(QStringLiteral("select * from tLine where fID = :fID order by fLineID"));
        detail->setMasterSource(source.get());
        master->open();
        detail->open();
    }
    // Members are destroyed in reverse order: source first, then detail, then master.
    std::unique_ptr<DataSet> master, detail;
    std::unique_ptr<db::DataSource> source;
};

TEST_F(MasterDetailTest, DetailFollowsTheMasterUntilUnlinked)
{
    EXPECT_EQ(detail->recordCount(), 2);
    master->next();
    EXPECT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(detail->field(QStringLiteral("fNote")).asString(), QStringLiteral("b1"));
    master->next();
    EXPECT_EQ(detail->recordCount(), 0);

    master->first();
    detail->setMasterSource(nullptr); // frozen
    master->next();
    // Unlinked, the detail keeps A's two lines while the master sits on B.
    EXPECT_EQ(detail->recordCount(), 2);
    detail->setMasterSource(source.get()); // follows again, for the current master row
    EXPECT_EQ(detail->recordCount(), 1);
}

TEST_F(MasterDetailTest, BatchCachesUntilAppliedAndCancelRestores)
{
    // In batch mode, post and remove change only the cache. hasPendingUpdates reports the changes
    // while tLine keeps its three lines.
    detail->setBatchMode(true);
    detail->append();
    detail->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("A")));
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("a3"));
    detail->post();
    detail->first();
    detail->edit();
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("a1*"));
    detail->post();
    detail->next();
    detail->remove();
    EXPECT_TRUE(detail->hasPendingUpdates());
    EXPECT_EQ(count(QStringLiteral("tLine")), 3); // nothing written yet

    // cancelBatch undoes the insert, the edit and the delete together, bringing back a1 and a2 as
    // they were.
    detail->cancelBatch();
    EXPECT_FALSE(detail->hasPendingUpdates());
    EXPECT_EQ(detail->recordCount(), 2);
    EXPECT_TRUE(detail->locate(QStringLiteral("fNote"), QStringLiteral("a1")));
    EXPECT_TRUE(detail->locate(QStringLiteral("fNote"), QStringLiteral("a2")));

    detail->append();
    detail->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("A")));
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("a3"));
    detail->post();
    detail->first();
    // Removing a1 from the cache leaves a2 current for the edit that follows.
    detail->remove();
    detail->edit(); // a row still being edited is posted into the cache by the batch
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("a2*"));
    // tLine should end with a2*, a3 and b1: a1 deleted, a3 inserted, a2 updated.
    detail->applyBatch();
    EXPECT_FALSE(detail->hasPendingUpdates());
    EXPECT_EQ(detail->state(), DataSetState::Browse);
    EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tLine where fNote in ('a2*', 'a3')")).toInt(), 2);
    EXPECT_EQ(count(QStringLiteral("tLine")), 3);
    detail->last();
    // The last row is a3, whose generated fLineID was filled in after the write.
    EXPECT_GT(detail->field(QStringLiteral("fLineID")).asInteger(), 0); // generated key read back
}

TEST_F(MasterDetailTest, FailedBatchKeepsItsCacheAndWritesNothing)
{
    detail->setBatchMode(true);
    detail->append();
    detail->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("A")));
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("good"));
    detail->post();
    detail->append();
    detail->field(QStringLiteral("fID")).setValue(999999); // no such item: refused
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("bad"));
    detail->post();

    // The batch is applied inside a transaction that the caller opened.
    con->beginTransaction();
    EXPECT_THROW(detail->applyBatch(), db::DatabaseError);
    EXPECT_TRUE(con->inTransaction()); // the caller's transaction survives the failed batch
    EXPECT_TRUE(detail->hasPendingUpdates());
    // Four rows are A's two lines plus both cached inserts, and nothing reached tLine.
    EXPECT_EQ(detail->recordCount(), 4);
    EXPECT_EQ(count(QStringLiteral("tLine")), 3);

    // After the bad row's fID is mended, applying again writes both inserts: three lines plus two
    // makes five.
    detail->last();
    detail->edit();
    detail->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("A")));
    detail->applyBatch();
    con->commit();
    EXPECT_EQ(count(QStringLiteral("tLine")), 5);
}

TEST_F(MasterDetailTest, DeletingAMasterRowCascadesAndNotifiesSources)
{
    int states = 0, moves = 0;
    QObject::connect(source.get(), &db::DataSource::stateChanged, [&] { ++states; });
    // Only dataChanged emissions with a null field are counted as moves.
    QObject::connect(source.get(), &db::DataSource::dataChanged, [&](db::Field* f) { moves += f == nullptr; });
    // Removing A also deletes its two lines, leaving B's one. The master moves to B and the detail
    // follows.
    master->remove();
    EXPECT_EQ(count(QStringLiteral("tLine")), 1);
    EXPECT_GE(states, 1);
    EXPECT_GE(moves, 1);
    EXPECT_EQ(detail->recordCount(), 1); // now showing B's line
}

TEST_F(DataSetTest, WithoutTheKeyRowsAreFoundByTheirValues)
{
    // fID is not selected, so the update and the delete below can only find a row by the values
    // the query read.
    auto s = query(QStringLiteral("select fCode, fName from tItem order by fCode"));
    s->open();
    s->edit();
    s->field(QStringLiteral("fName")).setValue(QStringLiteral("无键"));
    s->post();
    // The last row is C, so after its removal A and B remain.
    s->last();
    s->remove();
    EXPECT_EQ(con->scalar(QStringLiteral("select fName from tItem where fCode='A'")).toString(), QStringLiteral("无键"));
    EXPECT_EQ(count(QStringLiteral("tItem")), 2);

    const int a = itemId(QStringLiteral("A"));
    // Two identical lines, so a match on fID and fNote finds both.
    addLine(a, 1, QStringLiteral("same"));
    addLine(a, 1, QStringLiteral("same"));
    auto lines = query(QStringLiteral("select fID, fNote from tLine"));
    lines->open();
    lines->edit();
    lines->field(QStringLiteral("fNote")).setValue(QStringLiteral("one"));
    EXPECT_THROW(lines->post(), db::DatabaseError); // two rows alike: neither is changed
    EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tLine where fNote='same'")).toInt(), 2);
    // The failed post keeps the set in Edit, so the change is not lost.
    EXPECT_EQ(lines->state(), DataSetState::Edit);
}

TEST_F(DataSetTest, TextSizesCountCharactersNotUtf16Units)
{
    const QString wide = QString::fromUtf8("𠀀"); // outside the basic plane: two UTF-16 units
    ASSERT_EQ(wide.size(), 2);
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    s->edit();
    db::Field& name = s->field(QStringLiteral("fName")); // 20 characters
    // Sizes count characters: 21 wide ones fail, 20 plus x is 21 and fails, 19 plus x is 20 and
    // passes, and 20 wide characters pass although they take 40 UTF-16 units.
    EXPECT_THROW(name.setValue(wide.repeated(21)), db::Exception);
    EXPECT_THROW(name.setValue(wide.repeated(20) + u'x'), db::Exception);
    name.setValue(wide.repeated(19) + u'x');
    name.setValue(wide.repeated(20));
    s->post();
    s->requery();
    EXPECT_EQ(s->field(QStringLiteral("fName")).asString(), wide.repeated(20)); // the database takes it too
}
