/*
 * Checks that a detail DataSet linked to a master through a DataSource always shows the lines of
 * the master's current item. The fixture opens the master on the items ordered by code, then opens
 * a detail whose :fID parameter comes from that master, so the detail starts on item A's lines.
 * The tests reopen the master in several ways, unlink and relink the detail, try to move the
 * master while batch-cached detail lines exist, cancel new master rows, and undo batch deletes.
 * Each test judges the detail only through notes().
 */
#include "DataSource.h"
#include "DbFixture.h"

#include <functional>

using db::DataSet;
using db::DataSetState;

// Items A, B, C; A has lines a1 a2, B has b1.
class MasterDetailLinkTest : public DbFixture {
protected:
    // The detail is linked before it opens and opens after the master, so its first query already
    // takes :fID from the master's first row (item A).
    void SetUp() override
    {
        DbFixture::SetUp();
        // Each item gets its code and the lower-cased code as its second value; itemId later finds
        // the key by code.
        for (const char* code : {"A", "B", "C"})
            addItem(QString::fromLatin1(code), QString::fromLatin1(code).toLower());
        // A gets two lines and B one; C has none, so a detail on C reads as an empty list.
        addLine(itemId(QStringLiteral("A")), 1, QStringLiteral("a1"));
        addLine(itemId(QStringLiteral("A")), 2, QStringLiteral("a2"));
        addLine(itemId(QStringLiteral("B")), 3, QStringLiteral("b1"));
        master = query(masterSql);
        source = std::make_unique<db::DataSource>(master.get());
        detail = query(QStringLiteral("select * from tLine where fID = :fID order by fLineID"));
        detail->setMasterSource(source.get());
        master->open();
        detail->open();
    }

    // Reads the note of every detail row by index through valueAt instead of stepping the cursor.
    // A closed detail yields the single entry "(closed)", so it never compares equal to an open
    // detail with no lines.
    QStringList notes()
    {
        QStringList out;
        if (!detail->isActive())
            return {QStringLiteral("(closed)")};
        for (int r = 0; r < detail->recordCount(); ++r)
            out << detail->valueAt(r, detail->field(QStringLiteral("fNote")).index()).toString();
        return out;
    }

    // Kept as a member so a case can give the master different SQL text that returns the same
    // rows.
    const QString masterSql = QStringLiteral("select * from tItem order by fCode");
    std::unique_ptr<DataSet> master, detail;
    std::unique_ptr<db::DataSource> source;
};

// Each case leaves a cached edit on B's first line and then reopens the master its own way. The
// master must come back on A and the detail must show A's lines; after a move to B, the cached
// edit must be gone.
TEST_F(MasterDetailLinkTest, TheDetailReopensWheneverTheMasterOpens)
{
    const struct {
        const char* how;
        std::function<void()> run;
    } cases[] = {
        {"requery", [this] { master->requery(); }},
        {"close, open", [this] { master->close(); master->open(); }},
        {"close, new SQL, open",
         [this] {
             // The extra space changes only the SQL text, so the master still returns A, B and C.
             master->setSql(masterSql + QStringLiteral(" "));
             master->open();
         }},
        {"detail closed by itself",
         [this] {
             // The detail was opened before, so it is reopened even though it closed itself first.
             detail->close();
             master->requery();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The master moves to B and B's line gets "dropped" in batch mode. Because the check after
        // the next move expects "b1", the reopen must discard that cached edit.
        master->next();
        detail->setBatchMode(true); // a close drops a cache: it is an explicit close
        detail->edit();
        detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("dropped"));
        detail->post();
        detail->setBatchMode(false);
        c.run();
        // Every reopen path brings the master back to row 0, item A.
        EXPECT_EQ(master->recNo(), 0);
        EXPECT_EQ(notes(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        master->next();
        EXPECT_EQ(notes(), QStringList{QStringLiteral("b1")}); // and follows it on
        // Puts the master back on A, so the next case's next() lands on B again.
        master->first();
    }

    // A detail never opened is not opened by its master.
    auto idle = query(QStringLiteral("select * from tLine where fID = :fID"));
    // It is linked but never opened, so the requery must leave it inactive.
    idle->setMasterSource(source.get());
    master->requery();
    EXPECT_FALSE(idle->isActive());
}

// Once unlinked, the closed detail ignores the master's move to B; linking again opens it for B.
TEST_F(MasterDetailLinkTest, LinkingAgainReopensForTheCurrentMasterRow)
{
    detail->setMasterSource(nullptr);
    detail->close();
    master->next();
    EXPECT_FALSE(detail->isActive());
    detail->setMasterSource(source.get());
    EXPECT_EQ(notes(), QStringList{QStringLiteral("b1")});
}

// While the detail holds an unapplied appended line, every master action that would reopen the
// detail must throw. The master must keep its position, row count and values.
TEST_F(MasterDetailLinkTest, CachedLinesRefuseEveryMoveOfTheMaster)
{
    const struct {
        const char* what;
        std::function<void(DataSet&)> run;
    } moves[] = {
        {"first", [](DataSet& m) { m.first(); }},
        {"last", [](DataSet& m) { m.last(); }},
        {"next", [](DataSet& m) { m.next(); }},
        {"prior", [](DataSet& m) { m.prior(); }},
        {"moveTo", [](DataSet& m) { m.moveTo(0); }},
        {"locate", [](DataSet& m) { m.locate(QStringLiteral("fCode"), QStringLiteral("C")); }},
        {"append", [](DataSet& m) { m.append(); }},
        {"insert", [](DataSet& m) { m.insert(); }},
        {"followed field", [](DataSet& m) {
             // edit() itself goes through; changing fID, the field the detail follows, is what
             // throws.
             m.edit();
             m.field(QStringLiteral("fID")).setValue(999);
         }},
    };
    // The master sits on B at row 1, and a line "b2" is appended to the detail in batch mode and
    // held unapplied.
    master->next(); // B
    detail->setBatchMode(true);
    detail->append();
    detail->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("B")));
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("b2"));
    detail->post();
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        try {
            m.run(*master);
            ADD_FAILURE() << "the move went through";
        } catch (const db::Exception& e) {
            // Every refused move raises the same fixed message.
            EXPECT_EQ(e.message(), QStringLiteral("明细数据有未保存的修改，请先保存或取消"));
        }
        EXPECT_EQ(master->recNo(), 1);
        EXPECT_EQ(master->recordCount(), 3);
        EXPECT_EQ(master->field(QStringLiteral("fCode")).asString(), QStringLiteral("B"));
        EXPECT_EQ(master->field(QStringLiteral("fID")).asInteger(), itemId(QStringLiteral("B")));
        // This ends the edit left open by the cases that start one. The detail still shows the
        // cached "b2" line, so giving up the edit does not reopen the detail.
        master->cancel(); // an edit given up leaves the lines alone
        EXPECT_EQ(notes(), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
    }

    // Fields the detail does not follow may change; once applied, the master moves again.
    master->edit();
    master->field(QStringLiteral("fName")).setValue(QStringLiteral("改"));
    master->post();
    detail->applyBatch();
    master->next();
    EXPECT_EQ(master->field(QStringLiteral("fCode")).asString(), QStringLiteral("C"));
    EXPECT_EQ(notes(), QStringList());
    master->prior();
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
}

// For each start position and each of append and insert, cancelling the new row must restore the
// row index, bof, eof and row count. The detail must show the restored row's lines.
TEST_F(MasterDetailLinkTest, ACancelledNewRowGivesTheCursorBack)
{
    const struct {
        const char* start;
        bool append;
        int row;
        bool bof, eof;
    } cases[] = {
        {"open", true, 0, true, false}, {"open", false, 0, true, false}, {"next", true, 1, false, false},
        {"next", false, 1, false, false}, {"last", true, 2, false, true},  {"last", false, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.append ? " / append" : " / insert"));
        // Close and open put the master back on row 0 before each case.
        master->close();
        master->open();
        if (std::string(c.start) == "next")
            master->next();
        else if (std::string(c.start) == "last")
            master->last();
        c.append ? master->append() : master->insert();
        master->field(QStringLiteral("fName")).setValue(QStringLiteral("新"));
        master->cancel();
        EXPECT_EQ(master->recNo(), c.row);
        EXPECT_EQ(master->bof(), c.bof);
        EXPECT_EQ(master->eof(), c.eof);
        EXPECT_EQ(master->recordCount(), 3);
        // Row 2 is item C, which has no lines.
        EXPECT_EQ(notes(), c.row == 0 ? (QStringList{QStringLiteral("a1"), QStringLiteral("a2")})
                                      : c.row == 1 ? QStringList{QStringLiteral("b1")} : QStringList());
    }
}

// In batch mode, two more lines are added for A and the detail is requeried to show a1 a2 a3 a4.
// After the deletes and an insert, cancelBatch must drop the inserted row and restore the deleted
// ones in their original order.
TEST_F(MasterDetailLinkTest, UndoneBatchDeletesComeBackInTheirPlace)
{
    detail->setBatchMode(true);
    addLine(itemId(QStringLiteral("A")), 4, QStringLiteral("a3"));
    addLine(itemId(QStringLiteral("A")), 5, QStringLiteral("a4"));
    detail->requery();
    // Row 2 is a3. After its removal, insert puts the new row before a4.
    detail->moveTo(2);
    detail->remove(); // a3
    detail->insert(); // before a4
    detail->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("A")));
    detail->field(QStringLiteral("fNote")).setValue(QStringLiteral("new"));
    detail->post();
    detail->first();
    detail->remove(); // a1
    detail->last();
    detail->remove(); // a4
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("a2"), QStringLiteral("new")}));
    detail->cancelBatch();
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4")}));
}
