// Several windows and workstations on one database: failed commits, stale copies, the line limit
// across windows, and the lines following the header after every way of reading it again.
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "CommitRefusal.h"
#include "Connection.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"

#include <QProcess>
#include <QTest>

using notetest::NoteSession;
using notetest::addLine;
using notetest::Basics;
using notetest::seedBasics;

namespace {

const QString kChanged = QStringLiteral("该单据已被其他用户修改（签回或作废），请查看后再操作！");
const QString kGone = QStringLiteral("该单据已被其他用户删除，请重新查询！");
const QString kConflict = QStringLiteral("该记录已被其他用户修改或删除，请重新读取后再试");

int enterNote(TfrmCustomerOut* note, int customer, const QList<int>& products)
{
    note->acNew->trigger();
    note->QMaster->field(QStringLiteral("fCustomerID")).setValue(customer);
    for (int p : products)
        addLine(note, p, 2, 10.5);
    return note->QMaster->field(QStringLiteral("fID")).asInteger();
}

int saveNote(NoteSession& s, TfrmCustomerOut* note, int customer, const QList<int>& products)
{
    const int id = enterNote(note, customer, products);
    note->acSave->trigger();
    if (note->QMaster->state() != db::DataSetState::Browse)
        qFatal("the note was not saved: %s", qPrintable(s.messages().texts().join(u'|')));
    return id;
}

bool inTransaction()
{
    return dmClient->adocnClothing->inTransaction();
}

int storedLines(NoteSession& s, int id)
{
    return s.count("select count(*) from tSellOutSub where fID = :p0", {id});
}

} // namespace

class NoteWorkstationsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { apptest::settle(); }

    void commitRefused_data()
    {
        QTest::addColumn<bool>("newNote");
        QTest::newRow("new note") << true;
        QTest::newRow("edited note") << false;
    }

    // The database refuses the commit itself: the note is back where it stood before 保存, with
    // its values and cached lines, nothing is stored, and saving again writes everything.
    void commitRefused()
    {
        QFETCH(bool, newNote);
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        int id = 0;
        if (newNote) {
            id = enterNote(note, b.customer, {b.product1, b.product2});
        } else {
            id = saveNote(s, note, b.customer, {b.product1});
            note->acModify->trigger();
            note->QMaster->field(QStringLiteral("fRemarks")).setValue(QStringLiteral("加急"));
            addLine(note, b.product2, 3, 4);
        }
        const db::DataSetState before = note->QMaster->state();
        testsupport::refuseCommits(*dmClient->adocnClothing, QStringLiteral("tSellOut"));
        s.messages().clear();
        note->acSave->trigger();

        QCOMPARE(s.messages().shown().size(), 1);
        QVERIFY2(s.messages().last().text.startsWith(QStringLiteral("存盘失败!")), qPrintable(s.messages().last().text));
        QCOMPARE(note->QMaster->state(), before);
        QVERIFY(!inTransaction());
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), id);
        QCOMPARE(note->QMaster->field(QStringLiteral("fNO")).isNull(), newNote);
        QVERIFY(note->QDetail->hasPendingUpdates());
        QCOMPARE(note->QDetail->recordCount(), 2);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), newNote ? 0 : 1);
        QCOMPARE(storedLines(s, id), newNote ? 0 : 1);
        QVERIFY(s.scalar("select fRemarks from tSellOut where fID = :p0", {id}).toString().isEmpty());

        testsupport::allowCommits(*dmClient->adocnClothing, QStringLiteral("tSellOut"));
        s.messages().clear();
        note->acSave->trigger();
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 1);
        QCOMPARE(storedLines(s, id), 2);
        QCOMPARE(note->QDetail->recordCount(), 2);
        QVERIFY(!note->QDetail->hasPendingUpdates());
        QCOMPARE(s.scalar("select fNO from tSellOut where fID = :p0", {id}).toString().trimmed(),
                 note->QMaster->field(QStringLiteral("fNO")).asString());
        note->close();
    }

    // A delete refused at its commit: the note and its lines stay, on screen and stored.
    void deleteCommitRefused()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = saveNote(s, note, b.customer, {b.product1, b.product2});
        testsupport::refuseCommits(*dmClient->adocnClothing, QStringLiteral("tSellOut"));
        s.messages().clear();
        note->acDelete->trigger();
        QCOMPARE(s.messages().shown().size(), 2);
        QVERIFY2(s.messages().last().text.startsWith(QStringLiteral("删除失败!")), qPrintable(s.messages().last().text));
        QVERIFY(!inTransaction());
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), id);
        QCOMPARE(note->QDetail->recordCount(), 2);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 1);
        QCOMPARE(storedLines(s, id), 2);
        testsupport::allowCommits(*dmClient->adocnClothing, QStringLiteral("tSellOut"));
        note->close();
    }

    // A failed line batch leaves nothing open: another window's save does not commit the first
    // window's header, and the first window can still save or cancel.
    void failedBatchAndAnotherWindow()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* first = s.openNote();
        const int refused = enterNote(first, b.customer, {b.product1});
        addLine(first, b.product2 + 1000); // no such product
        first->acSave->trigger();
        QVERIFY(s.messages().last().text.startsWith(QStringLiteral("存盘失败！\r\n")));
        QCOMPARE(first->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(!inTransaction());

        TfrmCustomerOut* second = s.openNote();
        s.messages().clear();
        const int saved = saveNote(s, second, b.customer, {b.product2});
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {saved}), 1);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {refused}), 0);

        // The refused line put right, the first window saves everything at once.
        QVERIFY(first->QDetail->locate(QStringLiteral("fResID"), b.product2 + 1000));
        first->QDetail->edit();
        first->QDetail->field(QStringLiteral("fResID")).setValue(b.product2);
        first->QDetail->post();
        first->acSave->trigger();
        QCOMPARE(first->QMaster->state(), db::DataSetState::Browse);
        QCOMPARE(storedLines(s, refused), 2);
        first->close();
        second->close();
    }

    // A window still showing a note as unsigned after another signed it back: 编辑, 删除, 签回
    // and an edit already under way are all refused, and the stored note stays as signed.
    void staleSignBack()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* a = s.openNote();
        const int id = saveNote(s, a, b.customer, {b.product1});
        TfrmCustomerOut* stale = s.openNote();
        QVERIFY(stale->QMaster->locate(QStringLiteral("fID"), id));
        stale->acModify->trigger(); // an edit that starts before the sign-back
        stale->QMaster->field(QStringLiteral("fRemarks")).setValue(QStringLiteral("改"));

        a->acConfirm->trigger();
        QCOMPARE(s.scalar("select fSubmitFlag from tSellOut where fID = :p0", {id}).toBool(), true);

        s.messages().clear();
        stale->acSave->trigger();
        QVERIFY2(s.messages().last().text.contains(kConflict), qPrintable(s.messages().last().text));
        QCOMPARE(stale->QMaster->state(), db::DataSetState::Edit);
        QCOMPARE(stale->QMaster->field(QStringLiteral("fRemarks")).asString(), QStringLiteral("改"));
        stale->QMaster->cancel();

        struct Try {
            ui::Action* action;
            int boxes; // the question first where the action asks one
        };
        for (const Try& t : {Try{stale->acDelete, 2}, Try{stale->acModify, 1}, Try{stale->acConfirm, 2}}) {
            // The window reads the note unsigned; another workstation then signs it back.
            s.seed().execute(QStringLiteral("update tSellOut set fSubmitFlag = FALSE where fID = :id"), {{"id", id}});
            QVERIFY(stale->QMaster->refreshCurrent());
            s.seed().execute(QStringLiteral("update tSellOut set fSubmitFlag = TRUE where fID = :id"), {{"id", id}});
            QVERIFY2(t.action->isEnabled(), qPrintable(t.action->name()));
            s.messages().clear();
            t.action->trigger();
            QCOMPARE(s.messages().shown().size(), t.boxes);
            QCOMPARE(s.messages().last().text, kChanged);
            QCOMPARE(stale->QMaster->state(), db::DataSetState::Browse);
        }
        // Read again, the window now shows the note as signed back.
        QVERIFY(stale->QMaster->field(QStringLiteral("fSubmitFlag")).asBoolean());
        QVERIFY(!stale->acModify->isEnabled());
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0 and fSubmitFlag = TRUE", {id}), 1);
        QCOMPARE(storedLines(s, id), 1);
        a->close();
        stale->close();
    }

    void lostSignBackOrVoid_data()
    {
        QTest::addColumn<bool>("voiding");
        QTest::addColumn<bool>("atCommit");
        QTest::newRow("签回, another signs back first") << false << false;
        QTest::newRow("作废, another takes the sign-back back first") << true << false;
        QTest::newRow("签回, commit refused") << false << true;
        QTest::newRow("作废, commit refused") << true << true;
    }

    // 签回 or 作废 that another workstation overtakes between the window's re-check and its write,
    // or whose commit is refused: one box, and the window back in browse showing the note as it is
    // stored, so that the next action starts from the truth and goes through.
    void lostSignBackOrVoid()
    {
        QFETCH(bool, voiding);
        QFETCH(bool, atCommit);
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = saveNote(s, note, b.customer, {b.product1});
        if (voiding)
            note->acConfirm->trigger();
        const QVariant signedBefore = s.scalar("select fSubmitUser from tSellOut where fID = :p0", {id});
        if (atCommit) {
            testsupport::refuseCommits(*dmClient->adocnClothing, QStringLiteral("tSellOut"));
        } else {
            // The other workstation acts right after the window has read the note again.
            note->QMaster->beforeEdit = [&s, id, voiding](db::DataSet&) {
                s.seed().execute(QStringLiteral("update tSellOut set fSubmitFlag = :f, fSubmitUser = '乙' where fID = :id"),
                                 {{"f", !voiding}, {"id", id}});
            };
        }
        s.messages().clear();
        (voiding ? note->acCounteract : note->acConfirm)->trigger();
        note->QMaster->beforeEdit = nullptr;

        QCOMPARE(s.messages().shown().size(), 2); // the question, then one error box
        const QString told = s.messages().last().text;
        QVERIFY2(told.startsWith(QStringLiteral("存盘失败!")), qPrintable(told));
        if (!atCommit)
            QVERIFY2(told.contains(kConflict), qPrintable(told));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(!inTransaction());
        const bool storedSigned = s.scalar("select fSubmitFlag from tSellOut where fID = :p0", {id}).toBool();
        QCOMPARE(storedSigned, atCommit ? voiding : !voiding);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0 and fCancelFlag = TRUE", {id}), 0);
        QCOMPARE(note->QMaster->field(QStringLiteral("fSubmitFlag")).asBoolean(), storedSigned);
        QVERIFY(!note->QMaster->field(QStringLiteral("fCancelFlag")).asBoolean());
        QCOMPARE(note->QMaster->field(QStringLiteral("fSubmitUser")).value().toString().trimmed(),
                 atCommit ? signedBefore.toString().trimmed() : QStringLiteral("乙"));
        QCOMPARE(note->acConfirm->caption(), storedSigned ? QStringLiteral("反签回") : QStringLiteral("签回"));
        QCOMPARE(note->acCounteract->isEnabled(), storedSigned);
        QCOMPARE(note->acModify->isEnabled(), !storedSigned);
        QCOMPARE(note->QDetail->recordCount(), 1);

        if (atCommit)
            testsupport::allowCommits(*dmClient->adocnClothing, QStringLiteral("tSellOut"));
        s.messages().clear();
        ui::Action* next = storedSigned && voiding ? note->acCounteract : note->acConfirm;
        next->trigger();
        QVERIFY2(s.messages().shown().size() == 1, qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        const bool voided = next == note->acCounteract;
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0 and fCancelFlag = TRUE", {id}), voided ? 1 : 0);
        if (!voided)
            QCOMPARE(s.scalar("select fSubmitFlag from tSellOut where fID = :p0", {id}).toBool(), !storedSigned);
        note->close();
    }

    // Another workstation signs the note back while this one changes only its lines: the save is
    // refused inside its transaction, nothing of it stays.
    void signedBackWhileLinesChange()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = saveNote(s, note, b.customer, {b.product1});
        note->acModify->trigger();
        addLine(note, b.product2);
        s.seed().execute(QStringLiteral("update tSellOut set fSubmitFlag = TRUE where fID = :id"), {{"id", id}});
        s.messages().clear();
        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        QCOMPARE(s.messages().last().text, QStringLiteral("存盘失败！\r\n") + kChanged);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Edit);
        QCOMPARE(note->QDetail->recordCount(), 2);
        QCOMPARE(storedLines(s, id), 1);
        QVERIFY(!inTransaction());
        note->QMaster->cancel();
        note->close();
    }

    // A note deleted by another workstation: the stale window says so instead of acting.
    void deletedMeanwhile()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = saveNote(s, note, b.customer, {b.product1});
        s.seed().execute(QStringLiteral("delete from tSellOut where fID = :id"), {{"id", id}});
        for (ui::Action* action : {note->acModify, note->acConfirm}) {
            s.messages().clear();
            action->trigger();
            QCOMPARE(s.messages().last().text, kGone);
            QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        }
        QCOMPARE(s.count("select count(*) from tSellOut"), 0);
        note->close();
    }

    // Two users change one line: the second save is refused and keeps the user's values; the
    // stored amount stays quantity × price of one user.
    void lostUpdateOfALine()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* a = s.openNote();
        const int id = saveNote(s, a, b.customer, {b.product1});
        TfrmCustomerOut* other = s.openNote();
        QVERIFY(other->QMaster->locate(QStringLiteral("fID"), id));
        for (TfrmCustomerOut* w : {a, other})
            w->acModify->trigger();
        a->QDetail->edit();
        a->QDetail->field(QStringLiteral("fQty")).setValue(5);
        a->acSave->trigger();
        other->QDetail->edit();
        other->QDetail->field(QStringLiteral("fUnitPrice")).setValue(100);
        s.messages().clear();
        other->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        QVERIFY2(s.messages().last().text.contains(kConflict), qPrintable(s.messages().last().text));
        QCOMPARE(other->QMaster->state(), db::DataSetState::Edit);
        QCOMPARE(other->QDetail->field(QStringLiteral("fUnitPrice")).asFloat(), 100.0);
        QCOMPARE(s.scalar("select fQty from tSellOutSub where fID = :p0", {id}).toDouble(), 5.0);
        QCOMPARE(s.scalar("select fMoney from tSellOutSub where fID = :p0", {id}).toDouble(), 5 * 10.5);
        a->close();
        other->QMaster->cancel();
        other->close();
    }

    // Two windows adding lines to one note cannot store more than six between them.
    void sixLinesAcrossWindows()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* a = s.openNote();
        const int id = saveNote(s, a, b.customer, {b.product1, b.product1, b.product1});
        TfrmCustomerOut* other = s.openNote();
        QVERIFY(other->QMaster->locate(QStringLiteral("fID"), id));
        for (TfrmCustomerOut* w : {a, other})
            w->acModify->trigger();
        for (int i = 0; i < 3; ++i)
            addLine(a, b.product2);
        for (int i = 0; i < 2; ++i)
            addLine(other, b.product2);
        a->acSave->trigger();
        QCOMPARE(storedLines(s, id), 6);

        s.messages().clear();
        other->acSave->trigger();
        QCOMPARE(s.messages().texts(), QStringList{QStringLiteral("存盘失败！\r\n每张送货单最多开6条！")});
        QCOMPARE(other->QMaster->state(), db::DataSetState::Edit);
        QCOMPARE(other->QDetail->recordCount(), 5);
        QCOMPARE(storedLines(s, id), 6);
        QVERIFY(!inTransaction());
        a->close();
        other->QMaster->cancel();
        other->close();
    }

    // The lines follow the header after a void and after a cancel that ends a failed save.
    void linesFollowTheHeader()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int first = saveNote(s, note, b.customer, {b.product1, b.product2});
        note->acConfirm->trigger();
        note->acCounteract->trigger();
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), first);
        QVERIFY(note->QDetail->isActive());
        QCOMPARE(note->QDetail->recordCount(), 2);

        enterNote(note, b.customer, {b.product2 + 1000});
        note->acSave->trigger(); // the line batch is refused
        note->acCancel->trigger();
        QVERIFY(note->QDetail->isActive());
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), first);
        QCOMPARE(note->QDetail->recordCount(), 2);

        const int second = saveNote(s, note, b.customer, {b.product1});
        QCOMPARE(note->QDetail->recordCount(), 1);
        note->acFirst->trigger();
        QCOMPARE(note->QDetail->recordCount(), 2);
        QVERIFY(second != first);
        note->close();
    }

    // A database that takes no writes: 保存 says so in Chinese, the engine's words in the details.
    void readOnlyDatabase()
    {
        NoteSession s;
        const Basics b = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        enterNote(note, b.customer, {b.product1});
        dmClient->adocnClothing->execute(testsupport::onPostgres()
                                             ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                                             : QStringLiteral("PRAGMA query_only = 1"));
        s.messages().clear();
        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        const ui::ShownMessage shown = s.messages().last();
        QVERIFY2(shown.text.contains(QStringLiteral("数据库是只读的，不能写入")), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(QChar(u'失')) && !shown.text.contains(QStringLiteral("read")), qPrintable(shown.text));
        QVERIFY2(shown.detail.contains(QStringLiteral("read"), Qt::CaseInsensitive), qPrintable(shown.detail));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        note->QMaster->cancel();
        delete note;
    }

    void restoredBackup_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("moved over") << QStringLiteral("mv backup.db goods.db");
        QTest::newRow("deleted, then copied in") << QStringLiteral("rm goods.db && cp backup.db goods.db");
        QTest::newRow("copied over") << QStringLiteral("cp backup.db goods.db");
    }

    // Another program restores a backup of the database file while a note window is open: 保存
    // reports the note unsaved and says every workstation must be restarted; the main window's
    // connecting again by name, once the window is closed, is refused with the same words; and
    // once the program is done the file is the backup, whole, with none of the saves after it.
    void restoredBackup()
    {
        if (testsupport::onPostgres())
            QSKIP("no database file");
        QFETCH(QString, command);
        const QString restart = QStringLiteral("请在所有工作站上退出本程序，然后重新启动");
        NoteSession s;
        const Basics b = seedBasics(s);
        const QString folder = s.app().database().folder();
        TfrmCustomerOut* note = s.openNote();
        saveNote(s, note, b.customer, {b.product1});
        const QString backedUp = note->QMaster->field(QStringLiteral("fNO")).asString();
        s.seed().execute(QStringLiteral("VACUUM INTO :file"), {{"file", folder + QStringLiteral("/backup.db")}});
        saveNote(s, note, b.customer, {b.product2});
        enterNote(note, b.customer, {b.product1});

        QProcess other;
        other.setWorkingDirectory(folder);
        other.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);

        s.messages().clear();
        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1); // the number is drawn first, and refused
        QVERIFY2(s.messages().last().text.contains(restart), qPrintable(s.messages().last().text));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(note->QMaster->field(QStringLiteral("fNO")).isNull());
        QVERIFY(!inTransaction());

        s.messages().answer(ui::Button::No);
        note->acExit->trigger();
        apptest::settle();
        s.messages().clear();
        frmmain->FormActivate();
        QCOMPARE(s.messages().shown().size(), 1);
        QVERIFY2(s.messages().last().text.contains(restart), qPrintable(s.messages().last().text));
        QVERIFY(applicationTerminating());

        DM->ADOCon->close();
        dmClient->adocnClothing->close();
        s.seed().close();
        const QString file = folder + QStringLiteral("/goods.db");
        QCOMPARE(testsupport::sqliteRowsAfresh(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        QCOMPARE(testsupport::sqliteRowsAfresh(file, QStringLiteral("select fNO from tSellOut")), QStringList{backedUp});
    }
};

GOODS_QT_TEST(NoteWorkstationsTest)
#include "NoteWorkstationsTest.moc"
