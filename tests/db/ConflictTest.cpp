#include "DbFixture.h"

#include <QDateTime>

using db::DataSet;
using db::DataSetState;

// Two workstations on one database: `con` and `other`, each with its own datasets.
class ConflictTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        other = tdb->connect();
        addItem(QStringLiteral("A"), QStringLiteral("甲"), 1);
        addItem(QStringLiteral("B"), QStringLiteral("乙"), 2);
    }

    // The same rows, read through a connection.
    std::unique_ptr<DataSet> items(db::Connection& c)
    {
        auto s = std::make_unique<DataSet>(&c);
        s->setSql(QStringLiteral("select * from tItem order by fCode"));
        s->open();
        return s;
    }

    static void change(DataSet& s, const char* field, const QVariant& value)
    {
        s.edit();
        s.field(QString::fromLatin1(field)).setValue(value);
    }

    QString storedName() { return con->scalar(QStringLiteral("select fName from tItem where fCode = 'A'")).toString(); }

    std::unique_ptr<db::Connection> other;
};

TEST_F(ConflictTest, TheSecondOfTwoEditsOfOneRowIsRefusedAndKeepsItsValues)
{
    auto mine = items(*con);
    auto theirs = items(*other);
    change(*theirs, "fName", QStringLiteral("他改"));
    theirs->post();

    int errors = 0;
    mine->onPostError = [&](DataSet&, const db::DatabaseError&, db::ErrorAction&) { ++errors; };
    change(*mine, "fName", QStringLiteral("我改"));
    try {
        mine->post();
        FAIL() << "the lost update went through";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("该记录已被其他用户修改或删除，请重新读取后再试"));
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(mine->state(), DataSetState::Edit);
    EXPECT_EQ(mine->field(QStringLiteral("fName")).asString(), QStringLiteral("我改"));
    EXPECT_EQ(storedName(), QStringLiteral("他改"));

    // Read again, the same edit goes through.
    mine->cancel();
    ASSERT_TRUE(mine->refreshCurrent());
    EXPECT_EQ(mine->field(QStringLiteral("fName")).asString(), QStringLiteral("他改"));
    change(*mine, "fName", QStringLiteral("我改"));
    mine->post();
    EXPECT_EQ(storedName(), QStringLiteral("我改"));

    // An edit of another column than the one changed meanwhile is no conflict.
    change(*theirs, "fQty", 7);
    theirs->post();
    EXPECT_EQ(con->scalar(QStringLiteral("select fQty from tItem where fCode = 'A'")).toDouble(), 7.0);
    EXPECT_EQ(storedName(), QStringLiteral("我改"));
}

TEST_F(ConflictTest, ACheckFieldChangedMeanwhileRefusesAnUpdateOfAnotherColumn)
{
    auto mine = items(*con);
    mine->setUpdateCheckFields({QStringLiteral("fFlag")});
    auto theirs = items(*other);
    change(*theirs, "fFlag", true); // say, signed back
    theirs->post();

    change(*mine, "fName", QStringLiteral("我改"));
    EXPECT_THROW(mine->post(), db::DatabaseError);
    EXPECT_EQ(storedName(), QStringLiteral("甲"));
    mine->cancel();
    mine->refreshCurrent();
    EXPECT_TRUE(mine->field(QStringLiteral("fFlag")).asBoolean());
    change(*mine, "fName", QStringLiteral("我改"));
    mine->post();
    EXPECT_EQ(storedName(), QStringLiteral("我改"));
}

TEST_F(ConflictTest, ARowDeletedOrChangedMeanwhileIsReportedForUpdateAndDelete)
{
    const struct {
        const char* meanwhile; // what the other workstation did to row A
        bool update;           // what this one then tries
    } cases[] = {{"delete", true}, {"delete", false}, {"change", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.meanwhile) + (c.update ? " / update" : " / delete"));
        con->execute(QStringLiteral("delete from tItem"));
        addItem(QStringLiteral("A"), QStringLiteral("甲"), 1);
        auto mine = items(*con);
        auto theirs = items(*other);
        if (std::string(c.meanwhile) == "delete") {
            theirs->remove();
        } else {
            change(*theirs, "fQty", 5);
            theirs->post();
        }
        int deleteErrors = 0;
        mine->onDeleteError = [&](DataSet&, const db::DatabaseError&, db::ErrorAction&) { ++deleteErrors; };
        if (c.update) {
            change(*mine, "fName", QStringLiteral("我改"));
            EXPECT_THROW(mine->post(), db::DatabaseError);
            EXPECT_EQ(mine->state(), DataSetState::Edit);
        } else {
            EXPECT_THROW(mine->remove(), db::DatabaseError);
            EXPECT_EQ(deleteErrors, 1);
            EXPECT_EQ(mine->recordCount(), 1); // still on screen
        }
        EXPECT_EQ(count(QStringLiteral("tItem")), std::string(c.meanwhile) == "delete" ? 0 : 1);
        if (std::string(c.meanwhile) == "delete") {
            mine->cancel();
            EXPECT_FALSE(mine->refreshCurrent());
            EXPECT_EQ(mine->recordCount(), 1);
        }
    }
}

TEST_F(ConflictTest, RefreshCurrentTakesTheStoredRowOnlyInBrowse)
{
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    auto names = query(QStringLiteral("select fID, fName from tItem"));
    names->open();
    lines->addLookupField(QStringLiteral("sName"), names.get(), QStringLiteral("fID"), QStringLiteral("fID"), QStringLiteral("fName"));
    lines->addCalculatedField(QStringLiteral("rDouble"), db::FieldType::Float);
    lines->onCalcFields = [](DataSet& d) { d.field(QStringLiteral("rDouble")).setValue(d.field(QStringLiteral("fQty")).asFloat() * 2); };
    addLine(itemId(QStringLiteral("A")), 1, QStringLiteral("x"));
    lines->open();
    other->execute(QStringLiteral("update tLine set fQty = 4, fID = :b"), {{QStringLiteral("b"), itemId(QStringLiteral("B"))}});

    ASSERT_TRUE(lines->refreshCurrent());
    EXPECT_EQ(lines->field(QStringLiteral("fQty")).asFloat(), 4.0);
    EXPECT_EQ(lines->field(QStringLiteral("rDouble")).asFloat(), 8.0);
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("乙"));
    change(*lines, "fNote", QStringLiteral("y")); // the read values are the originals now
    lines->post();
    EXPECT_EQ(con->scalar(QStringLiteral("select fNote from tLine")).toString(), QStringLiteral("y"));

    lines->edit();
    EXPECT_THROW(lines->refreshCurrent(), db::Exception);
}

// A refused edit reads the row again without losing itself: the fields it changed keep the typed
// values, the others and the values as read are the stored ones, so saving again goes through and
// leaves the other user's change in the columns this edit did not touch.
TEST_F(ConflictTest, RefreshEditingKeepsTheEditOverTheStoredRow)
{
    auto mine = items(*con);
    auto theirs = items(*other);
    change(*theirs, "fName", QStringLiteral("他改"));
    theirs->field(QStringLiteral("fQty")).setValue(9);
    theirs->post();

    change(*mine, "fName", QStringLiteral("我改"));
    EXPECT_THROW(mine->post(), db::DatabaseError);
    ASSERT_TRUE(mine->refreshEditing());
    EXPECT_EQ(mine->state(), DataSetState::Edit);
    EXPECT_EQ(mine->field(QStringLiteral("fName")).asString(), QStringLiteral("我改"));
    EXPECT_EQ(mine->field(QStringLiteral("fQty")).asFloat(), 9.0);
    mine->post();
    EXPECT_EQ(storedName(), QStringLiteral("我改"));
    EXPECT_EQ(con->scalar(QStringLiteral("select fQty from tItem where fCode = 'A'")).toDouble(), 9.0);

    // Cancelled after the re-read, the row shows what is stored, not what it was first read as.
    change(*theirs, "fName", QStringLiteral("他再改"));
    EXPECT_THROW(theirs->post(), db::DatabaseError); // still holds 他改 as read
    ASSERT_TRUE(theirs->refreshEditing());
    theirs->cancel();
    EXPECT_EQ(theirs->field(QStringLiteral("fName")).asString(), QStringLiteral("我改"));
    EXPECT_EQ(theirs->field(QStringLiteral("fQty")).asFloat(), 9.0);

    // Gone meanwhile: false, the edit as it was; browse and inserts are refused.
    change(*mine, "fQty", 5);
    other->execute(QStringLiteral("delete from tItem where fCode = 'A'"));
    EXPECT_FALSE(mine->refreshEditing());
    EXPECT_EQ(mine->field(QStringLiteral("fQty")).asFloat(), 5.0);
    mine->cancel();
    EXPECT_THROW(mine->refreshEditing(), db::Exception);
    mine->append();
    EXPECT_THROW(mine->refreshEditing(), db::Exception);
}

// Values the database fills in or keeps in its own precision are read so that they compare equal
// when the row is written again.
TEST_F(ConflictTest, DefaultsAndTypedValuesReadBackCauseNoFalseConflict)
{
    using db::ColType;
    auto col = [](const char* name, ColType type, int size = 0, int scale = 0, const char* def = "") {
        db::ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.size = size;
        c.scale = scale;
        c.defaultSql = QString::fromLatin1(def);
        return c;
    };
    const db::TableDef table{QStringLiteral("tStamp"),
                             {col("fID", ColType::Identity), col("fCode", ColType::Text, 10),
                              col("fFlag", ColType::Boolean, 0, 0, "0"), col("fAmount", ColType::Decimal, 12, 2, "0"),
                              col("fWhen", ColType::DateTime, 0, 0, "CURRENT_TIMESTAMP"), col("fMemo", ColType::Memo)},
                             {},
                             {},
                             {}};
    for (const QString& ddl : con->engine().tableDdl(table))
        con->execute(ddl);
    db::Catalog::instance().setKey(QStringLiteral("tStamp"), {{QStringLiteral("fID")}, QStringLiteral("fID"), {}});

    auto mine = query(QStringLiteral("select * from tStamp"));
    mine->open();
    mine->append();
    mine->field(QStringLiteral("fCode")).setValue(QStringLiteral("S"));
    mine->post();
    EXPECT_GT(mine->field(QStringLiteral("fID")).asInteger(), 0);
    EXPECT_FALSE(mine->field(QStringLiteral("fFlag")).isNull());
    EXPECT_FALSE(mine->field(QStringLiteral("fAmount")).isNull());
    EXPECT_FALSE(mine->field(QStringLiteral("fWhen")).isNull());

    // Each column changed in turn, by a dataset that read the row and by the one that inserted it.
    const struct {
        const char* field;
        QVariant value;
    } steps[] = {{"fFlag", true},
                 {"fAmount", 0.3},
                 {"fWhen", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678))},
                 {"fAmount", 1234567.89},
                 {"fFlag", false},
                 {"fMemo", QStringLiteral("备注")},
                 {"fWhen", QDateTime(QDate(2026, 1, 3), QTime(0, 0))}};
    auto theirs = std::make_unique<DataSet>(other.get());
    theirs->setSql(QStringLiteral("select * from tStamp"));
    for (const auto& st : steps) {
        SCOPED_TRACE(st.field);
        theirs->close();
        theirs->open();
        change(*theirs, st.field, st.value);
        EXPECT_NO_THROW(theirs->post());
        EXPECT_TRUE(mine->refreshCurrent());
        change(*mine, "fCode", QStringLiteral("T"));
        EXPECT_NO_THROW(mine->post());
        mine->edit();
        mine->field(QStringLiteral("fCode")).setValue(QStringLiteral("S"));
        mine->post();
    }
    // Every column as read, the date-time's milliseconds included, matches for a delete.
    theirs->close();
    theirs->open();
    change(*theirs, "fWhen", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
    theirs->post();
    EXPECT_TRUE(mine->refreshCurrent());
    EXPECT_NO_THROW(mine->remove());
    EXPECT_EQ(count(QStringLiteral("tStamp")), 0);
}

TEST_F(ConflictTest, ABatchThatMeetsAConflictKeepsItsWholeCache)
{
    const int a = itemId(QStringLiteral("A"));
    addLine(a, 1, QStringLiteral("a1"));
    addLine(a, 2, QStringLiteral("a2"));
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    lines->setBatchMode(true);
    lines->open();
    lines->append();
    lines->field(QStringLiteral("fID")).setValue(a);
    lines->field(QStringLiteral("fNote")).setValue(QStringLiteral("a3"));
    lines->post();
    lines->first();
    lines->remove();
    change(*lines, "fNote", QStringLiteral("a2*"));
    lines->post();
    other->execute(QStringLiteral("update tLine set fNote = 'their' where fNote = 'a2'"));

    try {
        lines->applyBatch();
        FAIL() << "the batch overwrote another user's change";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message(), DataSet::conflictText());
    }
    EXPECT_TRUE(lines->hasPendingUpdates());
    EXPECT_EQ(lines->recordCount(), 2);
    EXPECT_EQ(lines->field(QStringLiteral("fNote")).asString(), QStringLiteral("a2*"));
    EXPECT_EQ(lines->updateStatus(), db::UpdateStatus::Modified);
    EXPECT_EQ(count(QStringLiteral("tLine")), 2);
    EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tLine where fNote in ('a1', 'their')")).toInt(), 2);
}

// A decimal another program stored with more decimals than its column keeps (SQLite keeps what it
// is given; a server rounds it on the way in) reads rounded, and is compared at the column's scale:
// the row can be changed and deleted, in a batch too, while a real change meanwhile is still caught.
TEST_F(ConflictTest, DecimalsStoredBeyondTheirScaleCompareAtTheColumnsScale)
{
    const struct {
        const char* stored;
        const char* read;
    } values[] = {{"0.0833", "0.08"}, {"0.30000000000000004", "0.30"}, {"0.085", "0.09"}, {"-2.6749", "-2.67"}};
    auto stored = [&] { return con->scalar(QStringLiteral("select fQty from tItem where fCode = 'A'")); };
    for (const auto& v : values) {
        SCOPED_TRACE(v.stored);
        other->execute(QStringLiteral("update tItem set fQty = %1, fName = '甲' where fCode = 'A'").arg(QLatin1String(v.stored)));
        auto mine = items(*con);
        EXPECT_EQ(mine->field(QStringLiteral("fQty")).displayText(), QLatin1String(v.read));

        change(*mine, "fQty", 7.5);
        EXPECT_NO_THROW(mine->post());
        EXPECT_EQ(stored().toDouble(), 7.5);

        // Changed meanwhile to a value that reads differently: still a conflict.
        other->execute(QStringLiteral("update tItem set fQty = %1 where fCode = 'A'").arg(QLatin1String(v.stored)));
        auto theirs = items(*other);
        other->execute(QStringLiteral("update tItem set fQty = 5.004 where fCode = 'A'"));
        change(*theirs, "fQty", 1);
        EXPECT_THROW(theirs->post(), db::DatabaseError);
        theirs->cancel();

        // Deleted as read, every column compared; a batch of lines likewise.
        other->execute(QStringLiteral("update tItem set fQty = %1 where fCode = 'A'").arg(QLatin1String(v.stored)));
        addLine(itemId(QStringLiteral("A")), 0, QStringLiteral("L"));
        other->execute(QStringLiteral("update tLine set fQty = %1").arg(QLatin1String(v.stored)));
        auto lines = query(QStringLiteral("select * from tLine"));
        lines->setBatchMode(true);
        lines->open();
        change(*lines, "fNote", QStringLiteral("L*"));
        lines->post();
        EXPECT_NO_THROW(lines->applyBatch());
        EXPECT_EQ(con->scalar(QStringLiteral("select fNote from tLine")).toString(), QStringLiteral("L*"));
        lines->first();
        EXPECT_NO_THROW(lines->remove());
        EXPECT_NO_THROW(lines->applyBatch());
        EXPECT_EQ(count(QStringLiteral("tLine")), 0);

        auto again = items(*con);
        EXPECT_NO_THROW(again->remove());
        EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tItem where fCode = 'A'")).toInt(), 0);
        addItem(QStringLiteral("A"), QStringLiteral("甲"), 1);
    }
}

// Without a key the row is found by its values, decimals at the column's scale.
TEST_F(ConflictTest, ARowWithoutAKeyIsFoundByItsDecimalsAtTheColumnsScale)
{
    other->execute(QStringLiteral("update tItem set fQty = 0.0833 where fCode = 'A'"));
    auto view = std::make_unique<DataSet>(con.get());
    view->setSql(QStringLiteral("select fCode, fName, fQty from tItem where fCode = 'A'"));
    view->open();
    change(*view, "fName", QStringLiteral("我改"));
    EXPECT_NO_THROW(view->post());
    EXPECT_EQ(storedName(), QStringLiteral("我改"));
}
