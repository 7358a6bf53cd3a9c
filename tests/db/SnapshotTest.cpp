/*
 * Checks that a dataset can be put back from a snapshot after a save whose transaction is rolled
 * back. failedSave opens a transaction around the writes, rolls it back and restores each dataset
 * from the snapshot paired with it. The test then posts or applies again and checks that the
 * writes land exactly once. The fixture seeds items A and B and three lines under A. The cases
 * cover an insert or edit in progress, a batch of pending changes, a snapshot restored into a
 * reopened dataset, and snapshots whose field list does not fit.
 */
#include "DataSource.h"
#include "DbFixture.h"

using db::DataSet;
using db::DataSetState;

namespace {

// A save as the windows run it: one transaction around the writes, rolled back here as if the
// commit had failed, and the datasets put back from their snapshots.
template <typename Write>
void failedSave(db::Connection& con, std::initializer_list<std::pair<DataSet*, DataSet::Snapshot>> saved, Write write)
{
    con.beginTransaction();
    write();
    // The rollback stands in for a failed commit. Restore runs only after it, so each dataset
    // returns to its state before the save while the database keeps none of the writes.
    con.rollback();
    for (const auto& [set, snapshot] : saved)
        set->restore(snapshot);
}

} // namespace

class SnapshotTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        addItem(QStringLiteral("A"), QStringLiteral("甲"), 1);
        addItem(QStringLiteral("B"), QStringLiteral("乙"), 2);
        addLine(itemId(QStringLiteral("A")), 1, QStringLiteral("a1"));
        addLine(itemId(QStringLiteral("A")), 2, QStringLiteral("a2"));
        addLine(itemId(QStringLiteral("A")), 3, QStringLiteral("a3"));
    }
};

TEST_F(SnapshotTest, AnInsertOrEditIsBackInItsStateAndPostsAgain)
{
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        auto s = query(QStringLiteral("select * from tItem order by fCode"));
        s->open();
        const int rows = s->recordCount();
        const QString name = inserting ? QStringLiteral("新行") : QStringLiteral("改过");
        if (inserting) {
            s->insert(); // before A: the new row sits at place 0
            s->field(QStringLiteral("fCode")).setValue(QStringLiteral("N"));
        } else {
            s->next();
            s->edit();
        }
        s->field(QStringLiteral("fName")).setValue(name);
        // The snapshot is taken while the row is still being inserted or edited, so restore has to
        // bring back that editing state and not a browsed row.
        const DataSet::Snapshot before = s->snapshot();
        const int items = count(QStringLiteral("tItem"));

        // events counts the after-post, after-cancel and after-scroll hooks together; states
        // counts the DataSource's stateChanged signals.
        int events = 0, states = 0;
        s->afterPost = s->afterCancel = s->afterScroll = [&](DataSet&) { ++events; };
        db::DataSource source(s.get());
        QObject::connect(&source, &db::DataSource::stateChanged, [&] { ++states; });
        failedSave(*con, {{s.get(), before}}, [&] { s->post(); });
        ASSERT_EQ(events, 1); // the post's own after-post; restore fires none
        EXPECT_EQ(states, 2); // to Browse by the post, back to editing by the restore

        EXPECT_EQ(s->state(), inserting ? DataSetState::Insert : DataSetState::Edit);
        EXPECT_TRUE(s->isModified());
        EXPECT_EQ(s->recordCount(), rows + (inserting ? 1 : 0));
        // The inserted row sits at place 0. The edit was made on the second row, reached by one
        // next(), so it sits at place 1.
        EXPECT_EQ(s->recNo(), inserting ? 0 : 1);
        EXPECT_EQ(s->field(QStringLiteral("fName")).asString(), name);
        EXPECT_TRUE(!inserting || s->field(QStringLiteral("fID")).isNull()); // the key of the rolled-back insert is void
        EXPECT_EQ(count(QStringLiteral("tItem")), items);

        // Posting again after the restore must write the row once: exactly one row has the new
        // name, and the table grows by one only for an insert.
        s->post();
        EXPECT_EQ(s->state(), DataSetState::Browse);
        EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tItem where fName = :n"), {{QStringLiteral("n"), name}}).toInt(), 1);
        EXPECT_EQ(count(QStringLiteral("tItem")), items + (inserting ? 1 : 0));
    }
}

TEST_F(SnapshotTest, ABatchIsPendingAgainAfterItsAppliedWritesRollBack)
{
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    lines->setBatchMode(true);
    lines->open();
    lines->edit();
    lines->field(QStringLiteral("fNote")).setValue(QStringLiteral("a1*"));
    lines->post();
    lines->next();
    lines->remove(); // a2
    lines->append();
    lines->field(QStringLiteral("fID")).setValue(itemId(QStringLiteral("B")));
    lines->field(QStringLiteral("fNote")).setValue(QStringLiteral("b1"));
    lines->post();
    lines->first();
    lines->edit();
    lines->field(QStringLiteral("fNote")).setValue(QStringLiteral("a1**")); // a later change of the first row
    lines->post();
    // The snapshot is taken with four changes pending in batch mode: an edit of a1, the removal of
    // a2, the appended b1 and a second edit of a1.
    const DataSet::Snapshot before = lines->snapshot();

    failedSave(*con, {{lines.get(), before}}, [&] { lines->applyBatch(); });
    // After the rollback the first row is still Modified, and the appended last row is Inserted
    // with a null fLineID, as it was before the batch was applied.
    ASSERT_TRUE(lines->hasPendingUpdates());
    EXPECT_EQ(lines->updateStatus(), db::UpdateStatus::Modified);
    lines->last();
    EXPECT_EQ(lines->updateStatus(), db::UpdateStatus::Inserted);
    EXPECT_TRUE(lines->field(QStringLiteral("fLineID")).isNull());

    // Applied again, the batch keeps only the later edit a1**, removes a2 and adds b1, which
    // leaves three lines.
    lines->applyBatch();
    EXPECT_FALSE(lines->hasPendingUpdates());
    EXPECT_EQ(con->scalar(QStringLiteral("select fNote from tLine where fQty = 1")).toString(), QStringLiteral("a1**"));
    EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tLine where fNote = 'a2'")).toInt(), 0);
    EXPECT_EQ(con->scalar(QStringLiteral("select COUNT(*) from tLine where fNote = 'b1'")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("tLine")), 3);

}

// The snapshot keeps the rows it was taken of, even once the dataset has read its rows again.
TEST_F(SnapshotTest, ASnapshotOutlivesAReopenOfItsDataset)
{
    auto lines = query(QStringLiteral("select * from tLine order by fLineID"));
    lines->setBatchMode(true);
    lines->open();
    lines->next();
    lines->edit();
    lines->field(QStringLiteral("fNote")).setValue(QStringLiteral("a2*"));
    lines->post();
    const DataSet::Snapshot before = lines->snapshot();

    // The pending edit is cancelled and a fourth line is added, so the reopened dataset holds
    // other rows than the snapshot.
    lines->cancelBatch();
    lines->close();
    addLine(itemId(QStringLiteral("B")), 4, QStringLiteral("b1"));
    lines->open();
    ASSERT_EQ(lines->recordCount(), 4);
    // restore brings back the snapshot's three rows, the position on the second row and the
    // pending a2* edit.
    lines->restore(before);

    ASSERT_EQ(lines->recordCount(), 3);
    EXPECT_EQ(lines->recNo(), 1);
    EXPECT_EQ(lines->field(QStringLiteral("fNote")).asString(), QStringLiteral("a2*"));
    EXPECT_EQ(lines->valueAt(2, lines->field(QStringLiteral("fNote")).index()).toString(), QStringLiteral("a3"));
    lines->applyBatch(); // found by the values as first read
    EXPECT_EQ(con->scalar(QStringLiteral("select fNote from tLine where fQty = 2")).toString(), QStringLiteral("a2*"));
}

TEST_F(SnapshotTest, ASnapshotOfAnotherFieldListIsRefused)
{
    auto s = query(QStringLiteral("select fID, fCode from tItem"));
    s->open();
    const DataSet::Snapshot before = s->snapshot();
    s->setSql(QStringLiteral("select fID, fName from tItem"));
    s->open();
    // A snapshot of fID, fCode does not fit a field list of fID, fName, and an empty snapshot fits
    // none. Both calls throw, and the rows read by the second open stay in place.
    EXPECT_THROW(s->restore(before), db::Exception);
    EXPECT_THROW(s->restore(DataSet::Snapshot()), db::Exception);
    EXPECT_EQ(s->recordCount(), 2); // left as it was
}
