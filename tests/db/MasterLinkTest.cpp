/*
 * Tests MasterLink, the object a DataSet exposes through masterLink(). The tests cover how it
 * fills query parameters from the master's current row, which master fields it follows, and which
 * details a master keeps. They also check how unapplied batch changes anywhere down a chain of
 * details block master moves. The fixture links a line detail to the items by a :FID parameter. It
 * also wraps the detail in detailSource, so a third DataSet can follow the detail in turn.
 */
#include "DataSource.h"
#include "DbFixture.h"
#include "MasterLink.h"

#include <functional>

using db::DataSet;
using db::MasterLink;

// Items A (lines a1 a2) and B (line b1); a detail on the lines follows the items by fID, and the
// lines' own detail (the same lines by note) follows the detail by fNote.
class MasterLinkTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        addItem(QStringLiteral("A"), QStringLiteral("a"));
        addItem(QStringLiteral("B"), QStringLiteral("b"));
        addLine(itemId(QStringLiteral("A")), 1, QStringLiteral("a1"));
        addLine(itemId(QStringLiteral("A")), 2, QStringLiteral("a2"));
        addLine(itemId(QStringLiteral("B")), 3, QStringLiteral("b1"));
        master = query(QStringLiteral("select * from tItem order by fCode"));
        masterSource = std::make_unique<db::DataSource>(master.get());
        // The parameter is written :FID while the master field is fID; the detail still follows
        // the master, so names are matched without regard to case.
        detail = query(QStringLiteral("select * from tLine where fID = :FID order by fLineID"));
        detailSource = std::make_unique<db::DataSource>(detail.get());
        master->open();
        detail->setMasterSource(masterSource.get());
        detail->open();
    }

    // Reads each row's note by index; a closed set gives "(closed)", which differs from an empty
    // open set.
    QStringList notes(DataSet& s)
    {
        if (!s.isActive())
            return {QStringLiteral("(closed)")};
        QStringList out;
        for (int r = 0; r < s.recordCount(); ++r)
            out << s.valueAt(r, s.field(QStringLiteral("fNote")).index()).toString();
        return out;
    }

    // Switches the set to batch mode and changes fQty on its current row. After post, the change
    // stays cached and unapplied.
    void cacheLine(DataSet& s)
    {
        s.setBatchMode(true);
        s.edit();
        s.field(QStringLiteral("fQty")).setValue(7);
        s.post();
    }

    std::unique_ptr<DataSet> master, detail;
    std::unique_ptr<db::DataSource> masterSource, detailSource;
};

// "fid" in lower case takes the master's fID for the current row, B. Parameters that name no
// master field are overwritten with null, not kept. A closed master nulls every parameter, and an
// unlinked link leaves all of them as they are.
TEST_F(MasterLinkTest, ParametersTakeTheMastersFieldOfTheSameName)
{
    db::Params params{{QStringLiteral("fid"), 0}, {QStringLiteral("fNote"), QStringLiteral("kept?")},
                      {QStringLiteral("nowhere"), 5}};
    // The link is taken by reference once and used again after the detail is unlinked.
    const MasterLink& link = detail->masterLink();
    master->next();
    link.fillParams(params);
    EXPECT_EQ(params.value(QStringLiteral("fID")).toInt(), itemId(QStringLiteral("B"))); // any case
    EXPECT_TRUE(params.value(QStringLiteral("fNote")).isNull()); // no such master field
    EXPECT_TRUE(params.value(QStringLiteral("nowhere")).isNull());

    master->close();
    link.fillParams(params);
    EXPECT_TRUE(params.value(QStringLiteral("fID")).isNull());

    // Unlinked: left alone.
    detail->setMasterSource(nullptr);
    params[QStringLiteral("fID")].value = 42;
    detail->masterLink().fillParams(params);
    EXPECT_EQ(params.value(QStringLiteral("fID")).toInt(), 42);
}

// A linked detail counts nullptr as any change and follows fID but not fCode. Each case starts on
// A and checks whether the change reopens the detail.
TEST_F(MasterLinkTest, TheDetailReopensOnlyWhenWhatItFollowsChanges)
{
    const db::Field& id = master->field(QStringLiteral("fID"));
    const db::Field& code = master->field(QStringLiteral("fCode"));
    const MasterLink& link = detail->masterLink();
    EXPECT_TRUE(link.follows(nullptr));
    EXPECT_TRUE(link.follows(&id));
    EXPECT_FALSE(link.follows(&code));
    EXPECT_EQ(master->masterLink().details().size(), 1);

    const struct {
        const char* what;
        std::function<void()> run;
        QStringList notes;
    } cases[] = {
        {"a move", [this] { master->next(); }, {QStringLiteral("b1")}},
        {"a field it does not follow", [this] {
             master->edit();
             master->field(QStringLiteral("fCode")).setValue(QStringLiteral("Z"));
         }, {QStringLiteral("a1"), QStringLiteral("a2")}},
        {"the field it follows", [this] {
             master->edit();
             // Setting fID to B's key reopens the detail for B before any post.
             master->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("B")));
         }, {QStringLiteral("b1")}},
        {"the master closed", [this] { master->close(); }, {QStringLiteral("(closed)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        master->first();
        c.run();
        EXPECT_EQ(notes(*detail), c.notes);
        // The edit cases leave the master editing, so cancel ends that; open brings back the
        // master the last case closed.
        master->cancel();
        master->open();
    }

    // Unlinked it is frozen; linked again it reopens for the master's current row.
    master->first();
    // Unlinking makes the link follow nothing and removes the detail from the master's list. The
    // detail keeps A's lines through the move to B until it is linked again.
    detail->setMasterSource(nullptr);
    EXPECT_FALSE(link.follows(nullptr));
    EXPECT_TRUE(master->masterLink().details().isEmpty());
    master->next();
    EXPECT_EQ(notes(*detail), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    detail->setMasterSource(masterSource.get());
    EXPECT_EQ(notes(*detail), QStringList{QStringLiteral("b1")});

    // A detail never opened stays closed when its master opens.
    auto idle = query(QStringLiteral("select * from tLine where fID = :fID"));
    // The idle set counts as a second detail without being opened. Destroying it removes it from
    // the master's list.
    idle->setMasterSource(masterSource.get());
    master->requery();
    EXPECT_FALSE(idle->isActive());
    EXPECT_EQ(master->masterLink().details().size(), 2);
    idle.reset();
    EXPECT_EQ(master->masterLink().details().size(), 1);
}

// A third set follows the detail by fNote, making a chain. A cached change in the detail, or in
// the detail's own detail, must make the master report pending for any change and for fID, but not
// for fCode.
TEST_F(MasterLinkTest, CachedChangesDownTheChainRefuseWhatWouldReopenThem)
{
    const db::Field& id = master->field(QStringLiteral("fID"));
    const db::Field& code = master->field(QStringLiteral("fCode"));
    auto lines = query(QStringLiteral("select * from tLine where fNote = :fNote"));
    lines->setMasterSource(detailSource.get());
    lines->open();
    EXPECT_FALSE(master->masterLink().pending(nullptr));

    const struct {
        const char* what;
        DataSet* cached;
    } cases[] = {{"the detail's", detail.get()}, {"the detail's detail's", lines.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cacheLine(*c.cached);
        EXPECT_TRUE(master->masterLink().pending(nullptr));
        EXPECT_TRUE(master->masterLink().pending(&id));
        EXPECT_FALSE(master->masterLink().pending(&code));
        // The refused move throws MasterLink::pendingText() and leaves the master on row 0 with
        // the cache intact. After cancelBatch the move goes through.
        try {
            master->next();
            ADD_FAILURE() << "the master moved";
        } catch (const db::Exception& e) {
            EXPECT_EQ(e.message(), MasterLink::pendingText());
        }
        EXPECT_EQ(master->recNo(), 0);
        EXPECT_TRUE(c.cached->hasPendingUpdates());
        c.cached->cancelBatch();
        EXPECT_FALSE(master->masterLink().pending(nullptr));
        master->next(); // and now it may
        master->first();
    }

    // Changes of a detail not in batch mode are written at once: nothing is pending.
    detail->setBatchMode(false);
    detail->edit();
    detail->field(QStringLiteral("fQty")).setValue(8);
    EXPECT_FALSE(master->masterLink().pending(nullptr));
    master->next(); // posts the detail's edit before the detail reopens
    EXPECT_EQ(con->scalar(QStringLiteral("select fQty from tLine where fNote = 'a1'")).toDouble(), 8.0);
}
