/*
 * Tests the customer delivery note window through a NoteSession that each test builds itself and
 * seeds with a customer, products and a storage. noteWithLines starts a new note for the seeded
 * customer with a number of lines. pickCode and cancelPick are scripts handed to onModal that
 * drive the next pick dialog shown. The tests cover the six-line limit by every path and product
 * and customer picks. They also check that an open line editor is committed or dropped by the
 * toolbar buttons, the amount arithmetic, the salesman field, the Enter key, and codes scanned
 * straight after a click, with unknown codes refused.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "DataGrid.h"
#include "DbControls.h"
#include "GridFooter.h"
#include "KeyTyping.h"
#include "LookupCombo.h"
#include "app/Globals.h"
#include "bills/CustomerOut.h"
#include "frames/CustomerFilter.h"
#include "frames/ProductFilter.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using notetest::NoteSession;
using notetest::addLine;
using notetest::seedBasics;
using Seeded = notetest::Basics;

namespace {

// The exact error text expected when a seventh line is tried.
const QString kTooMany = QStringLiteral("每张送货单最多开6条！");

// Lines take the seeded products in order, so lines must not exceed the seeded product count; the
// tests use up to seven products.
TfrmCustomerOut* noteWithLines(NoteSession& s, const Seeded& d, int lines)
{
    TfrmCustomerOut* note = s.openNote();
    note->acNew->trigger();
    note->QMaster->field(QStringLiteral("fCustomerID")).setValue(d.customer);
    for (int i = 0; i < lines; ++i)
        addLine(note, d.products.at(i));
    return note;
}

// A pick dialog script: search with the given code, choose the row of that code, press 确定.
std::function<void(QWidget&)> pickCode(const QString& code)
{
    // The code is captured by value because the script runs later, when the dialog is shown
    // modally. A failing QVERIFY returns only from this lambda, though the test is still marked
    // failed. locate both checks that the row exists and makes it current before OK.
    return [code](QWidget& w) {
        auto* dialog = dynamic_cast<PickDialog*>(&w);
        QVERIFY(dialog);
        dialog->edtCode->setText(code);
        dialog->btFilter->click();
        QVERIFY(dialog->listSet()->locate(QStringLiteral("fCode"), code));
        dialog->btOk->click();
    };
}

std::function<void(QWidget&)> cancelPick()
{
    // A dynamic_cast to a reference throws std::bad_cast if the dialog is not a PickDialog.
    return [](QWidget& w) { dynamic_cast<PickDialog&>(w).btCancel->click(); };
}

} // namespace

class NoteLinesTest : public QObject {
    Q_OBJECT

private slots:
    // Sessions are locals in each test, so cleanup only settles pending events.
    void cleanup() { apptest::settle(); }

    void sixLines_data()
    {
        QTest::addColumn<QString>("path");
        // The toolbar action, the grid's Insert key, and Down on the last row, which appends.
        QTest::newRow("增加") << QStringLiteral("action");
        QTest::newRow("grid Insert") << QStringLiteral("insert");
        QTest::newRow("grid Down on the last row") << QStringLiteral("down");
    }

    // A seventh line is refused from every path; deleting a line makes room for one.
    void sixLines()
    {
        QFETCH(QString, path);
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = noteWithLines(s, d, 6);
        // The grid paths need the grid focused and the last record current, or Down would only
        // move between rows.
        auto addSeventh = [&] {
            if (path == QLatin1String("action")) {
                note->acAddLine->trigger();
                return;
            }
            note->wwDGDetail->setFocus();
            note->QDetail->last();
            QTest::keyClick(note->wwDGDetail, path == QLatin1String("insert") ? Qt::Key_Insert : Qt::Key_Down);
        };

        addSeventh();
        QCOMPARE(s.messages().texts(), QStringList{kTooMany});
        QCOMPARE(s.messages().last().kind, ui::ShownMessage::Error);
        // Browse with six records means the refused line left no pending insert behind.
        QCOMPARE(note->QDetail->recordCount(), 6);
        QCOMPARE(note->QDetail->state(), db::DataSetState::Browse);

        // acDelLine removes the current line; the next add then goes into Insert, and recordCount
        // already counts that pending line as the sixth.
        note->acDelLine->trigger();
        QCOMPARE(note->QDetail->recordCount(), 5);
        s.messages().clear();
        addSeventh();
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(note->QDetail->state(), db::DataSetState::Insert);
        QCOMPARE(note->QDetail->recordCount(), 6);
    }

    // The product pick: nothing while browsing; a pick starts a line on a note without lines,
    // changes the current line otherwise (so with six lines it never adds a seventh); a cancelled
    // pick changes nothing.
    void productPick()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        // The drop-down of the code column is headed as the product list is.
        QStringList titles;
        for (const ui::GridColumn& c : note->wwDBLKProductCode.columns)
            titles << c.title;
        QCOMPARE(titles, QStringList({"产品代码", "产品名称", "颜色", "规格"}));
        // In Browse the double-click must open no dialog.
        note->wwDBLKProductCodeDblClick();
        QCOMPARE(s.modalShowings(), 0);

        note->acNew->trigger();
        s.onModal(pickCode(QStringLiteral("P03")));
        // With no lines, the pick starts an insert; P03 is the third seeded product,
        // d.products.at(2), and the global SelectedID holds the picked id.
        emit note->wwDGDetail->lookupDoubleClicked(0); // as the grid reports a double-click on the code
        QCOMPARE(s.modalShowings(), 1);
        QCOMPARE(SelectedID, d.products.at(2));
        QCOMPARE(note->QDetail->state(), db::DataSetState::Insert);
        QCOMPARE(note->QDetail->field(QStringLiteral("fResID")).asInteger(), d.products.at(2));
        QCOMPARE(note->QDetail->field(QStringLiteral("sName")).asString(), QStringLiteral("产品3"));
        note->QDetail->post();
        for (int i = 1; i < 6; ++i)
            addLine(note, d.products.at(i));
        QCOMPARE(note->QDetail->recordCount(), 6);

        s.onModal(pickCode(QStringLiteral("P07")));
        // The window must be exposed for visualRect and the real double-click to reach the cell.
        QVERIFY(QTest::qWaitForWindowExposed(note));
        const QRect cell = note->wwDGDetail->visualRect(note->wwDGDetail->model()->index(5, 0));
        // Row 5 is the sixth line: the pick of P07 (d.products.at(6)) puts the current line into
        // Edit and replaces its product, keeping the count at six with no message.
        QTest::mouseDClick(note->wwDGDetail->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(s.modalShowings(), 2);
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(note->QDetail->recordCount(), 6);
        QCOMPARE(note->QDetail->state(), db::DataSetState::Edit);
        QCOMPARE(note->QDetail->field(QStringLiteral("fResID")).asInteger(), d.products.at(6));
        // Cancelling the edit restores the sixth line's own product for the cancelled-pick check
        // below.
        note->QDetail->cancel();

        s.onModal(cancelPick());
        note->wwDBLKProductCodeDblClick();
        // A cancelled pick resets SelectedID to 0 and leaves the line in Browse with
        // d.products.at(5).
        QCOMPARE(SelectedID, 0);
        QCOMPARE(note->QDetail->state(), db::DataSetState::Browse);
        QCOMPARE(note->QDetail->field(QStringLiteral("fResID")).asInteger(), d.products.at(5));
    }

    // A product code chosen in a line's drop-down with Enter, its editor still
    // open, belongs to the line when a button is clicked: 增加 keeps it, 保存 stores it, so does
    // closing the window answered with 是 (关闭 or the close box), 删除 drops the line.
    void typedCodeBeforeAction_data()
    {
        // The expected line count after each button, starting from one line whose editor is still
        // open. An empty name means closing by the close box.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("lines");
        QTest::newRow("增加") << "acAddLine" << 2;
        QTest::newRow("保存") << "acSave" << 1;
        QTest::newRow("删除") << "acDelLine" << 0;
        QTest::newRow("关闭") << "acExit" << 1;
        QTest::newRow("close box") << "" << 1;
    }

    void typedCodeBeforeAction()
    {
        QFETCH(QString, button);
        QFETCH(int, lines);
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = noteWithLines(s, d, 0);
        note->QMaster->field(QStringLiteral("fOutDepot")).setValue(d.storage);
        QVERIFY(QTest::qWaitForWindowExposed(note));
        note->acAddLine->trigger();
        // Typing "P" opens the code editor with its list dropped down; the keys in the list then
        // land on P03, as checked below.
        QTest::keyClicks(note->wwDGDetail, QStringLiteral("P"));
        auto* combo = qobject_cast<ui::LookupCombo*>(note->wwDGDetail->openEditor());
        QVERIFY(combo && combo->isDroppedDown());
        // Chosen in the list (not typed whole), the row is taken and the editor stays open.
        QTest::keyClicks(combo->list(), QStringLiteral("0"));
        QTest::keyClick(combo->list(), Qt::Key_Down);
        QTest::keyClick(combo->list(), Qt::Key_Down);
        QTest::keyClick(combo->list(), Qt::Key_Return);
        QVERIFY(note->wwDGDetail->openEditor());
        QCOMPARE(combo->text(), QStringLiteral("P03"));

        // Both closing paths ask a question, answered Yes in advance; only they show a message,
        // and the window is then destroyed.
        const bool closing = button == QLatin1String("acExit") || button.isEmpty();
        if (closing)
            s.messages().answer(ui::Button::Yes);
        // The QPointer tells whether the note was deleted by the close.
        QPointer<TfrmCustomerOut> window = note;
        if (button.isEmpty())
            note->close();
        else
            QTest::mouseClick(note->ALToolbar->button(button), Qt::LeftButton);
        apptest::settle();
        QCOMPARE(s.messages().shown().size(), closing ? 1 : 0);
        if (closing)
            QVERIFY(!window);
        else {
            QCOMPARE(note->QDetail->recordCount(), lines);
            if (lines > 0)
                QCOMPARE(note->QDetail->valueAt(0, note->QDetail->field(QStringLiteral("fResID")).index()).toInt(),
                         d.products.at(2));
        }
        // Saving and both closing paths must have written the picked product into tSellOutSub.
        if (lines > 0 && (button == QLatin1String("acSave") || closing))
            QCOMPARE(s.count("select count(*) from tSellOutSub where fResID = :p0", {d.products.at(2)}), 1);
    }

    // 金额 follows quantity and price at once; the stored amount follows the price at once and the
    // quantity when the line is posted.
    void amounts()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = noteWithLines(s, d, 0);
        note->acAddLine->trigger();
        db::DataSet* lines = note->QDetail;
        // Reads a line field as a number by its name.
        auto value = [lines](const char* name) { return lines->field(QLatin1String(name)).asFloat(); };
        lines->field(QStringLiteral("fResID")).setValue(d.products.at(0));
        lines->field(QStringLiteral("fQty")).setValue(3);
        // With no price yet, 3 × 0 gives 0; with 2.5, both the display sum and fMoney become 3 ×
        // 2.5 = 7.5.
        QCOMPARE(value("rSumPrice"), 0.0);
        lines->field(QStringLiteral("fUnitPrice")).setValue(2.5);
        QCOMPARE(value("rSumPrice"), 7.5);
        QCOMPARE(value("fMoney"), 7.5);
        // A new quantity updates rSumPrice to 4 × 2.5 = 10 at once, but fMoney keeps 7.5 until the
        // post.
        lines->field(QStringLiteral("fQty")).setValue(4);
        QCOMPARE(value("rSumPrice"), 10.0);
        QCOMPARE(value("fMoney"), 7.5);
        QCOMPARE(note->wwDGDetail->model()->index(0, 7).data().toString(), QStringLiteral("10.00"));
        lines->post();
        QCOMPARE(value("fMoney"), 10.0);
        // The second line adds 1.5 × 4 = 6, so the footer shows 10 + 6 = 16.00 in column 7 and 4 +
        // 1.5 = 5.50 in column 5.
        addLine(note, d.products.at(1), 1.5, 4);
        QCOMPARE(note->dxDGSumFooter->text(0), QStringLiteral("合计："));
        QCOMPARE(note->dxDGSumFooter->text(7), QStringLiteral("16.00"));
        QCOMPARE(note->dxDGSumFooter->text(5), QStringLiteral("5.50"));
    }

    // The customer sets the balances it had at that moment, by box, by pick dialog or by a sales order.
    void customer()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        // The order belongs to the seeded customer, whose balances are later copied back through
        // the order.
        const int order = s.addOrder(QStringLiteral("SO-1"), d.customer);
        TfrmCustomerOut* note = s.openNote();
        note->wwDBLookupCombo2DblClick();
        QCOMPARE(s.modalShowings(), 0); // browsing: no dialog

        note->acNew->trigger();
        db::DataSet* master = note->QMaster;
        auto money = [master](const char* name) { return master->field(QLatin1String(name)).value(); };
        // Choosing the customer in the box copies its seeded balances, 1200.5 and 300.25, into the
        // header.
        note->wwDBLookupCombo2->setValue(d.customer);
        QCOMPARE(money("fPaySum").toDouble(), 1200.5);
        QCOMPARE(money("fRemain").toDouble(), 300.25);

        // C02 is the seeded customer d.bare: its balances come in as zero doubles and its name
        // fills wwDBEdit1.
        s.onModal(pickCode(QStringLiteral("C02")));
        QVERIFY(QTest::qWaitForWindowExposed(note));
        QTest::mouseDClick(note->wwDBLookupCombo2, Qt::LeftButton);
        QCOMPARE(s.modalShowings(), 1);
        QCOMPARE(master->field(QStringLiteral("fCustomerID")).asInteger(), d.bare);
        QCOMPARE(money("fPaySum"), QVariant(0.0));
        QCOMPARE(money("fRemain"), QVariant(0.0));
        QCOMPARE(note->wwDBEdit1->text(), QStringLiteral("西山布庄"));

        s.onModal(cancelPick());
        // A cancelled pick keeps the customer picked before.
        note->wwDBLookupCombo2DblClick();
        QCOMPARE(master->field(QStringLiteral("fCustomerID")).asInteger(), d.bare);

        // Setting the order id copies the order's customer, that customer's balance and the order
        // number. An unknown id throws db::Exception and leaves fSOID as it was.
        master->field(QStringLiteral("fSOID")).setValue(order);
        QCOMPARE(master->field(QStringLiteral("fCustomerID")).asInteger(), d.customer);
        QCOMPARE(money("fRemain").toDouble(), 300.25);
        QCOMPARE(master->field(QStringLiteral("sSONO")).asString(), QStringLiteral("SO-1"));
        try {
            master->field(QStringLiteral("fSOID")).setValue(order + 100);
            QFAIL("an unknown order was taken");
        } catch (const db::Exception& e) {
            QCOMPARE(e.message(), QStringLiteral("无此销售订单！"));
        }
        QCOMPARE(master->field(QStringLiteral("fSOID")).asInteger(), order);
    }

    // The salesman's close-up copies the name; an emptied box stores empty text, not null.
    void salesman()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        s.addSeller(QStringLiteral("01"), QStringLiteral("周经理"));
        TfrmCustomerOut* note = s.openNote();
        note->acNew->trigger();
        note->DBLK_SELLER->setValue(QStringLiteral("周经理"));
        note->DBLK_SELLERCloseUp();
        QCOMPARE(note->QMaster->field(QStringLiteral("fseller")).value(), QVariant(QStringLiteral("周经理")));
        // An emptied box yields an empty string; the coalesce would return 'null' if a null had
        // been stored.
        note->DBLK_SELLER->setValue(QVariant());
        note->DBLK_SELLERCloseUp();
        QCOMPARE(note->QMaster->field(QStringLiteral("fseller")).asString(), QString());
        note->QMaster->field(QStringLiteral("fCustomerID")).setValue(d.customer);
        note->acSave->trigger();
        QCOMPARE(s.scalar("select coalesce(fseller, 'null') from tSellOut").toString(), QString());
    }

    // Enter in a header box stays there; in the lines grid it moves to the next cell.
    void enterKey()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = noteWithLines(s, d, 1);
        note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        note->wwDBEdit2->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return note->wwDBEdit2->hasFocus(); }, 1000));
        // Return in this header box must leave focus where it is.
        QTest::keyClick(note->wwDBEdit2, Qt::Key_Return);
        QVERIFY(note->wwDBEdit2->hasFocus());

        note->wwDGDetail->setFocus();
        // In the grid, Return moves from column 5 to column 6.
        note->wwDGDetail->setCurrentColumn(5);
        QTest::keyClick(note->wwDGDetail, Qt::Key_Return);
        QCOMPARE(note->wwDGDetail->currentColumn(), 6);
    }

    // A clerk clicks the new line's code cell and scans at once: every key arrives and the code
    // goes in with one Enter. A code that names no product stays in its cell with a message, and
    // a customer code typed wrong stays in its box, refused again by 保存.
    void scannedRightAfterAClick()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = noteWithLines(s, d, 0);
        note->QMaster->field(QStringLiteral("fOutDepot")).setValue(d.storage);
        note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        ui::DataGrid* grid = note->wwDGDetail;
        // Each scan adds a line, clicks its code cell (column 0 of the current record's row) and
        // types the code with Return, as a scanner does right after the click.
        auto scanIntoNewLine = [&](const QString& code) {
            note->acAddLine->trigger();
            const int row = note->QDetail->recNo();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
            testsupport::typeIntoWindow(note, code, 10);
            testsupport::pressInWindow(note, Qt::Key_Return);
        };
        scanIntoNewLine(QStringLiteral("P02"));
        // A known code closes the editor, sets fResID to d.product2 and moves to column 1 with no
        // message.
        QVERIFY(!grid->openEditor());
        QCOMPARE(note->QDetail->field(QStringLiteral("fResID")).asInteger(), d.product2);
        QCOMPARE(grid->currentIndex().column(), 1);
        QVERIFY(s.messages().shown().isEmpty());

        // An unknown code gives one message, leaves the editor open with P0X and fResID null.
        // Backspace and "3" make P03, which is then taken.
        scanIntoNewLine(QStringLiteral("P0X"));
        const QString unknownProduct = QStringLiteral("产品代码“P0X”不存在，请重新输入或双击选择产品。");
        QCOMPARE(s.messages().texts(), QStringList{unknownProduct});
        auto* combo = qobject_cast<ui::LookupCombo*>(grid->openEditor());
        QVERIFY(combo);
        QCOMPARE(combo->text(), QStringLiteral("P0X"));
        QVERIFY(note->QDetail->field(QStringLiteral("fResID")).isNull());
        testsupport::pressInWindow(note, Qt::Key_Backspace);
        testsupport::typeIntoWindow(note, QStringLiteral("3"), 10);
        testsupport::pressInWindow(note, Qt::Key_Return);
        QCOMPARE(note->QDetail->field(QStringLiteral("fResID")).asInteger(), d.products.at(2));

        ui::LookupCombo* customer = note->wwDBLookupCombo2;
        // An unknown customer code stays in the box with a message on Tab, and focus returns to
        // the box.
        QTest::mouseClick(customer, Qt::LeftButton);
        testsupport::typeIntoWindow(note, QStringLiteral("C09"), 10);
        QCOMPARE(customer->text(), QStringLiteral("C09"));
        testsupport::pressInWindow(note, Qt::Key_Tab);
        const QString unknownCustomer = QStringLiteral("客户编号“C09”不存在，请重新输入或双击选择客户。");
        QTRY_COMPARE(s.messages().texts().size(), 2);
        QCOMPARE(s.messages().texts().last(), unknownCustomer);
        QTRY_VERIFY(customer->hasFocus());
        // 保存 repeats the same message, keeps the header in Insert and stores no lines at all.
        note->acSave->trigger();
        QCOMPARE(s.messages().texts().size(), 3);
        QCOMPARE(s.messages().texts().last(), unknownCustomer);
        QCOMPARE(customer->text(), QStringLiteral("C09"));
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QCOMPARE(s.count(QStringLiteral("select count(*) from tSellOutSub")), 0);
    }
};

GOODS_QT_TEST(NoteLinesTest)
#include "NoteLinesTest.moc"
