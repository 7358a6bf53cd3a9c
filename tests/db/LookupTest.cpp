/*
 * Sets up four items, where A and C share one name and D has no name or quantity, and opens a
 * DataSet over tItem in code order. The first test checks that lookup answers as a scan of those
 * rows would. The second checks that its answers follow posting, deleting, inserting, batches,
 * snapshots, refresh, requery and close. The last two check that a lookup field on lines shows the
 * name of the item each line's fID refers to.
 */
#include "DbFixture.h"

#include <functional>

using db::DataSet;

// Look-ups go through an index of the look-up set; they must find exactly the row a scan finds
// and follow every change of the set's rows.
class LookupTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        addItem(QStringLiteral("A"), QStringLiteral("甲"), 1);
        addItem(QStringLiteral("B"), QStringLiteral("乙"), 2.5);
        addItem(QStringLiteral("C"), QStringLiteral("甲"), 3); // the same name again
        // D gets only its code, so fName and fQty stay null, and like every row it takes fFlag's
        // default of 0.
        con->execute(QStringLiteral("insert into tItem (fCode) values ('D')")); // no name
        // Ordering by code puts A before C, which decides the first row found for the name they
        // share.
        set = query(QStringLiteral("select * from tItem order by fCode"));
        set->open();
    }

    QString codeOf(const QString& keys, const QVariantList& values)
    {
        return set->lookup(keys, values, QStringLiteral("fCode")).toString();
    }

    std::unique_ptr<DataSet> set;
};

TEST_F(LookupTest, MatchesAsAScanWould)
{
    // Values are converted to the field's type before matching. "2.504" rounds at scale 2 to 2.50
    // and finds B. "false" matches the default flag of every row, so A, the first row, wins. Key
    // names match regardless of case.
    const struct {
        const char* keys;
        QVariantList values;
        const char* code; // "" = none
    } cases[] = {
        {"fCode", {QStringLiteral("B")}, "B"},
        {"fCode", {QStringLiteral("b")}, ""},   // exact case
        {"fCode", {QStringLiteral("B ")}, ""},  // exact text
        {"fName", {QStringLiteral("甲")}, "A"}, // the first row wins
        {"fName", {QVariant()}, "D"},           // null finds null
        {"fName", {QString()}, ""},            // an empty text is no null
        {"fQty", {QStringLiteral("2.5")}, "B"}, // coerced to the field's type
        {"fQty", {2.5}, "B"},
        {"fQty", {QStringLiteral("2.504")}, "B"}, // at the column's scale
        {"fQty", {3}, "C"},
        {"fQty", {QStringLiteral("abc")}, ""},
        {"fQty", {QStringLiteral(" ")}, ""},    // empty text is no number and no null
        {"fFlag", {QStringLiteral("false")}, "A"},
        {"fName;fQty", {QStringLiteral("甲"), QStringLiteral("3")}, "C"},
        {"fName;fQty", {QStringLiteral("甲"), 2.5}, ""},
        {"fcode;FNAME", {QStringLiteral("A"), QStringLiteral("甲")}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + c.values.value(0).toString().toStdString());
        EXPECT_EQ(codeOf(QString::fromLatin1(c.keys), c.values), QString::fromUtf8(c.code));
        EXPECT_EQ(codeOf(QString::fromLatin1(c.keys), c.values), QString::fromUtf8(c.code)); // the built index
    }
    const int id = itemId(QStringLiteral("B"));
    // The key is given as text and still finds B's integer id; several result fields come back as
    // one list in the order they were named.
    EXPECT_EQ(set->lookup(QStringLiteral("fID"), {QString::number(id)}, QStringLiteral("fName;fQty")),
              QVariant(QVariantList{QStringLiteral("乙"), 2.5}));
}

TEST_F(LookupTest, FollowsEveryChangeOfTheRows)
{
    const QString name = QStringLiteral("fName");
    auto nameIs = [&](const char* value) { return codeOf(name, {QString::fromUtf8(value)}); };
    ASSERT_EQ(nameIs("甲"), QStringLiteral("A"));
    ASSERT_EQ(nameIs("乙"), QStringLiteral("B"));

    // An edit is seen by lookup only once posted; after that, A no longer holds 甲, so that name
    // finds C.
    set->edit();
    set->field(name).setValue(QStringLiteral("丁"));
    EXPECT_EQ(nameIs("丁"), QString()); // not before it is posted
    set->post();
    EXPECT_EQ(nameIs("丁"), QStringLiteral("A"));
    EXPECT_EQ(nameIs("甲"), QStringLiteral("C"));

    set->locate(QStringLiteral("fCode"), QStringLiteral("C"));
    set->remove();
    EXPECT_EQ(nameIs("甲"), QString());

    set->insert();
    set->field(QStringLiteral("fCode")).setValue(QStringLiteral("E"));
    set->field(name).setValue(QStringLiteral("戊"));
    // A cancelled insert leaves nothing behind, while the posted append of E is found.
    set->cancel();
    EXPECT_EQ(nameIs("戊"), QString());
    EXPECT_EQ(nameIs("乙"), QStringLiteral("B"));
    set->append();
    set->field(QStringLiteral("fCode")).setValue(QStringLiteral("E"));
    set->field(name).setValue(QStringLiteral("戊"));
    set->post();
    EXPECT_EQ(nameIs("戊"), QStringLiteral("E"));

    // In batch mode a posted edit is seen at once. cancelBatch takes A back to 丁, applyBatch keeps
    // 庚, and restoring the earlier snapshot brings back 丁.
    set->setBatchMode(true);
    const DataSet::Snapshot before = set->snapshot();
    set->first();
    set->edit();
    set->field(name).setValue(QStringLiteral("己"));
    set->post();
    EXPECT_EQ(nameIs("己"), QStringLiteral("A"));
    set->cancelBatch();
    EXPECT_EQ(nameIs("己"), QString());
    EXPECT_EQ(nameIs("丁"), QStringLiteral("A"));
    set->edit();
    set->field(name).setValue(QStringLiteral("庚"));
    set->post();
    set->applyBatch();
    EXPECT_EQ(nameIs("庚"), QStringLiteral("A"));
    set->restore(before);
    EXPECT_EQ(nameIs("丁"), QStringLiteral("A"));
    EXPECT_EQ(nameIs("庚"), QString());

    // The rows are changed behind the set with plain SQL; refreshCurrent on A and then requery
    // bring in the new names, and after close nothing is found.
    con->execute(QStringLiteral("update tItem set fName = '辛' where fCode = 'A'"));
    set->first();
    set->refreshCurrent();
    EXPECT_EQ(nameIs("辛"), QStringLiteral("A"));
    con->execute(QStringLiteral("update tItem set fName = '壬' where fCode = 'B'"));
    set->requery();
    EXPECT_EQ(nameIs("壬"), QStringLiteral("B"));
    set->close();
    EXPECT_EQ(nameIs("壬"), QString());
}

TEST_F(LookupTest, LookupFieldsFollowTheirSet)
{
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    // sName takes fName from the row of set whose fID equals the line's fID; the lines are added
    // before open so that the first read includes them.
    lines->addLookupField(QStringLiteral("sName"), set.get(), QStringLiteral("fID"), QStringLiteral("fID"),
                           QStringLiteral("fName"));
    addLine(itemId(QStringLiteral("B")), 1, QStringLiteral("x"));
    addLine(itemId(QStringLiteral("C")), 1, QStringLiteral("y"));
    lines->open();
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("乙"));
    set->locate(QStringLiteral("fCode"), QStringLiteral("B"));
    set->edit();
    set->field(QStringLiteral("fName")).setValue(QStringLiteral("新名"));
    set->post();
    lines->requery();
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("新名"));
    lines->next();
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("甲"));
}

// Look-up fields are worked out when a row is first read: whichever way a row is reached (backwards,
// by locating on the look-up itself, by editing it unread), it shows its own value.
TEST_F(LookupTest, LookupFieldsOfRowsNotYetReadComeRight)
{
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    lines->addLookupField(QStringLiteral("sName"), set.get(), QStringLiteral("fID"), QStringLiteral("fID"),
                          QStringLiteral("fName"));
    const QStringList codes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QStringList expected;
    {
        db::TransactionScope scope(*con);
        // Thirty lines cycle through A, B and C, so line i names 乙 when i % 3 is 1 and 甲
        // otherwise, since C shares A's name.
        for (int i = 0; i < 30; ++i) {
            addLine(itemId(codes[i % 3]), i, QString::number(i));
            expected << (i % 3 == 1 ? QStringLiteral("乙") : QStringLiteral("甲"));
        }
        scope.commit();
    }
    lines->open();
    const int sName = lines->field(QStringLiteral("sName")).index();
    // Row 29 is read by index before the cursor reaches it, and it must already show its own name.
    EXPECT_EQ(lines->valueAt(29, sName).toString(), expected[29]);
    QStringList read;
    // Each row read while walking back from the last one is prepended, so read ends up in row
    // order.
    for (lines->last(); !lines->bof(); lines->prior())
        read.prepend(lines->field(QStringLiteral("sName")).asString());
    EXPECT_EQ(read, expected);

    lines->close();
    lines->open();
    ASSERT_TRUE(lines->locate(QStringLiteral("sName"), QStringLiteral("乙")));
    EXPECT_EQ(lines->field(QStringLiteral("fNote")).asString(), QStringLiteral("1"));
    ASSERT_TRUE(lines->locate(QStringLiteral("fNote"), QStringLiteral("25")));
    lines->edit();
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("乙"));
    lines->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("A")));
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("甲"));
    lines->post();
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("甲"));
    lines->next();
    EXPECT_EQ(lines->field(QStringLiteral("sName")).asString(), QStringLiteral("甲")); // line 26: item C
}
