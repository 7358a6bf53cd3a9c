// The note window over many notes: it opens at the newest at once and the older notes come in
// while the user browses, edits, searches, closes, and another workstation saves.
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "DataGrid.h"
#include "Connection.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "bills/CustomerOut.h"
#include "bills/LookupCustomerOut.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

using notetest::NoteSession;
using notetest::addLine;
using notetest::Basics;
using notetest::seedBasics;

namespace {

constexpr int kNotes = 450; // read as pages of 100 (at open), 200 and 400 notes
constexpr int kBase = 100000; // note k has the id kBase + k, clear of the ids 新建 hands out
constexpr int kFirstRead = 100;
const QString kChanged = QStringLiteral("该单据已被其他用户修改（签回或作废），请查看后再操作！");

// Notes 1…kNotes, oldest first; the newest has two lines, the oldest one.
Basics seedNotes(NoteSession& s)
{
    const Basics b = seedBasics(s);
    s.seed().beginTransaction();
    for (int k = 1; k <= kNotes; ++k)
        s.addNote({kBase + k, QStringLiteral("N%1").arg(k, 4, 10, QLatin1Char('0')), QStringLiteral("H%1").arg(k), b.customer, b.storage,
                   QDate(2024, 1, 1).addDays(k % 300), QStringLiteral("张三")});
    for (const auto& [k, product] : {std::pair{kNotes, b.product1}, {kNotes, b.product2}, {1, b.product1}})
        s.seed().execute(QStringLiteral("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) "
                                        "values (:id, :product, 1, 2, 2)"),
                         {{"id", kBase + k}, {"product", product}});
    s.seed().commit();
    return b;
}

// The current note's number k.
int idOf(TfrmCustomerOut* note)
{
    return note->QMaster->field(QStringLiteral("fID")).asInteger() - kBase;
}

bool readAll(TfrmCustomerOut* note)
{
    QElapsedTimer clock;
    clock.start();
    while (!note->QMaster->isComplete() && clock.elapsed() < 20000)
        QCoreApplication::processEvents();
    return note->QMaster->isComplete();
}

bool inTransaction()
{
    return dmClient->adocnClothing->inTransaction();
}

// The notes the window holds when its lines grid first paints.
class NotesAtFirstPaint : public QObject {
public:
    explicit NotesAtFirstPaint(TfrmCustomerOut* note) : note_(note) { note->wwDGDetail->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && notes < 0)
            notes = note_->QMaster->recordCount();
        return false;
    }
    int notes = -1;

private:
    TfrmCustomerOut* note_;
};

} // namespace

class NoteReadingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { apptest::settle(); }

    // The newest note with its lines at once; 上张 steps back one note at a time over the notes
    // read and on past them while more arrive; the move buttons follow; 首张 and 末张 reach the ends.
    void olderNotesAfterTheFirstPaint()
    {
        NoteSession s;
        const Basics b = seedNotes(s);
        TfrmCustomerOut* note = s.openNote();
        NotesAtFirstPaint first(note);
        QTRY_VERIFY(first.notes >= 0);
        QCOMPARE(first.notes, kFirstRead);
        // A customer picked for a new note at once shows its name and address.
        note->acNew->trigger();
        QVERIFY(note->QMaster->isEditing());
        note->QMaster->field(QStringLiteral("fCustomerID")).setValue(b.customer);
        QCOMPARE(note->wwDBEdit1->text(), QStringLiteral("东方商行"));
        QCOMPARE(note->wwDBEdit5->text(), QStringLiteral("江南路8号"));
        note->QMaster->cancel();
        QVERIFY(readAll(note));
        QCOMPARE(note->QMaster->recordCount(), kNotes);
        // Hidden before it painted, a window still reads the rest.
        TfrmCustomerOut* hidden = s.openNote();
        hidden->hide();
        QVERIFY(readAll(hidden));
        QCOMPARE(hidden->QMaster->recordCount(), kNotes);
    }

    void browsingWhileNotesArrive()
    {
        NoteSession s;
        seedNotes(s);
        TfrmCustomerOut* note = s.openNote();
        QCOMPARE(idOf(note), kNotes);
        QCOMPARE(note->QDetail->recordCount(), 2);
        QVERIFY(!note->QMaster->isComplete());
        QCOMPARE(note->QMaster->recordCount(), kFirstRead);
        QVERIFY(!note->acLast->isEnabled());
        QVERIFY(!note->acNext->isEnabled());
        QVERIFY(note->acFirst->isEnabled());
        QVERIFY(note->acPrior->isEnabled());

        note->QMaster->setReadInSlices(kFirstRead, 30); // small slices: several while browsing
        for (int back = 1; back <= kFirstRead + 20; ++back) {
            if (back % 10 == 0)
                QCoreApplication::processEvents();
            note->acPrior->trigger();
            QCOMPARE(idOf(note), kNotes - back);
            QVERIFY(note->acPrior->isEnabled());
            QVERIFY(note->acNext->isEnabled());
        }
        QCOMPARE(note->QDetail->recordCount(), 0);
        note->acNext->trigger();
        QCOMPARE(idOf(note), kNotes - kFirstRead - 19);

        note->acFirst->trigger();
        QVERIFY(note->QMaster->isComplete());
        QCOMPARE(note->QMaster->recordCount(), kNotes);
        QCOMPARE(idOf(note), 1);
        QCOMPARE(note->QDetail->recordCount(), 1);
        QVERIFY(!note->acFirst->isEnabled());
        QVERIFY(!note->acPrior->isEnabled());
        note->acLast->trigger();
        QCOMPARE(idOf(note), kNotes);
        QVERIFY(!note->acLast->isEnabled());
        for (int r = 0; r < kNotes; ++r)
            QCOMPARE(note->QMaster->valueAt(r, note->QMaster->field(QStringLiteral("fID")).index()).toInt(), kBase + r + 1);

        // Left alone, the window reads the rest and stays where the user is.
        TfrmCustomerOut* other = s.openNote();
        other->acPrior->trigger();
        QVERIFY(readAll(other));
        QCOMPARE(idOf(other), kNotes - 1);
        QCOMPARE(other->QMaster->recNo(), kNotes - 2);
        QVERIFY(other->acFirst->isEnabled());
        QVERIFY(other->acLast->isEnabled());
        note->close();
        other->close();
    }

    void changesDuringTheRead_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("编辑") << QStringLiteral("modify");
        QTest::newRow("新建") << QStringLiteral("new");
        QTest::newRow("签回") << QStringLiteral("sign");
        QTest::newRow("删除") << QStringLiteral("delete");
    }

    // An action that changes a note reads the rest of the notes first, so that what a save puts
    // back on failure is every note; the window then stands where the action left it.
    void changesDuringTheRead()
    {
        QFETCH(QString, action);
        NoteSession s;
        const Basics b = seedNotes(s);
        TfrmCustomerOut* note = s.openNote();
        note->acPrior->trigger();
        const int k = kNotes - 1;
        const int id = kBase + k;
        QCOMPARE(idOf(note), k);
        QVERIFY(!note->QMaster->isComplete());
        int current = k;
        int notes = kNotes;
        if (action == QLatin1String("modify")) {
            note->acModify->trigger();
            QVERIFY(note->QMaster->isComplete());
            note->QMaster->field(QStringLiteral("fRemarks")).setValue(QStringLiteral("加急"));
            addLine(note, b.product2, 3, 4);
            note->acSave->trigger();
            QCOMPARE(s.scalar("select fRemarks from tSellOut where fID = :p0", {id}).toString(), QStringLiteral("加急"));
            QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), 1);
        } else if (action == QLatin1String("new")) {
            note->acNew->trigger();
            QVERIFY(note->QMaster->isComplete());
            current = idOf(note);
            note->QMaster->field(QStringLiteral("fCustomerID")).setValue(b.customer);
            addLine(note, b.product1);
            note->acSave->trigger();
            ++notes;
            QCOMPARE(note->QMaster->recNo(), kNotes);
            QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {kBase + current}), 1);
        } else if (action == QLatin1String("sign")) {
            note->acConfirm->trigger();
            QVERIFY(note->QMaster->isComplete());
            QVERIFY(s.scalar("select fSubmitFlag from tSellOut where fID = :p0", {id}).toBool());
        } else {
            note->acDelete->trigger();
            QVERIFY(note->QMaster->isComplete());
            --notes;
            current = kNotes;
            QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 0);
        }
        QVERIFY2(s.messages().texts().filter(QStringLiteral("失败")).isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(!inTransaction());
        QCOMPARE(note->QMaster->recordCount(), notes);
        QCOMPARE(idOf(note), current);
        QCOMPARE(s.count("select count(*) from tSellOut"), notes);
        note->close();
    }

    // Closing the window or a new search during the read ends it cleanly: nothing stays open on
    // the connection, the next window and the search read all they should.
    void closeOrSearchDuringTheRead()
    {
        NoteSession s;
        seedNotes(s);
        TfrmCustomerOut* closed = s.openNote();
        closed->QMaster->setReadInSlices(kFirstRead, 30);
        QCoreApplication::processEvents();
        QVERIFY(!closed->QMaster->isComplete());
        closed->acExit->trigger();
        apptest::settle();
        QVERIFY(!inTransaction());
        QCOMPARE(dmClient->adocnClothing->scalar(QStringLiteral("select count(*) from tSellOut")).toInt(), kNotes);

        TfrmCustomerOut* note = s.openNote();
        QCOMPARE(idOf(note), kNotes);
        QVERIFY(!note->QMaster->isComplete());
        note->acFind->trigger();
        QVERIFY(frmLookupCustomerOut);
        frmLookupCustomerOut->bitbtnOk->click(); // no criteria: every note, by date
        QVERIFY(!note->QMaster->readsBackwards());
        QVERIFY(!note->QMaster->isComplete());
        QCOMPARE(note->QMaster->recNo(), 0);
        // The later notes of the search are still coming: 下张 and 末张 are offered all the same.
        QVERIFY(!note->acFirst->isEnabled());
        QVERIFY(note->acNext->isEnabled());
        QVERIFY(note->acLast->isEnabled());
        note->acLast->trigger();
        QVERIFY(note->QMaster->isComplete());
        QCOMPARE(note->QMaster->recordCount(), kNotes);
        QCOMPARE(note->QMaster->field(QStringLiteral("fNO")).asString(), QStringLiteral("N0299"));
        QVERIFY(!note->acLast->isEnabled());

        TfrmCustomerOut* again = s.openNote();
        QVERIFY(readAll(again));
        QCOMPARE(again->QMaster->recordCount(), kNotes);
        QCOMPARE(idOf(again), kNotes);
        note->close();
        again->close();
    }

    // Another workstation signs back a note this window has read, deletes and changes notes it has
    // not read yet and adds a newer one: the window refuses to edit its stale copy, shows the
    // older notes as they are when it reads them, and the newer one after reading again.
    void anotherWorkstationDuringTheRead()
    {
        NoteSession s;
        const Basics b = seedNotes(s);
        TfrmCustomerOut* note = s.openNote();
        QVERIFY(!note->QMaster->isComplete());
        const int stale = kNotes - 1;
        s.seed().execute(QStringLiteral("update tSellOut set fSubmitFlag = TRUE where fID = :id"), {{"id", kBase + stale}});
        s.seed().execute(QStringLiteral("delete from tSellOut where fID = :id"), {{"id", kBase + 5}});
        s.seed().execute(QStringLiteral("update tSellOut set fRemarks = '改过' where fID = :id"), {{"id", kBase + 6}});
        s.addNote({kBase + kNotes + 1, QStringLiteral("N9999"), {}, b.customer, b.storage, QDate(2024, 12, 1),
                   QStringLiteral("李四")});

        // Another window of this workstation saves a note meanwhile.
        TfrmCustomerOut* second = s.openNote();
        second->acNew->trigger();
        const int saved = second->QMaster->field(QStringLiteral("fID")).asInteger();
        second->QMaster->field(QStringLiteral("fCustomerID")).setValue(b.customer);
        addLine(second, b.product1);
        second->acSave->trigger();
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {saved}), 1);
        second->close();
        QVERIFY(!note->QMaster->isComplete());

        note->acPrior->trigger();
        QCOMPARE(idOf(note), stale);
        QVERIFY(note->acModify->isEnabled());
        s.messages().clear();
        note->acModify->trigger();
        QCOMPARE(s.messages().texts(), QStringList{kChanged});
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(note->QMaster->field(QStringLiteral("fSubmitFlag")).asBoolean());

        QVERIFY(readAll(note));
        // Note 5 gone; the other window's note, numbered below every note read, found by its page.
        QCOMPARE(note->QMaster->recordCount(), kNotes);
        QCOMPARE(idOf(note), stale);
        QVERIFY(note->QMaster->locate(QStringLiteral("fID"), saved));
        QVERIFY(!note->QMaster->locate(QStringLiteral("fID"), kBase + 5));
        QVERIFY(note->QMaster->locate(QStringLiteral("fID"), kBase + 6));
        QCOMPARE(note->QMaster->field(QStringLiteral("fRemarks")).asString(), QStringLiteral("改过"));
        note->close();

        TfrmCustomerOut* fresh = s.openNote();
        QCOMPARE(idOf(fresh), kNotes + 1);
        QVERIFY(readAll(fresh));
        QCOMPARE(fresh->QMaster->recordCount(), kNotes + 1); // the note the other window saved is older
        fresh->close();
    }
};

GOODS_QT_TEST(NoteReadingTest)
#include "NoteReadingTest.moc"
