/*
 * Tests the customer window. Fixture::open places it in frmmain's slot, and opening it also shows
 * the shared search dialog frmLookupProCus. Areas, customers, types and notes are seeded through
 * the fixture before opening, and codes() lists the customer codes of QBaseInfo in order for
 * comparison. The tests cover filtering by the area tree, the defaults of a new customer, the area
 * picker and type combo, showing area and type from the first row on, the required and unique
 * checks, a duplicate saved concurrently elsewhere, deleting a customer a note refers to, and the
 * search dialog.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "DbControls.h"
#include "DbTreeList.h"
#include "LookupCombo.h"
#include "LookupTreeView.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/BaseCustomer.h"
#include "masterdata/DbLookupTree.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using apptest::settle;
using mdtest::codes;
using mdtest::Fixture;
using ui::Button;

namespace {

// Refusal for a code another customer already holds, or the customer's own code typed again when
// modifying.
const QString kDuplicate = QStringLiteral("供应商编码重复，请重新输入");
const QString kEmptyCode = QStringLiteral("客户编号不能为空，请重新输入！");
const QString kEmptyName = QStringLiteral("客户名称不能为空，请重新输入！");
// A failed delete shows an error box whose text begins with this and continues with the database's
// message.
const QString kDeleteFailed = QStringLiteral("删除失败!");

} // namespace

class CustomerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // The window opens with every customer and the search dialog up; a node of the area tree lists
    // the customers of its subtree (its code taken literally); a new customer belongs to the node.
    void areaTreeAndNewCustomer()
    {
        // A-01 is stored under A with parent code "A-". C_1 and CX1 check that "_" in a node's
        // code is not a wildcard: C_1 lists only K3, not K4.
        const int a = f->addArea(QStringLiteral("A"));
        f->addArea(QStringLiteral("A-01"), a, QStringLiteral("A-"));
        const int c1 = f->addArea(QStringLiteral("C_1"));
        f->addArea(QStringLiteral("CX1"));
        f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"));
        f->addCustomer(QStringLiteral("K2"), QStringLiteral("乙"), QStringLiteral("A-01"));
        f->addCustomer(QStringLiteral("K3"), QStringLiteral("丙"), QStringLiteral("C_1"));
        f->addCustomer(QStringLiteral("K4"), QStringLiteral("丁"), QStringLiteral("CX1"));
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        QCOMPARE(w->windowTitle(), QStringLiteral("客户基础资料"));
        QVERIFY(w->subWindow()->isMaximized());
        QVERIFY(frmLookupProCus && frmLookupProCus->isVisible());
        QCOMPARE(codes(w->QBaseInfo), QStringList({"K1", "K2", "K3", "K4"}));
        QVERIFY(w->acFilter->isVisible() && w->acFilter->isEnabled());

        // Each node lists the customers of its subtree. For example, A gives K1 and K2, while A-01
        // gives only K2.
        const struct {
            const char* node;
            QStringList listed;
        } nodes[] = {{"A", {"K1", "K2"}}, {"A-01", {"K2"}}, {"C_1", {"K3"}}, {"CX1", {"K4"}}};
        for (const auto& n : nodes) {
            QVERIFY(w->QTypeTree->locate(QStringLiteral("fCode"), QLatin1String(n.node)));
            QCOMPARE(codes(w->QBaseInfo), n.listed);
        }

        w->QTypeTree->locate(QStringLiteral("fCode"), QStringLiteral("C_1"));
        // Starting on page 2 shows that a new customer switches back to the first page.
        w->PageControl1->setCurrentIndex(2);
        w->acNew->trigger();
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Insert);
        // The new row takes the id and code of the current tree node, here C_1.
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fAreaID")).asInteger(), c1);
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fAreaCode")).asString(), QStringLiteral("C_1"));
        QVERIFY(w->QBaseInfo->field(QStringLiteral("fStatus")).asBoolean());
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QVERIFY(QTest::qWaitFor([w] { return w->DBEdit1->hasFocus(); }, 1000));
        // The picker shows the area's code and name joined by "_", as "A_华东" shows below; no name
        // was given here.
        QCOMPARE(w->dxDBLookupTreeView1->text(), QStringLiteral("C_1_C_1"));
        QVERIFY(!w->acFilter->isEnabled());
        // The amount edit is writable while adding and becomes read-only once the row is saved.
        QVERIFY(!w->DBedtPaySum->isReadOnly()); // nothing starts the accounts
        // Typed in lower case; the row is stored as K5.
        mdtest::type(w->DBEdit1, QStringLiteral("k5"));
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("戊"));
        w->acSave->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(f->count(QStringLiteral("tcustomer"), QStringLiteral("fCode = 'K5' AND fAreaCode = 'C_1' AND fAreaID = :a"),
                          {{QStringLiteral("a"), c1}}),
                 1);
        QVERIFY(w->DBedtPaySum->isReadOnly());
    }

    // The picker writes the area and its code, and drops down only while editing; the type combo
    // writes the type's id.
    void areaPickerAndType()
    {
        f->addArea(QStringLiteral("A"));
        const int b = f->addArea(QStringLiteral("B"));
        f->other().execute(QStringLiteral("INSERT INTO tCType (fCode, fName) VALUES ('T1', '批发')"));
        const int type = f->scalar(QStringLiteral("SELECT fID FROM tCType")).toInt();
        f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"));
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));

        // While browsing, a click closes the drop-down, and picking B either fails or leaves the
        // area code at "A".
        w->dxDBLookupTreeView1->dropDown();
        QTest::mouseClick(w->dxDBLookupTreeView1, Qt::LeftButton);
        QVERIFY(!w->dxDBLookupTreeView1->isDroppedDown());
        QVERIFY(!w->dxDBLookupTreeView1->pick(b) || w->QBaseInfo->field(QStringLiteral("fAreaCode")).asString() == "A");

        w->acModify->trigger();
        // In edit state the same click opens the picker; closeUp(false) then closes it without
        // choosing.
        QTest::mouseClick(w->dxDBLookupTreeView1, Qt::LeftButton);
        QVERIFY(w->dxDBLookupTreeView1->isDroppedDown());
        w->dxDBLookupTreeView1->closeUp(false);
        QVERIFY(w->dxDBLookupTreeView1->pick(b));
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fAreaID")).asInteger(), b);
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fAreaCode")).asString(), QStringLiteral("B"));
        // Setting the combo's value writes the type's id to fTypeID.
        w->wwDBLookupCombo2->setValue(type);
        w->acSave->trigger();
        QCOMPARE(f->count(QStringLiteral("tcustomer"), QStringLiteral("fAreaCode = 'B' AND fAreaID = :b AND fTypeID = :t"),
                          {{QStringLiteral("b"), b}, {QStringLiteral("t"), type}}),
                 1);
    }

    // The first customer shows its area and type as soon as the window opens, before any move,
    // and each customer shows its own after moving.
    void areaAndTypeShownFromTheFirstCustomer()
    {
        const int a = f->addArea(QStringLiteral("A"), 0, {}, QStringLiteral("华东"));
        const int b = f->addArea(QStringLiteral("B"), 0, {}, QStringLiteral("华南"));
        f->other().execute(QStringLiteral("INSERT INTO tCType (fCode, fName) VALUES ('T1', '批发')"));
        const int type = f->scalar(QStringLiteral("SELECT fID FROM tCType")).toInt();
        // The list has no order of its own: K1 is written completely before K2 comes.
        const int k1 = f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"), a);
        f->other().execute(QStringLiteral("UPDATE tcustomer SET fTypeID = :t WHERE fID = :k"),
                           {{QStringLiteral("t"), type}, {QStringLiteral("k"), k1}});
        f->addCustomer(QStringLiteral("K2"), QStringLiteral("乙"), QStringLiteral("B"), b);
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fCode")).asString(), QStringLiteral("K1"));
        QCOMPARE(w->dxDBLookupTreeView1->text(), QStringLiteral("A_华东"));
        QCOMPARE(w->wwDBLookupCombo2->text(), QStringLiteral("批发"));
        w->acNext->trigger();
        QCOMPARE(w->dxDBLookupTreeView1->text(), QStringLiteral("B_华南"));
        // K2 has no type, so the combo is empty after the move.
        QVERIFY(w->wwDBLookupCombo2->text().isEmpty());
        w->acFirst->trigger();
        QCOMPARE(w->dxDBLookupTreeView1->text(), QStringLiteral("A_华东"));
    }

    // Empty code, empty name and a code another customer has (or the customer's own, typed again)
    // are refused before any transaction; blanks pass the required check.
    void requiredAndUnique_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // True modifies K1; false adds a new customer while K1 is current.
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("message");
        // fCode after the save attempt. A duplicate leaves the field at its previous value (empty
        // for a new row, K1 when modifying), while an empty name keeps the typed code in it.
        QTest::addColumn<QString>("codeAfter");
        QTest::newRow("empty code") << "" << "某" << false << kEmptyCode << "";
        QTest::newRow("empty name") << "K9" << "" << false << kEmptyName << "K9";
        QTest::newRow("both empty: the code") << "" << "" << false << kEmptyCode << "";
        QTest::newRow("code of another") << "K2" << "某" << false << kDuplicate << "";
        QTest::newRow("own code again") << "K1" << "某" << true << kDuplicate << "K1";
        // A single blank is not treated as empty: no message, and it is stored as typed.
        QTest::newRow("blank code") << " " << "某" << false << "" << " ";
    }

    void requiredAndUnique()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, modify);
        QFETCH(QString, message);
        QFETCH(QString, codeAfter);
        f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QString());
        f->addCustomer(QStringLiteral("K2"), QStringLiteral("乙"), QString());
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("K1"));
        (modify ? w->acModify : w->acNew)->trigger();
        w->DBEdit1->setFocus();
        w->DBEdit1->selectAll();
        // An empty code is made by deleting the selected text in the edit.
        if (code.isEmpty())
            QTest::keyClick(w->DBEdit1, Qt::Key_Delete);
        else
            mdtest::type(w->DBEdit1, code.toLower());
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(name);
        w->acSave->trigger();
        // Lets any deferred message box appear before the checks.
        settle();
        QCOMPARE(f->messages().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(f->messages().last().kind, ui::ShownMessage::Plain);
            QVERIFY(w->QBaseInfo->isEditing());
        }
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fCode")).asString(), codeAfter);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // Two workstations type the same new code: the second save is refused by the database with the
    // framework's box, and its row stays being edited.
    void sameCodeOnTwoWorkstations()
    {
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        w->acNew->trigger();
        mdtest::type(w->DBEdit1, QStringLiteral("k7"));
        // Tab leaves the edit, so the typed code is in the field before the other connection
        // inserts K7.
        QTest::keyClick(w->DBEdit1, Qt::Key_Tab);
        f->addCustomer(QStringLiteral("K7"), QStringLiteral("别处"), QString());
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("这里"));
        w->acSave->trigger();
        QCOMPARE(f->messages().shown().size(), 1);
        // The database refuses the second K7, so one box appears and only the other row with K7 is
        // stored.
        QVERIFY(f->messages().last().text.startsWith(QStringLiteral("存盘失败!")));
        QVERIFY(w->QBaseInfo->isEditing());
        QCOMPARE(f->count(QStringLiteral("tcustomer"), QStringLiteral("fCode = 'K7'")), 1);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // A customer that a delivery note names cannot go: the framework's box, the row stays.
    void customerOfANoteIsKept()
    {
        const int used = f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QString());
        f->addCustomer(QStringLiteral("K2"), QStringLiteral("乙"), QString());
        // The note refers to K1, so the database refuses to delete it.
        f->other().execute(QStringLiteral("INSERT INTO tSellOut (fID, fNO, fCustomerID) VALUES (1, 'SH1', :c)"),
                           {{QStringLiteral("c"), used}});
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("K1"));
        f->messages().answer(Button::Ok);
        w->acDelete->trigger();
        // Two messages: the confirmation answered Ok, then the failure box.
        QCOMPARE(f->messages().shown().size(), 2);
        const ui::ShownMessage& m = f->messages().last();
        QCOMPARE(m.icon, ui::Icon::Error);
        QVERIFY2(m.text.startsWith(kDeleteFailed), qPrintable(m.text));
        QCOMPARE(f->count(QStringLiteral("tcustomer")), 2);
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fCode")).asString(), QStringLiteral("K1"));
        QVERIFY(!dmClient->adocnClothing->inTransaction());

        // K2 is named by no note, so the same steps delete it.
        w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("K2"));
        f->messages().answer(Button::Ok);
        w->acDelete->trigger();
        QCOMPARE(f->count(QStringLiteral("tcustomer")), 1);
    }

    // The search: under the picked area (the first until one is picked), code and name contained
    // in the stored values, typed text taken literally.
    void search_data()
    {
        // An empty area means the dialog's first area, A.
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        // AXB's stored area code is "A-9", and it is still listed under A.
        QTest::newRow("nothing typed: first area") << "" << "" << "" << QStringList({"50%OFF", "AXB", "A_B", "O'BRIEN"});
        QTest::newRow("quote") << "" << "'" << "" << QStringList({"O'BRIEN"});
        // "%", "_" and "'" are matched as plain characters, and lower-case "xb" finds AXB.
        QTest::newRow("percent") << "" << "%" << "" << QStringList({"50%OFF"});
        QTest::newRow("underscore") << "" << "_" << "" << QStringList({"A_B"});
        QTest::newRow("part of the code") << "" << "xb" << "" << QStringList({"AXB"});
        QTest::newRow("name") << "" << "" << "东" << QStringList({"AXB", "A_B"});
        QTest::newRow("other area") << "B" << "" << "" << QStringList({"Z1"});
    }

    void search()
    {
        QFETCH(QString, area);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        f->addArea(QStringLiteral("A"));
        const int b = f->addArea(QStringLiteral("B"));
        f->addCustomer(QStringLiteral("O'BRIEN"), QStringLiteral("西"), QStringLiteral("A"));
        f->addCustomer(QStringLiteral("50%OFF"), QStringLiteral("北"), QStringLiteral("A"));
        f->addCustomer(QStringLiteral("A_B"), QStringLiteral("东一"), QStringLiteral("A"));
        f->addCustomer(QStringLiteral("AXB"), QStringLiteral("东二"), QStringLiteral("A-9"));
        f->addCustomer(QStringLiteral("Z1"), QStringLiteral("东三"), QStringLiteral("B"));
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        TfrmLookupProCus* d = frmLookupProCus;
        QVERIFY(d);
        // The window's tree is moved to B, but only the dialog's area filters the search.
        w->QTypeTree->locate(QStringLiteral("fCode"), QStringLiteral("B")); // the window's tree does not count
        if (!area.isEmpty())
            QVERIFY(d->lktvArea->pick(b));
        d->edtCode->setText(code);
        d->edtName->setText(name);
        // OK closes the dialog and reloads the list with the filter.
        QTest::mouseClick(d->btOk, Qt::LeftButton);
        QVERIFY(f->messages().shown().isEmpty());
        QVERIFY(!d->isVisible());
        QCOMPARE(codes(w->QBaseInfo), found);

        // 清除 keeps the area; the dialog keeps its entries between showings.
        w->acFilter->trigger();
        QVERIFY(d->isVisible());
        QCOMPARE(d->edtCode->text(), code);
        QTest::mouseClick(d->btClear, Qt::LeftButton);
        QVERIFY(d->edtCode->text().isEmpty() && d->lktvArea->text().isEmpty());
        // Return in the name box runs the search again with the cleared boxes.
        QTest::keyClick(d->edtName, Qt::Key_Return);
        // Z1 appears only in the "other area" row, because after 清除 the search still filters by
        // the area picked before: B there, the first area otherwise.
        QCOMPARE(codes(w->QBaseInfo).contains(QStringLiteral("Z1")), !area.isEmpty());
    }
};

GOODS_QT_TEST(CustomerTest)
#include "CustomerTest.moc"
