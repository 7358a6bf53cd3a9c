/*
 * Tests the note window end to end, on a fresh database for each case. The cases cover entering,
 * saving and numbering, signing back, undoing a sign-back and voiding, deleting, closing, the tool
 * bar and opening from the main window. Each case makes its own NoteSession, seeds basics where
 * needed and drives the window only through its actions. It then checks the dataset state, the
 * enabled actions, the messages recorded by the session and the stored rows, read with scalar and
 * count queries. Failure cases first change the schema or rows (a taken id, a missing customer or
 * product, a unique index, a referencing table, dropped numbering tables), then check what is
 * shown and what stays written, and that no transaction is left open.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "Connection.h"
#include "DataGrid.h"
#include "LookupCombo.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"
#include "frames/PickDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using notetest::NoteSession;
using notetest::addLine;
using notetest::seedBasics;
using Seeded = notetest::Basics;

namespace {

// A new note with a customer and the given lines, not saved.
int enterNote(TfrmCustomerOut* note, int customer, const QList<int>& products)
{
    // Returns the id drawn at 新建, which exists before any save. Every line added here has quantity
    // 2 and price 10.5.
    note->acNew->trigger();
    note->wwDBLookupCombo2->setValue(customer);
    for (int p : products)
        addLine(note, p, 2, 10.5);
    return note->QMaster->field(QStringLiteral("fID")).asInteger();
}

// Note numbers are SH, today's date as yyyyMMdd and a four-digit counter, so expected numbers are
// computed at run time.
QString today(const char* format = "yyyyMMdd")
{
    return QDate::currentDate().toString(QLatin1String(format));
}

// Stored stamps are date-times, and only the day is compared because the time of day varies.
QDate dateOf(const QVariant& v)
{
    return v.toDateTime().date();
}

// Reads the transaction flag of the shared connection. Every failure case checks that it is false
// afterwards.
bool inTransaction()
{
    return dmClient->adocnClothing->inTransaction();
}

} // namespace

class NoteTest : public QObject {
    Q_OBJECT

private slots:
    // Pending events run after each case, so windows closed during the case are destroyed before
    // the next session.
    void cleanup() { apptest::settle(); }

    // 新建 → lines → 保存 → 签回 → 反签回 → 签回 → 作废, with the rows and stamps it leaves.
    void noteLife()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();

        // Saving a first note makes the second one get a later id and the day counter reach 0002.
        const int first = enterNote(note, d.customer, {d.product1});
        note->acSave->trigger();
        const int id = enterNote(note, d.customer, {});
        QVERIFY(id > first);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QCOMPARE(note->QMaster->field(QStringLiteral("fOutType")).asString(), QStringLiteral("1"));
        // The defaults are filled in at 新建, before any line: out type 1, warehouse 31 and its
        // name, and the two money fields.
        QCOMPARE(note->QMaster->field(QStringLiteral("fOutDepot")).asInteger(), 31);
        // A new database holds warehouse 31, so a new note names one that prints.
        QCOMPARE(note->QMaster->field(QStringLiteral("sOutDepotName")).asString(), QStringLiteral("成品库"));
        QCOMPARE(note->QMaster->field(QStringLiteral("fPaySum")).asFloat(), 1200.5);
        QCOMPARE(note->QMaster->field(QStringLiteral("fRemain")).asFloat(), 300.25);
        QCOMPARE(note->wwDBEdit1->text(), QStringLiteral("东方商行"));
        // These lines give 3 × 12.5 + 2 × 8 = 53.5 of stored line money, which is checked below.
        addLine(note, d.product1, 3, 12.5);
        addLine(note, d.product2, 2, 8);
        note->wwDBLookupCombo3->setValue(d.storage);
        note->acSave->trigger();

        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(!inTransaction());
        QVERIFY(s.messages().shown().isEmpty());
        const QString no = note->QMaster->field(QStringLiteral("fNO")).asString();
        // This is the second saved note of the day, hence counter 0002. The stored fNO is compared
        // trimmed.
        QCOMPARE(no, QStringLiteral("SH") + today() + QStringLiteral("0002"));
        QCOMPARE(s.scalar("select fNO from tSellOut where fID = :p0", {id}).toString().trimmed(), no);
        QCOMPARE(s.scalar("select fMaker from tSellOut where fID = :p0", {id}).toString(), QStringLiteral("张三"));
        QCOMPARE(dateOf(s.scalar("select fDate from tSellOut where fID = :p0", {id})), QDate::currentDate());
        QCOMPARE(s.scalar("select fOutDepot from tSellOut where fID = :p0", {id}).toInt(), d.storage);
        QCOMPARE(s.scalar("select fOutType from tSellOut where fID = :p0", {id}).toString(), QStringLiteral("1"));
        QCOMPARE(s.scalar("select fCustomerID from tSellOut where fID = :p0", {id}).toInt(), d.customer);
        QCOMPARE(s.scalar("select fRemain from tSellOut where fID = :p0", {id}).toDouble(), 300.25);
        QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), 2);
        QCOMPARE(s.scalar("select sum(fMoney) from tSellOutSub where fID = :p0", {id}).toDouble(), 3 * 12.5 + 2 * 8.0);
        QCOMPARE(note->QDetail->recordCount(), 2); // the lines follow the header again

        struct Step {
            const char* caption;
            const char* question;
            const char* operatorName;
            bool submitted;
        };
        // Each step gives the caption expected before the trigger, the question asked, the
        // operator stamped and the resulting submit flag. The three steps are sign back, undo and
        // sign back again.
        const Step steps[] = {{"签回", "你确定要审核当前单据吗?", "李四", true},
                              {"反签回", "你确定要弃审当前单据吗?", "王五", false},
                              {"签回", "你确定要审核当前单据吗?", "李四", true}};
        for (const Step& step : steps) {
            QCOMPARE(note->acConfirm->caption(), QString::fromUtf8(step.caption));
            QVERIFY(note->acConfirm->isEnabled());
            // OperatorName is the global whose value is written into fSubmitUser.
            OperatorName = QString::fromUtf8(step.operatorName);
            s.messages().clear();
            note->acConfirm->trigger();
            QCOMPARE(s.messages().texts(), QStringList{QString::fromUtf8(step.question)});
            QCOMPARE(s.messages().last().icon, ui::Icon::Warning);
            QCOMPARE(s.scalar("select fSubmitFlag from tSellOut where fID = :p0", {id}).toBool(), step.submitted);
            QCOMPARE(s.scalar("select fSubmitUser from tSellOut where fID = :p0", {id}).toString(),
                     QString::fromUtf8(step.operatorName));
            QCOMPARE(dateOf(s.scalar("select fSubmitDate from tSellOut where fID = :p0", {id})), QDate::currentDate());
            // 编辑 and 删除 are enabled only while the note is not signed back, and 作废 only while it
            // is.
            QCOMPARE(note->acModify->isEnabled(), !step.submitted);
            QCOMPARE(note->acDelete->isEnabled(), !step.submitted);
            QCOMPARE(note->acCounteract->isEnabled(), step.submitted);
            QCOMPARE(note->lblSubmit->isVisibleTo(note), step.submitted);
            QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), id);
        }
        // Two sign-backs and one undo leave the note signed back, so the button offers 反签回.
        QCOMPARE(note->acConfirm->caption(), QStringLiteral("反签回"));

        OperatorName = QStringLiteral("赵六");
        s.messages().clear();
        // Voiding sets both cancel flags and stamps the user and the date.
        note->acCounteract->trigger();
        QCOMPARE(s.messages().texts(), QStringList{QStringLiteral("你确定要作废当前单据吗?")});
        QCOMPARE(s.scalar("select fCancelFlag from tSellOut where fID = :p0", {id}).toBool(), true);
        QCOMPARE(s.scalar("select fBeCancel from tSellOut where fID = :p0", {id}).toBool(), true);
        QCOMPARE(s.scalar("select fCancelUser from tSellOut where fID = :p0", {id}).toString(), QStringLiteral("赵六"));
        // The coalesce tells an empty number from a null one. The test needs fCancelNO stored as
        // empty text, because a null would read back as 'null'.
        QCOMPARE(s.scalar("select coalesce(fCancelNO, 'null') from tSellOut where fID = :p0", {id}).toString(), QString());
        QCOMPARE(dateOf(s.scalar("select fCancelDate from tSellOut where fID = :p0", {id})), QDate::currentDate());
        // The voided note stays current after the header is read again.
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), id);
        QVERIFY(note->lblCancel->isVisibleTo(note));
        QCOMPARE(note->lblCancel->text(), QStringLiteral("*已冲销*"));
        QCOMPARE(note->lblCancelInfo->text(), QStringLiteral("被 单 冲销"));
        // A voided note allows neither editing, deleting, signing back nor voiding again.
        for (ui::Action* a : {note->acModify, note->acDelete, note->acConfirm, note->acCounteract})
            QVERIFY2(!a->isEnabled(), qPrintable(a->name()));
        // Only the void question was shown, and no error followed it.
        QVERIFY(s.messages().texts().size() == 1);
        note->close();
    }

    // The internal id is drawn at 新建 and stays used up; the visible number only by a save that
    // passed the note's checks.
    void numbering()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();

        note->acNew->trigger();
        const int cancelled = note->QMaster->field(QStringLiteral("fID")).asInteger();
        // Cancelling a new note asks once, writes no row and leaves the set empty.
        note->acCancel->trigger();
        QCOMPARE(s.messages().texts(), QStringList{QStringLiteral("您确定要取消修改吗?")});
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(note->QMaster->isEmpty());
        QCOMPARE(s.count("select count(*) from tSellOut"), 0);

        note->acNew->trigger();
        // The cancelled id is not given back: the next 新建 gets the id after it.
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), cancelled + 1);
        addLine(note, d.product1, 1, 1);

        struct Refusal {
            const char* text;
            std::function<void()> arrange;
        };
        // The refusals come in order: first no customer, then a customer with the warehouse
        // cleared. Each must keep the insert state, leave fNO null, leave no transaction and leave
        // tBillDayNumber empty, so the day counter is drawn only after the checks pass.
        const QList<Refusal> refusals = {
            {"请指定客户！", [] {}},
            {"请指定出货仓库！", [&] {
                 note->wwDBLookupCombo2->setValue(d.customer);
                 note->QMaster->field(QStringLiteral("fOutDepot")).clear();
             }},
        };
        for (const Refusal& r : refusals) {
            r.arrange();
            s.messages().clear();
            note->acSave->trigger();
            QCOMPARE(s.messages().texts(), QStringList{QString::fromUtf8(r.text)});
            QCOMPARE(s.messages().last().kind, ui::ShownMessage::Error);
            QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
            QVERIFY(note->QMaster->field(QStringLiteral("fNO")).isNull());
            QVERIFY(!inTransaction());
            QCOMPARE(s.count("select count(*) from tBillDayNumber"), 0);
        }
        note->QMaster->field(QStringLiteral("fOutDepot")).setValue(d.storage);
        note->acSave->trigger();
        // The refused saves drew nothing, so the first saved number ends in 0001.
        QCOMPARE(note->QMaster->field(QStringLiteral("fNO")).asString(), QStringLiteral("SH") + today() + "0001");
        note->close();
    }

    // The header refused by the database: insert state, lines cached, nothing left open; a cancel
    // discards the entry.
    void headerRefusedThenCancel()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(note, d.customer, {d.product1});
        // A header row is seeded with the id the new note already holds, so the header insert
        // collides.
        s.seed().execute("insert into tSellOut (fID, fNO) values (:id, 'TAKEN')", {{"id", id}});

        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        // The number is taken: said in words, the engine's text and code in the details.
        const QString text = s.messages().last().text;
        QCOMPARE(text, QStringLiteral("存盘失败!\n该编号（代码）已经存在，不能重复，请改用其他编号后再保存。"));
        const QString detail = s.messages().last().detail;
        // The detail must carry the engine's code in parentheses at its end.
        QVERIFY2(detail.contains(QStringLiteral(" (错误码:")) && detail.endsWith(u')'), qPrintable(detail));
        QCOMPARE(s.messages().last().icon, ui::Icon::Error);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(!inTransaction());
        // While the refused note is being entered again, its lines stay pending and the detail set
        // is unlinked from the master. The cancel below links it to dsMaster again.
        QVERIFY(note->QDetail->hasPendingUpdates());
        QVERIFY(!note->QDetail->masterSource());

        note->acCancel->trigger();
        QVERIFY(!inTransaction());
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(note->QMaster->isEmpty());
        QCOMPARE(note->QDetail->masterSource(), note->dsMaster);
        // The seeded row keeps its number, and no lines were written.
        QCOMPARE(s.scalar("select fNO from tSellOut where fID = :p0", {id}).toString(), QStringLiteral("TAKEN"));
        QCOMPARE(s.count("select count(*) from tSellOutSub"), 0);
        note->close();
    }

    // A refused header drew a number that is not given back; the next save draws another and
    // writes header and lines.
    void headerRefusedThenSaveAgain()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(note, d.customer, {d.product1, d.product2});
        // A customer id with no matching row makes the database refuse the header.
        note->QMaster->field(QStringLiteral("fCustomerID")).setValue(d.customer + 1000); // no such customer

        note->acSave->trigger();
        QVERIFY(s.messages().last().text.startsWith(QStringLiteral("存盘失败!")));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(!inTransaction());
        QVERIFY(note->QMaster->field(QStringLiteral("fNO")).isNull());
        // The refused save drew 0001 and does not give it back, so the retry must get a different
        // number.
        const QString refusedNo = QStringLiteral("SH") + today() + QStringLiteral("0001");

        note->QMaster->field(QStringLiteral("fCustomerID")).setValue(d.customer);
        s.messages().clear();
        note->acSave->trigger();
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(!inTransaction());
        const QString no = note->QMaster->field(QStringLiteral("fNO")).asString();
        QVERIFY(no != refusedNo);
        QCOMPARE(s.scalar("select fNO from tSellOut where fID = :p0", {id}).toString().trimmed(), no);
        QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), 2);
        note->close();
    }

    // A line the database refuses as a second copy (a unique rule on note and product, added
    // here): said in words, the engine's text and code in the details; nothing stays written.
    void duplicateLineRefusedInWords()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        // The unique index on note id and product makes the second line for the same product a
        // duplicate.
        s.seed().execute("CREATE UNIQUE INDEX sub_once ON tSellOutSub (fID, fResID)");
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(note, d.customer, {d.product1});
        addLine(note, d.product1, 2, 5);

        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        QCOMPARE(s.messages().last().text,
                 QStringLiteral("存盘失败！\r\n该编号（代码）已经存在，不能重复，请改用其他编号后再保存。"));
        QCOMPARE(s.messages().last().icon, ui::Icon::Error);
        const QString detail = s.messages().last().detail;
        QVERIFY2(detail.contains(QStringLiteral(" (错误码:")) && detail.endsWith(u')'), qPrintable(detail));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(!inTransaction());
        // Both lines stay in the detail set, while neither the header nor any line stays written,
        // so the header written before the lines is undone with them.
        QCOMPARE(note->QDetail->recordCount(), 2);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 0);
        QCOMPARE(s.count("select count(*) from tSellOutSub"), 0);
        note->acCancel->trigger();
        note->close();
    }

    void lineBatchRefused_data()
    {
        QTest::addColumn<bool>("saveAgain");
        QTest::newRow("then save again") << true;
        QTest::newRow("then cancel") << false;
    }

    // The lines refused: nothing stays written, the note is being entered again with its lines
    // cached; saving again draws a new number and writes everything.
    void lineBatchRefused()
    {
        QFETCH(bool, saveAgain);
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(note, d.customer, {d.product1});
        // A product id with no row makes the line batch fail after the header.
        addLine(note, d.product2 + 1000, 1, 5); // no such product

        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        QVERIFY2(s.messages().last().text.startsWith(QStringLiteral("存盘失败！\r\n")), qPrintable(s.messages().last().text));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(!inTransaction());
        QVERIFY(note->QDetail->hasPendingUpdates());
        QCOMPARE(note->QDetail->recordCount(), 2);
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 0);
        QVERIFY(note->QMaster->field(QStringLiteral("fNO")).isNull());
        // The refused save drew 0001, so the next successful save gets 0002.
        const QString no = QStringLiteral("SH") + today() + QStringLiteral("0002");

        s.messages().clear();
        if (saveAgain) {
            // The bad line is repaired in place, then saved again.
            QVERIFY(note->QDetail->locate(QStringLiteral("fResID"), d.product2 + 1000));
            note->QDetail->edit();
            note->QDetail->field(QStringLiteral("fResID")).setValue(d.product2);
            note->acSave->trigger();
            QVERIFY(s.messages().shown().isEmpty());
            QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
            QVERIFY(!inTransaction());
            QCOMPARE(note->QMaster->field(QStringLiteral("fNO")).asString(), no);
            QCOMPARE(s.scalar("select fNO from tSellOut where fID = :p0", {id}).toString().trimmed(), no);
            QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), 2);
            // The day counter reached 2: one draw for the refused save and one for this one.
            QCOMPARE(s.count("select max(fLast) from tBillDayNumber"), 2);
        } else {
            note->acCancel->trigger();
            QVERIFY(!inTransaction());
            QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
            // After the cancel, the refused note's id is not among the header rows.
            QVERIFY(!note->QMaster->locate(QStringLiteral("fID"), id));
            QCOMPARE(s.count("select count(*) from tSellOut"), 0);
            QCOMPARE(s.count("select count(*) from tSellOutSub"), 0);
        }
        note->close();
    }

    // The numbering procedures refused: 新建 leaves a new note without an id, which a cancel ends;
    // the first save leaves the note being entered, with no number and no transaction.
    void numberingRefused()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        // Without tBillDayNumber, the number draw at save fails after 新建 has already taken an id.
        s.seed().execute(QStringLiteral("drop table tBillDayNumber"));
        enterNote(note, d.customer, {d.product1});
        note->acSave->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        QVERIFY2(s.messages().last().text.startsWith(QStringLiteral("取单据号失败！\r\n")),
                 qPrintable(s.messages().last().text));
        QCOMPARE(s.messages().last().icon, ui::Icon::Error);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(note->QMaster->field(QStringLiteral("fNO")).isNull());
        QVERIFY(!inTransaction());
        // The lines stay pending, so the entry could be saved again once numbering works.
        QVERIFY(note->QDetail->hasPendingUpdates());
        note->acCancel->trigger();
        QCOMPARE(s.count("select count(*) from tSellOut"), 0);

        // Without tBillNumber, 新建 itself cannot draw an id. The set is still in insert with a null
        // fID, and 取消 must stay enabled to end it.
        s.seed().execute(QStringLiteral("drop table tBillNumber"));
        s.messages().clear();
        note->acNew->trigger();
        QCOMPARE(s.messages().shown().size(), 1);
        QVERIFY2(s.messages().last().text.startsWith(QStringLiteral("新增单据失败！\r\n")),
                 qPrintable(s.messages().last().text));
        QCOMPARE(s.messages().last().icon, ui::Icon::Error);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QVERIFY(note->QMaster->field(QStringLiteral("fID")).isNull());
        QVERIFY(note->acCancel->isEnabled());
        note->acCancel->trigger();
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QVERIFY(note->QMaster->isEmpty());
        note->close();
    }

    // Undoing a sign-back and voiding refused by the note's own check: one box "操作失败！", the
    // note back in browse as stored (no stamp that only the screen holds), nothing written, the
    // normal cursor back.
    void stampRefused()
    {
        NoteSession s;
        // The seeded note is signed back but has no customer, so the note's own check refuses both
        // the undo and the void.
        s.seed().execute(QStringLiteral("insert into tSellOut (fID, fNO, fSubmitFlag) values (900, 'OLD1', TRUE)"));
        TfrmCustomerOut* note = s.openNote();
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), 900);
        for (ui::Action* action : {note->acConfirm, note->acCounteract}) {
            QVERIFY2(action->isEnabled(), qPrintable(action->name()));
            s.messages().clear();
            action->trigger();
            // Two messages: the confirmation question, then the error.
            QCOMPARE(s.messages().shown().size(), 2);
            QCOMPARE(s.messages().last().text, QStringLiteral("操作失败！\r\n请指定客户！"));
            QCOMPARE(s.messages().last().icon, ui::Icon::Error);
            QVERIFY(!QApplication::overrideCursor());
            QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
            QVERIFY(!inTransaction());
            // After the refusal, the flags on screen match the stored ones.
            QVERIFY(note->QMaster->field(QStringLiteral("fSubmitFlag")).asBoolean());
            QVERIFY(!note->QMaster->field(QStringLiteral("fCancelFlag")).asBoolean());
            QCOMPARE(note->acConfirm->caption(), QStringLiteral("反签回"));
        }
        QCOMPARE(s.scalar("select fSubmitFlag from tSellOut where fID = 900").toBool(), true);
        QCOMPARE(s.scalar("select fCancelFlag from tSellOut where fID = 900").toBool(), false);
        note->close();
    }

    // A delete refused by the database: its box, the note current and unchanged, no transaction.
    void deleteRefused()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(note, d.customer, {d.product1});
        note->acSave->trigger();
        // A referencing table with a row for the saved note makes the database refuse the delete.
        s.seed().execute(QStringLiteral("create table tHold (fID integer references tSellOut (fID))"));
        s.seed().execute(QStringLiteral("insert into tHold (fID) values (:id)"), {{"id", id}});

        s.messages().clear();
        note->acDelete->trigger();
        // Two messages: the delete question, then the error.
        QCOMPARE(s.messages().shown().size(), 2);
        const QString text = s.messages().last().text;
        QVERIFY2(text.startsWith(QStringLiteral("删除失败!\n\r")) && text.contains(QStringLiteral(" (错误码:")),
                 qPrintable(text));
        QCOMPARE(s.messages().last().icon, ui::Icon::Error);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).asInteger(), id);
        QVERIFY(!inTransaction());
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 1);
        // Both the header and its one line remain stored.
        QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), 1);
        note->close();
    }

    // The rows of the enabling rules that matter when there is no note at all.
    void emptySet()
    {
        NoteSession s;
        TfrmCustomerOut* note = s.openNote();
        QVERIFY(note->QMaster->isEmpty());
        QVERIFY(note->acNew->isEnabled());
        // No note to edit or delete.
        QVERIFY(!note->acModify->isEnabled());
        QVERIFY(!note->acDelete->isEnabled());
        QVERIFY(!note->acConfirm->isEnabled());
        QVERIFY(!note->acCounteract->isEnabled());
        QVERIFY(!note->acSave->isEnabled());
        QVERIFY(note->wwDGDetail->isReadOnly());

        // On an empty set, 删除 and 编辑 do nothing and show nothing.
        note->acDelete->trigger();
        note->acModify->trigger();
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);

        note->acNew->trigger();
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        // 新建 on an empty set still draws a positive id and the default warehouse 31.
        QVERIFY(note->QMaster->field(QStringLiteral("fID")).asInteger() > 0);
        QCOMPARE(note->QMaster->field(QStringLiteral("fOutDepot")).asInteger(), 31);
        QVERIFY(note->acSave->isEnabled() && note->acCancel->isEnabled() && note->acAddLine->isEnabled());
        QVERIFY(!note->acNew->isEnabled() && !note->acFind->isEnabled() && !note->acConfirm->isEnabled());
        // 删除 is enabled while a note is being entered, and there it discards the entry.
        QVERIFY(note->acDelete->isEnabled());
        QVERIFY(!note->wwDGDetail->isReadOnly());
        QVERIFY(!note->wwDBEdit2->isReadOnly());
    }

    // 删除 discards a note being entered and deletes a stored one with its lines.
    void deleting()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(note, d.customer, {d.product1, d.product2});
        note->acSave->trigger();
        // A second note is entered but not saved, so deleting it must write nothing.
        enterNote(note, d.customer, {d.product1});

        note->acDelete->trigger();
        // One question is asked, and the set returns to browse with only the stored note.
        QCOMPARE(s.messages().texts(), QStringList{QStringLiteral("您确定要删除当前单据吗?")});
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        QCOMPARE(note->QMaster->recordCount(), 1);
        QVERIFY(!inTransaction());

        // The Cancel answer holds for the next question only: the first delete is declined and
        // keeps the row, and the second is accepted.
        s.messages().answer(ui::Button::Cancel);
        note->acDelete->trigger();
        QCOMPARE(s.count("select count(*) from tSellOut"), 1);
        note->acDelete->trigger();
        QVERIFY(note->QMaster->isEmpty());
        QCOMPARE(s.count("select count(*) from tSellOut where fID = :p0", {id}), 0);
        QCOMPARE(s.count("select count(*) from tSellOutSub"), 0);
        QVERIFY(!inTransaction());
    }

    // Each row gives an answer to the save question asked on close and whether the window then
    // closes. Yes tries a save that is refused for lack of a customer, so the window stays. No
    // discards the entry and closes. Cancel keeps the window.
    void closing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes, save refused") << int(ui::Button::Yes) << false;
        QTest::newRow("no") << int(ui::Button::No) << true;
        QTest::newRow("cancel") << int(ui::Button::Cancel) << false;
    }

    void closing()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        NoteSession s;
        // The cool bar is hidden first, so it is visible afterwards only if closing the window
        // brought it back.
        frmmain->CoolBar1->hide();
        QPointer<TfrmCustomerOut> note = s.openNote();
        note->acNew->trigger(); // no customer: a save is refused
        s.messages().answer(ui::Button(answer));
        note->acExit->trigger();
        QCOMPARE(s.messages().shown().first().text, QStringLiteral("是否保存当前的修改？"));
        QVERIFY(s.messages().shown().first().buttons == (ui::Button::Yes | ui::Button::No | ui::Button::Cancel));
        apptest::settle();
        QCOMPARE(note.isNull(), closes);
        QCOMPARE(frmmain->windowSlot("frmCustomerOut").isNull(), closes);
        QCOMPARE(frmmain->CoolBar1->isVisibleTo(frmmain), closes);
        if (answer == int(ui::Button::Yes))
            QCOMPARE(s.messages().shown().at(1).text, QStringLiteral("请指定客户！"));
        QCOMPARE(s.count("select count(*) from tSellOut"), 0);
        // A window that stayed open must still be entering its note, and it is deleted so the next
        // row starts without it.
        if (note) {
            QVERIFY(note->QMaster->isEditing());
            delete note.data();
        }
    }

    // A note window's tool bar: hidden actions keep their shortcuts, the void button reads 作废.
    void toolBar()
    {
        NoteSession s;
        TfrmCustomerOut* note = s.openNote();
        const QList<QPair<QString, QString>> texts{
            {note->windowTitle(), QStringLiteral("送货单")},
            {note->lblBillCaption->text(), QStringLiteral("送货单")},
            {note->ALToolbar->button(QStringLiteral("acCounteract"))->text(), QStringLiteral("作废")},
            {note->ALToolbar->button(QStringLiteral("acConfirm"))->text(), QStringLiteral("签回")},
            {note->acAddLine->hint(), QStringLiteral("增加明细")},
        };
        for (const auto& [shown, expected] : texts)
            QCOMPARE(shown, expected);
        QVERIFY(!note->acImport->isVisible());
        QCOMPARE(note->acImport->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
        QCOMPARE(note->acNew->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QCOMPARE(note->acCancel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
        s.onModal([](QWidget& w) { w.close(); });
        // The window must be active for the key press to reach its shortcuts.
        note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        QTest::keyClick(note, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(s.modalShowings(), 1);
        QVERIFY(note->lblMaker->isVisibleTo(note));
        QVERIFY(!note->lblSubmitUser->isVisibleTo(note));
    }

    // Every 送货单 command opens another top-level note window; the global names the latest.
    void openedFromMainWindow()
    {
        NoteSession s;
        // Each call opens a new top-level note window, the slot names the latest one, and the cool
        // bar is hidden while a note window is open.
        frmmain->N13Click();
        QPointer<QWidget> first = frmmain->windowSlot("frmCustomerOut");
        QVERIFY(qobject_cast<TfrmCustomerOut*>(first));
        QVERIFY(!frmmain->CoolBar1->isVisibleTo(frmmain));
        frmmain->N13Click();
        QPointer<QWidget> second = frmmain->windowSlot("frmCustomerOut");
        QVERIFY(qobject_cast<TfrmCustomerOut*>(second) && second != first);
        QVERIFY(first->isWindow() && first->isVisible() && second->isVisible());
        // Closing the latest window empties the slot even though the first window is still open,
        // and the cool bar comes back.
        second->close();
        apptest::settle();
        QVERIFY(second.isNull() && frmmain->windowSlot("frmCustomerOut").isNull());
        QVERIFY(frmmain->CoolBar1->isVisibleTo(frmmain));
        QVERIFY(!first.isNull());
        // The first window is still alive, and it is deleted here so the session ends without it.
        delete first.data();
    }
};

GOODS_QT_TEST(NoteTest)
#include "NoteTest.moc"
