/*
 * Drives the units and area master-data windows over the fixture database through their actions,
 * shortcut keys and scripted message answers. Covers which actions are enabled at each row
 * position, empty sets, and how refused saves, commits, deletes and conflicting updates report
 * their errors while keeping the user's values and leaving the shared connection's transaction
 * state as it found it. Each test gets a fresh Fixture from init(), which holds the database, a
 * second connection, other(), for changes made behind the window's back, and the scripted
 * messages. An answer queued with answer() applies to the next question; a later question with
 * none queued goes ahead, as the two cancel and delete triggers show.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "DbControls.h"
#include "DbGrid.h"
#include "LookupDialog.h"
#include "CommitRefusal.h"
#include "TestDatabase.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/Area.h"
#include "masterdata/Units.h"

#include <QPointer>
#include <QTest>
#include <QToolBar>

using apptest::settle;
using mdtest::Fixture;
using ui::Button;

namespace {

// The framework's texts are compared exactly; a failed save or delete starts with the first two
// and adds its details after them.
const QString kSaveFailed = QStringLiteral("存盘失败!");
const QString kDeleteFailed = QStringLiteral("删除失败!");
const QString kAskSave = QStringLiteral("是否保存当前的修改？");
const QString kConfirmDelete = QStringLiteral("您确定要删除当前记录吗?");
const QString kConfirmCancel = QStringLiteral("您确定要取消修改吗?");
// The words a unique-key violation is turned into, shown after kSaveFailed and a newline.
const QString kDuplicateKey = QStringLiteral("该编号（代码）已经存在，不能重复，请改用其他编号后再保存。");

// Which of the framework's actions are enabled, as a compact string in a fixed order.
QString enabledActions(TfrmInfoBase* w)
{
    // Names follow this list's order, not the tool bar's, so expected strings list them from new
    // to exit.
    QStringList on;
    const QList<QPair<const char*, ui::Action*>> actions = {
        {"new", w->acNew},   {"modify", w->acModify}, {"delete", w->acDelete}, {"first", w->acFirst},
        {"prior", w->acPrior}, {"next", w->acNext},   {"last", w->acLast},     {"save", w->acSave},
        {"cancel", w->acCancel}, {"find", w->acFind}, {"exit", w->acExit}};
    for (const auto& [name, action] : actions)
        if (action->isEnabled())
            on << QLatin1String(name);
    // Single spaces between names; no enabled action gives an empty string.
    return on.join(u' ');
}

void key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Keys go to the window's focus widget when it has one, as a user's would, else to the window
    // itself.
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

QString code(TfrmInfoBase* w, const char* field)
{
    // Reads any field of the current row as text; it is used for fName as well as fCode.
    return w->QBaseInfo->field(QLatin1String(field)).asString();
}

} // namespace

class InfoBaseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // The navigation actions are offered only where they reach another row: not at BOF or EOF and
    // not on the first or last row; the keys are the actions' shortcuts.
    void enablingFollowsBofAndEof()
    {
        // Three rows, so row 0 is the first and row 2 the last.
        for (const char* name : {"个", "件", "箱"})
            f->addUnit(QString::fromUtf8(name));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        w->DBGrid1->setFocus();

        const QString all = QStringLiteral("new modify delete first prior next last find exit");
        const QString atStart = QStringLiteral("new modify delete next last find exit");
        const QString atEnd = QStringLiteral("new modify delete first prior find exit");
        // At row 0, first and prior are off.
        QCOMPARE(enabledActions(w), atStart);
        // Traced from row 0: F4 moves next to 1 and then 2, and a third F4 stays at 2; F3 moves
        // prior to 1 and then 0, and stays at 0; F5 jumps to the last row, 2, and F2 to the first,
        // 0.
        const struct {
            int key;
            int row;
            QString enabled;
        } walk[] = {
            {Qt::Key_F4, 1, all},     {Qt::Key_F4, 2, atEnd},   {Qt::Key_F4, 2, atEnd},   {Qt::Key_F3, 1, all},
            {Qt::Key_F3, 0, atStart}, {Qt::Key_F3, 0, atStart}, {Qt::Key_F5, 2, atEnd},   {Qt::Key_F2, 0, atStart},
        };
        for (const auto& step : walk) {
            key(w, step.key);
            QCOMPARE(w->QBaseInfo->recNo(), step.row);
            QCOMPARE(enabledActions(w), step.enabled);
        }

        // Ctrl+E starts modifying: only delete, save, cancel and exit stay on, and the edit
        // becomes writable.
        key(w, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
        QCOMPARE(enabledActions(w), QStringLiteral("delete save cancel exit"));
        QVERIFY(!w->DBEdit2->isReadOnly());
        // Cancel to the confirmation keeps the edits; the second trigger below has no queued
        // answer and cancels.
        f->messages().answer(Button::Cancel);
        w->acCancel->trigger();
        QCOMPARE(f->messages().last().text, kConfirmCancel);
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit); // Cancel keeps the edits
        w->acCancel->trigger();
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        QCOMPARE(enabledActions(w), atStart);
        QVERIFY(w->DBEdit2->isReadOnly());

        // The tool bar: the filter button is hidden, print has none, the rest in order.
        QStringList buttons;
        // Visible tool bar buttons are collected by object name in tool bar order.
        for (QAction* slot : w->ToolBar->actions())
            if (auto* b = qobject_cast<ui::ActionButton*>(w->ToolBar->widgetForAction(slot)); b && slot->isVisible())
                buttons << b->objectName();
        QCOMPARE(buttons, QStringList({"tbtNew", "tbtModify", "tbtDelete", "tbtFirst", "tbtPrior", "tbtNext", "tbtLast",
                                       "tbtSave", "tbtCancel", "tbtFind", "tbtExit"}));
    }

    // One row: no move reaches another row, so no navigation action is offered.
    void singleRowOffersNoMove()
    {
        f->addUnit(QStringLiteral("个"));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        // With one row, neither first and prior nor next and last can reach another row.
        QCOMPARE(enabledActions(w), QStringLiteral("new modify delete find exit"));
        w->acNew->trigger();
        mdtest::type(w->DBEdit2, QStringLiteral("件"));
        w->acSave->trigger();
        QCOMPARE(w->QBaseInfo->recordCount(), 2);
        // After a second row is saved the current row is at one end of two, so exactly one of
        // first and last is enabled.
        QVERIFY(w->acFirst->isEnabled() != w->acLast->isEnabled());
    }

    void emptyTable()
    {
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        QCOMPARE(enabledActions(w), QStringLiteral("new modify delete find exit"));
        // Delete on an empty set asks nothing and does nothing.
        w->acDelete->trigger();
        QVERIFY(f->messages().shown().isEmpty());

        w->acModify->trigger(); // editing an empty set starts a new row
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Insert);
        QCOMPARE(w->QBaseInfo->recordCount(), 1);
        // Deleting the new row only drops it, after the question.
        w->acDelete->trigger();
        QCOMPARE(f->messages().texts(), QStringList{kConfirmDelete});
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        QVERIFY(w->QBaseInfo->isEmpty());
        // Dropping the unsaved row opened no transaction on the shared connection.
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // A save the database refuses inside a transaction another window holds open: the error
    // dialog, only the save's own work rolled back (the other window's stays), the row still being
    // inserted with what the user typed. Corrected, the save writes its row and leaves the other
    // window's transaction to it.
    void refusedSaveLeavesAnotherWindowsTransaction()
    {
        auto* w = new TfrmBaseArea;
        Fixture::show(w);
        w->acParent->trigger();
        mdtest::type(w->DBEdit1, QStringLiteral("a"));
        // The typed code "a" is not taken yet, so the check passes; it is held as "A", which the
        // fixture then adds directly, so the save meets a duplicate.
        QTest::keyClick(w->DBEdit1, Qt::Key_Return); // the code check passes here
        QCOMPARE(QApplication::focusWidget(), w->DBEdit2);
        mdtest::type(w->DBEdit2, QStringLiteral("东区"));
        f->addArea(QStringLiteral("A")); // behind the window's back

        db::Connection* shared = dmClient->adocnClothing;
        // The outer transaction holds an insert of its own; its survival (one unit after the final
        // commit) shows that the failed save rolled back only its own work.
        shared->beginTransaction();
        shared->execute(QStringLiteral("INSERT INTO tUnits (fName) VALUES ('箱')"));
        w->acSave->trigger();

        // A code already taken is said in words; the engine's text and code are the details.
        QCOMPARE(f->messages().shown().size(), 1);
        const ui::ShownMessage& m = f->messages().last();
        QCOMPARE(m.kind, ui::ShownMessage::Box);
        QCOMPARE(m.caption, QStringLiteral("错误"));
        QCOMPARE(m.icon, ui::Icon::Error);
        QCOMPARE(m.buttons, ui::Buttons(Button::Ok));
        QCOMPARE(m.text, kSaveFailed + QStringLiteral("\n") + kDuplicateKey);
        QVERIFY2(m.detail.endsWith(QStringLiteral(" (错误码:") + mdtest::uniqueViolationCode() + QStringLiteral(")")),
                 qPrintable(m.detail));
        // The suffix " (错误码:" with the code and ")" alone would be short, so a longer detail must
        // carry the engine's description before it.
        QVERIFY(m.detail.size() > 12); // the engine's description before the code
        QVERIFY(shared->inTransaction());
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Insert);
        QCOMPARE(code(w, "fCode"), QStringLiteral("A"));
        QCOMPARE(code(w, "fName"), QStringLiteral("东区"));

        w->DBEdit1->setFocus();
        w->DBEdit1->selectAll();
        // "b" replaces the selected code and is stored as "B", no longer a duplicate.
        mdtest::type(w->DBEdit1, QStringLiteral("b"));
        f->messages().clear();
        w->acSave->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        // The save did not end the outer transaction; the test commits it itself.
        QVERIFY(shared->inTransaction());
        shared->commit();
        QCOMPARE(f->count(QStringLiteral("tUnits")), 1);
        QCOMPARE(f->count(QStringLiteral("tArea"), QStringLiteral("fCode = 'B' AND fName = '东区'")), 1);
    }

    // The database refuses the commit itself (a full disk, a deferred check): the row is back in
    // editing with the user's values and nothing is stored; a delete keeps its row. Saving again
    // writes the row.
    void refusedCommit()
    {
        f->addUnit(QStringLiteral("个"));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        db::Connection* shared = dmClient->adocnClothing;
        // From here, commits that write tUnits fail, which the checks below show as a failed save.
        testsupport::refuseCommits(*shared, QStringLiteral("tUnits"));

        w->acNew->trigger();
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("箱"));
        w->acSave->trigger();
        QCOMPARE(f->messages().shown().size(), 1);
        QVERIFY2(f->messages().last().text.startsWith(kSaveFailed), qPrintable(f->messages().last().text));
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Insert);
        QCOMPARE(code(w, "fName"), QStringLiteral("箱"));
        // After the failed commit no transaction is left open and only the first unit is stored.
        QVERIFY(!shared->inTransaction());
        QCOMPARE(f->count(QStringLiteral("tUnits")), 1);
        // Cancelled straight on the data set, so the delete below starts from browsing.
        w->QBaseInfo->cancel();

        f->messages().clear();
        QVERIFY(w->QBaseInfo->locate(QStringLiteral("fName"), QStringLiteral("个")));
        w->acDelete->trigger();
        // Two messages: the delete confirmation, accepted, and the failure.
        QCOMPARE(f->messages().shown().size(), 2);
        QVERIFY2(f->messages().last().text.startsWith(kDeleteFailed), qPrintable(f->messages().last().text));
        QCOMPARE(w->QBaseInfo->recordCount(), 1);
        QCOMPARE(code(w, "fName"), QStringLiteral("个"));
        QCOMPARE(f->count(QStringLiteral("tUnits")), 1);

        // With commits allowed again, modifying 个 to 只 saves normally.
        testsupport::allowCommits(*shared, QStringLiteral("tUnits"));
        f->messages().clear();
        w->acModify->trigger();
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("只"));
        w->acSave->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        QCOMPARE(f->count(QStringLiteral("tUnits"), QStringLiteral("fName = '只'")), 1);
    }

    // Two workstations edit one row: the second save is refused and keeps its values.
    void lostUpdateDetected()
    {
        f->addUnit(QStringLiteral("个"));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        w->acModify->trigger();
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("件"));
        // The other connection changes the row between modify and save, so the save finds it no
        // longer as it was read.
        f->other().execute(QStringLiteral("UPDATE tUnits SET fName = '箱'"));
        w->acSave->trigger();
        QCOMPARE(f->messages().shown().size(), 1);
        QVERIFY2(f->messages().last().text.contains(QStringLiteral("该记录已被其他用户修改或删除")),
                 qPrintable(f->messages().last().text));
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
        QCOMPARE(code(w, "fName"), QStringLiteral("件"));
        // The other connection's value stays in the table.
        QCOMPARE(f->count(QStringLiteral("tUnits"), QStringLiteral("fName = '箱'")), 1);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // A delete refused by a row that still references the area.
    void refusedDeleteKeepsTheRow()
    {
        // tAreaUse references tArea, so deleting A, which a row uses, is refused by the database,
        // while B can go.
        f->other().execute(QStringLiteral("CREATE TABLE tAreaUse (fAreaID INTEGER REFERENCES tArea (fID))"));
        const int id = f->addArea(QStringLiteral("A"));
        f->addArea(QStringLiteral("B"));
        f->other().execute(QStringLiteral("INSERT INTO tAreaUse (fAreaID) VALUES (:id)"), {{QStringLiteral("id"), id}});

        auto* w = new TfrmBaseArea;
        Fixture::show(w);
        QVERIFY(w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("A")));
        f->messages().answer(Button::Cancel);
        w->acDelete->trigger();
        QCOMPARE(f->messages().texts(), QStringList{kConfirmDelete});
        QCOMPARE(f->count(QStringLiteral("tArea")), 2);

        w->acDelete->trigger(); // OK this time
        // Three messages: the cancelled confirmation, the accepted one and the failure.
        QCOMPARE(f->messages().shown().size(), 3);
        const ui::ShownMessage& m = f->messages().last();
        QCOMPARE(m.icon, ui::Icon::Error);
        // The text starts with kDeleteFailed and "\n\r" and ends with the engine's code, 23503 on
        // PostgreSQL and 787 otherwise.
        QVERIFY2(m.text.startsWith(kDeleteFailed + QStringLiteral("\n\r")), qPrintable(m.text));
        const QString fkCode = testsupport::onPostgres() ? QStringLiteral("23503") : QStringLiteral("787");
        QVERIFY2(m.text.endsWith(QStringLiteral(" (错误码:") + fkCode + QStringLiteral(")")), qPrintable(m.text));
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        QCOMPARE(w->QBaseInfo->recordCount(), 2);
        QCOMPARE(code(w, "fCode"), QStringLiteral("A"));
        QCOMPARE(f->count(QStringLiteral("tArea")), 2);

        QVERIFY(w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("B")));
        w->acDelete->trigger();
        QCOMPARE(f->count(QStringLiteral("tArea")), 1);
        QCOMPARE(w->QBaseInfo->recordCount(), 1);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // Columns: the answer to "save changes?", whether the row is deleted by the other connection
    // first, whether the window closes, and the fName then stored, where an empty value skips the
    // check.
    void closeQuestion_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::addColumn<bool>("refused"); // the row was deleted behind the window's back
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");

        QTest::newRow("cancel keeps editing") << Button::Cancel << false << false << QStringLiteral("个");
        QTest::newRow("no discards") << Button::No << false << true << QStringLiteral("个");
        QTest::newRow("yes saves") << Button::Yes << false << true << QStringLiteral("只");
        QTest::newRow("yes with a failing save stays") << Button::Yes << true << false << QString();
    }

    void closeQuestion()
    {
        QFETCH(Button, answer);
        QFETCH(bool, refused);
        QFETCH(bool, closes);
        QFETCH(QString, stored);

        f->addUnit(QStringLiteral("个"));
        auto* other = new TfrmBaseArea;
        Fixture::show(other);
        QPointer<TfrmBaseUnits> w = new TfrmBaseUnits;
        // The main window's slot for this form is set to it, so clearing it on close can be
        // checked.
        frmmain->windowSlot("frmBaseUnits") = w.data();
        Fixture::show(w);
        // Hidden first, so the tool bar showing again proves the close reached it.
        frmmain->CoolBar1->hide();
        w->acModify->trigger();
        w->DBEdit2->selectAll();
        mdtest::type(w->DBEdit2, QStringLiteral("只"));
        // With the row deleted, Yes makes the save fail, and the window stays open in editing.
        if (refused)
            f->other().execute(QStringLiteral("DELETE FROM tUnits"));

        f->messages().answer(answer);
        w->acExit->trigger();
        settle();
        // Whatever the answer, the first message is the save question with Yes, No and Cancel.
        QCOMPARE(f->messages().shown().first().text, kAskSave);
        QCOMPARE(f->messages().shown().first().buttons, Button::Yes | Button::No | Button::Cancel);
        QCOMPARE(w.isNull(), closes);
        QCOMPARE(frmmain->windowSlot("frmBaseUnits").isNull(), closes);
        // Closing a framework window shows the main tool bar, other windows open or not.
        QCOMPARE(frmmain->CoolBar1->isHidden(), !closes);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        if (!stored.isEmpty())
            QCOMPARE(f->scalar(QStringLiteral("SELECT fName FROM tUnits")).toString(), stored);
        if (refused) {
            QCOMPARE(f->messages().shown().size(), 2);
            QVERIFY(f->messages().last().text.startsWith(kSaveFailed));
        }
        // A window that stayed open is still editing with the typed text.
        if (w) {
            QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
            QCOMPARE(w->DBEdit2->text(), QStringLiteral("只"));
        }
    }

    void findMakesTheConfirmedRowCurrent()
    {
        for (const char* name : {"个", "件", "箱"})
            f->addUnit(QString::fromUtf8(name));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);

        QStringList listed;
        // The driver stands in for the user: it records the title and the texts of rows 0 and 2,
        // searches for 箱 and accepts, so 箱 becomes the current row.
        ui::LookupDialog::testDriver = [&](ui::LookupDialog& d) {
            listed << d.windowTitle() << d.cellText(0, 0) << d.cellText(2, 0);
            d.typeSearch(QStringLiteral("箱"));
            d.accept();
        };
        w->acFind->trigger();
        QCOMPARE(listed, QStringList({"查找", "个", "箱"}));
        QCOMPARE(code(w, "fName"), QStringLiteral("箱"));

        // A rejected search leaves the current row where it was.
        ui::LookupDialog::testDriver = [](ui::LookupDialog& d) {
            d.typeSearch(QStringLiteral("个"));
            d.reject();
        };
        w->acFind->trigger();
        // Cleared, so later code shows the real dialog.
        ui::LookupDialog::testDriver = nullptr;
        QCOMPARE(code(w, "fName"), QStringLiteral("箱"));
    }
};

GOODS_QT_TEST(InfoBaseTest)
#include "InfoBaseTest.moc"
