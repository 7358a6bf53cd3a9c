/*
 * Drives the product master-data window TfrmBaseProduct and its lookup dialog frmLookupProduct
 * against a database that the Fixture rebuilds for every test function. Each test seeds types,
 * units and products first, sometimes rewriting columns through f->other(), and only then opens
 * the window through the main window's slot. It then works the window the way a user would:
 * triggering actions, typing into the code box and picking nodes in the tree pickers. Results are
 * read back from the QBaseInfo data set, from the Fixture's record of message boxes, and from row
 * counts in tProduct.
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
#include "masterdata/BaseProduct.h"
#include "masterdata/DbLookupTree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using apptest::settle;
using mdtest::codes;
using mdtest::Fixture;

class ProductTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // The window opens on the first type in code order with its subtree's products; 新增 starts
    // from the focused type, whatever page shows; the type picker changes only fTypeCode.
    void typeTreeAndNewProduct()
    {
        // T has the child T1 and comes first by code, so the window opening on T must list both
        // T-A and T1-A. U_ and UX are siblings, and UX would match U_ if the underscore were read
        // as a wildcard; the expected U-A alone, without X-A, shows that it is not.
        const int t = f->addProductType(QStringLiteral("T"));
        f->addProductType(QStringLiteral("T1"), t, QStringLiteral("T"));
        const int u = f->addProductType(QStringLiteral("U_"));
        f->addProductType(QStringLiteral("UX"));
        f->addUnit(QStringLiteral("个"));
        f->addProduct(QStringLiteral("T-A"), QStringLiteral("甲"), QStringLiteral("T"), t);
        f->addProduct(QStringLiteral("T1-A"), QStringLiteral("乙"), QStringLiteral("T1"));
        f->addProduct(QStringLiteral("U-A"), QStringLiteral("丙"), QStringLiteral("U_"), u);
        f->addProduct(QStringLiteral("X-A"), QStringLiteral("丁"), QStringLiteral("UX"));
        TfrmBaseProduct* w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        QCOMPARE(w->windowTitle(), QStringLiteral("产品基础资料"));
        QVERIFY(frmLookupProduct && frmLookupProduct->isVisible());
        QCOMPARE(codes(w->QBaseInfo), QStringList({"T-A", "T1-A"}));
        w->QTypeTree->locate(QStringLiteral("fCode"), QStringLiteral("U_"));
        QCOMPARE(codes(w->QBaseInfo), QStringList({"U-A"}));

        // The BOM page is shown on purpose, so that 新增 is seen to return to the first page with
        // the cursor at the start of the code box.
        w->PageControl1->setCurrentWidget(w->tsBom);
        w->acNew->trigger();
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QCOMPARE(w->DBEdit1->cursorPosition(), 0);
        // The new row takes the focused type U_ as both its id and its type code. Its code starts
        // as that type code, so typing appends to it. Status and assembled both start true.
        const db::DataSet& p = *w->QBaseInfo;
        QCOMPARE(p.field(QStringLiteral("fTypeID")).asInteger(), u);
        QCOMPARE(p.field(QStringLiteral("fTypeCode")).asString(), QStringLiteral("U_"));
        QCOMPARE(p.field(QStringLiteral("fCode")).asString(), QStringLiteral("U_"));
        QVERIFY(p.field(QStringLiteral("fStatus")).asBoolean() && p.field(QStringLiteral("fIsPackage")).asBoolean());
        // While the row is being inserted, the tree, the grid and the copy action are disabled;
        // the final check sees them enabled again after the save succeeds.
        QVERIFY(!w->dxDBTreeList1->isEnabled() && !w->DBGrid1->isEnabled() && !w->acCopy->isEnabled());

        // End then 'b' turns the prefilled U_ into U_b, yet the stored code is U_B, so the code is
        // upper-cased on save. Picking T afterwards changes fTypeCode to T while fTypeID keeps u,
        // as the count requires.
        QTest::keyClick(w->DBEdit1, Qt::Key_End);
        mdtest::type(w->DBEdit1, QStringLiteral("b"));
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("戊"));
        w->wwDBLookupCombo2->setValue(QStringLiteral("个"));
        QVERIFY(w->dxDBLookupTreeView1->pick(t));
        w->acSave->trigger();
        // If any box was shown, the failure message lists every recorded text joined by '|'.
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
        QCOMPARE(f->count(QStringLiteral("tProduct"),
                          QStringLiteral("fCode = 'U_B' AND fTypeCode = 'T' AND fTypeID = :u AND fUnitsName = '个'"),
                          {{QStringLiteral("u"), u}}),
                 1);
        QVERIFY(w->dxDBTreeList1->isEnabled() && w->acCopy->isEnabled());
    }

    // 复制 takes the source's values and type id, but its code and type code from the focused node.
    void copyProduct()
    {
        const int t = f->addProductType(QStringLiteral("T"));
        const int v = f->addProductType(QStringLiteral("V"));
        // The source is filed under type id t but type code V, and locating V lists it, so the
        // list follows fTypeCode. The columns set through the other connection give the copy
        // values to carry over.
        const int src = f->addProduct(QStringLiteral("T-A"), QStringLiteral("甲"), QStringLiteral("V"), t);
        f->other().execute(QStringLiteral("UPDATE tProduct SET fSpec = '大', fPrePrice = 2.5, fbarcode = '123', fStatus = FALSE,"
                                          " fNotes = '注' WHERE fID = :id"),
                           {{QStringLiteral("id"), src}});
        TfrmBaseProduct* w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        w->QTypeTree->locate(QStringLiteral("fCode"), QStringLiteral("V"));
        QCOMPARE(codes(w->QBaseInfo), QStringList({"T-A"}));
        // Ctrl+L on the grid starts the copy and leaves the data set in Insert. The expectations
        // split the fields: fName, fSpec, fPrePrice, fStatus and fNotes come from the source;
        // fbarcode stays null; fRetailPrice is 0 rather than null; fTypeID keeps the source's t;
        // fTypeCode and the code prefix come from the focused node V.
        QTest::keyClick(w->DBGrid1, Qt::Key_L, Qt::ControlModifier);
        const db::DataSet& p = *w->QBaseInfo;
        QCOMPARE(p.state(), db::DataSetState::Insert);
        QCOMPARE(p.field(QStringLiteral("fName")).asString(), QStringLiteral("甲"));
        QCOMPARE(p.field(QStringLiteral("fSpec")).asString(), QStringLiteral("大"));
        QCOMPARE(p.field(QStringLiteral("fPrePrice")).asFloat(), 2.5);
        QCOMPARE(p.field(QStringLiteral("fRetailPrice")).asFloat(), 0.0);
        QVERIFY(!p.field(QStringLiteral("fRetailPrice")).isNull());
        QVERIFY(!p.field(QStringLiteral("fStatus")).asBoolean());
        QCOMPARE(p.field(QStringLiteral("fNotes")).asString(), QStringLiteral("注"));
        QVERIFY(p.field(QStringLiteral("fbarcode")).isNull());
        QCOMPARE(p.field(QStringLiteral("fTypeID")).asInteger(), t);
        QCOMPARE(p.field(QStringLiteral("fTypeCode")).asString(), QStringLiteral("V"));
        QCOMPARE(p.field(QStringLiteral("fCode")).asString(), QStringLiteral("V"));
        // v only creates the V node that is located above; its id is never compared.
        Q_UNUSED(v);
    }

    // The required checks, in order, each in a plain box before any transaction.
    void requiredFields_data()
    {
        // One row per required field, with the text of the plain box its refusal shows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("code") << "fCode" << "产品编号不能为空，请重新输入！";
        QTest::newRow("name") << "fName" << "产品名称不能为空，请重新输入！";
        QTest::newRow("type") << "fTypeID" << "产品类别编号不能为空，请重新输入！";
        QTest::newRow("unit") << "fUnitsName" << "计量单位不能为空，请重新输入！";
        QTest::newRow("status") << "fStatus" << "状态不能为空，请重新输入！";
        QTest::newRow("assembled") << "fIsPackage" << "是否组装不能为空，请重新输入！";
    }

    void requiredFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        // acNew fills type, status and assembled from the focused type T, and the test fills name,
        // unit and code. Only the field under test is then cleared, so exactly one rule can fail
        // and its message is the only one recorded.
        f->addProductType(QStringLiteral("T"));
        TfrmBaseProduct* w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        w->acNew->trigger();
        db::DataSet& p = *w->QBaseInfo;
        p.field(QStringLiteral("fName")).setValue(QStringLiteral("甲"));
        p.field(QStringLiteral("fUnitsName")).setValue(QStringLiteral("个"));
        p.field(QStringLiteral("fCode")).setValue(QStringLiteral("T1"));
        p.field(field).clear();
        w->acSave->trigger();
        QCOMPARE(f->messages().texts(), QStringList{message});
        QCOMPARE(f->messages().last().kind, ui::ShownMessage::Plain);
        // The refusal comes before any write: the row stays in Insert for correction, no
        // transaction is open on the connection, and tProduct is still empty.
        QCOMPARE(p.state(), db::DataSetState::Insert);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        QCOMPARE(f->count(QStringLiteral("tProduct")), 0);
    }

    // Without "%" a code or name must match exactly, with it the text is the pattern as typed;
    // typed text never changes the statement.
    void search_data()
    {
        // The four products are chosen so the patterns tell them apart: A'1 has a quote, A_1 an
        // underscore, AB1 a letter in the underscore's place, and B1 sits under another type.
        QTest::addColumn<bool>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("nothing: every product") << false << "" << "" << QStringList({"A'1", "AB1", "A_1", "B1"});
        QTest::newRow("exact code") << false << "A_1" << "" << QStringList({"A_1"});
        QTest::newRow("quote") << false << "A'1" << "" << QStringList({"A'1"});
        // Without %, A alone matches no code exactly, so the list is empty rather than every
        // product starting with A.
        QTest::newRow("no match without %") << false << "A" << "" << QStringList();
        QTest::newRow("pattern as typed") << false << "A%" << "" << QStringList({"A'1", "AB1", "A_1"});
        // Once % is present, _ acts as a one-character wildcard, so A_1% matches A'1, AB1 and A_1
        // alike, each having a single character between A and 1.
        QTest::newRow("underscore in a pattern") << false << "A_1%" << "" << QStringList({"A'1", "AB1", "A_1"});
        QTest::newRow("name only") << false << "" << "乙" << QStringList({"A_1"});
        // A name of % matches every name, so it is the type picked in the dialog that leaves only
        // B1.
        QTest::newRow("type and name pattern") << true << "" << "%" << QStringList({"B1"});
    }

    void search()
    {
        QFETCH(bool, type);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        f->addProductType(QStringLiteral("A"));
        const int b = f->addProductType(QStringLiteral("B"));
        f->addProduct(QStringLiteral("A'1"), QStringLiteral("甲"), QStringLiteral("A"));
        f->addProduct(QStringLiteral("A_1"), QStringLiteral("乙"), QStringLiteral("A"));
        f->addProduct(QStringLiteral("AB1"), QStringLiteral("丙"), QStringLiteral("A"));
        f->addProduct(QStringLiteral("B1"), QStringLiteral("丁"), QStringLiteral("B"));
        TfrmBaseProduct* w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        TfrmLookupProduct* d = frmLookupProduct;
        if (type)
            QVERIFY(d->lktvTypeCode->pick(b));
        d->edtCode->setText(code);
        d->edtName->setText(name);
        // Return in the code box runs the search, closes the dialog and reloads QBaseInfo with the
        // matches; the count of 4 confirms the search wrote nothing.
        QTest::keyClick(d->edtCode, Qt::Key_Return);
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
        QVERIFY(!d->isVisible());
        QCOMPARE(codes(w->QBaseInfo), found);
        QCOMPARE(f->count(QStringLiteral("tProduct")), 4);
    }

    // Trailing blanks are no part of a code: a typed code is kept without them, the key refuses a
    // second product whose code differs only by them, and the search finds a code stored with them
    // by another program, which saves again unchanged.
    void trailingBlanksAreNoPartOfACode()
    {
        f->addProductType(QStringLiteral("P"));
        f->addUnit(QStringLiteral("个"));
        f->addProduct(QStringLiteral("PIC1"), QStringLiteral("甲"), QStringLiteral("P"));
        f->addProduct(QStringLiteral("OLD "), QStringLiteral("乙"), QStringLiteral("P"));
        // Through the other connection, 'PIC1  ' next to the stored PIC1 is refused by the code
        // key, so the database itself compares codes without trailing blanks.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                                 f->other().execute(QStringLiteral("INSERT INTO tProduct (fCode, fName) VALUES ('PIC1  ', '丙')")));
        TfrmBaseProduct* w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        db::DataSet& p = *w->QBaseInfo;

        w->acNew->trigger();
        // acNew prefilled P, so End and 'IC1 ' make 'PIC1 '. Its save is refused by the key with
        // one error box starting 存盘失败!, and the row stays in Insert for another try.
        QTest::keyClick(w->DBEdit1, Qt::Key_End);
        mdtest::type(w->DBEdit1, QStringLiteral("IC1 "));
        p.field(QStringLiteral("fName")).setValue(QStringLiteral("丙"));
        w->wwDBLookupCombo2->setValue(QStringLiteral("个"));
        w->acSave->trigger();
        QCOMPARE(f->messages().shown().size(), 1);
        QVERIFY2(f->messages().last().text.startsWith(QStringLiteral("存盘失败!")), qPrintable(f->messages().last().text));
        QCOMPARE(f->messages().last().icon, ui::Icon::Error);
        QCOMPARE(p.state(), db::DataSetState::Insert);
        QCOMPARE(f->count(QStringLiteral("tProduct"), QStringLiteral("rtrim(fCode) = 'PIC1'")), 1);

        f->messages().clear();
        // Replacing the whole code with 'pic2  ' saves PIC2: the code is trimmed and upper-cased,
        // and the edit box shows the stored form.
        w->DBEdit1->selectAll();
        mdtest::type(w->DBEdit1, QStringLiteral("pic2  "));
        w->acSave->trigger();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
        QCOMPARE(f->count(QStringLiteral("tProduct"), QStringLiteral("fCode = 'PIC2' AND fName = '丙'")), 1);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("PIC2"));

        // 'OLD' without % is an exact search, yet it finds the row stored as 'OLD '. Modifying
        // only the name then saves without touching that code, as the final count on 'OLD ' shows.
        frmLookupProduct->edtCode->setText(QStringLiteral("OLD"));
        QTest::keyClick(frmLookupProduct->edtCode, Qt::Key_Return);
        QCOMPARE(codes(w->QBaseInfo), QStringList({"OLD "}));
        w->acModify->trigger();
        p.field(QStringLiteral("fName")).setValue(QStringLiteral("丁"));
        w->acSave->trigger();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
        QCOMPARE(f->count(QStringLiteral("tProduct"), QStringLiteral("fCode = 'OLD ' AND fName = '丁'")), 1);
    }

    // A factor another program stored with four decimals in its column of two shows rounded, and
    // the product saves again, the factor itself changed or not.
    void decimalsStoredBeyondTheirScale()
    {
        f->addProductType(QStringLiteral("P"));
        const int id = f->addProduct(QStringLiteral("P1"), QStringLiteral("甲"), QStringLiteral("P"));
        f->other().execute(QStringLiteral("UPDATE tProduct SET fxs = 0.0833, fUnitsName = '个' WHERE fID = :id"),
                           {{QStringLiteral("id"), id}});
        TfrmBaseProduct* w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        db::DataSet& p = *w->QBaseInfo;
        // 0.0833 stored by the other connection displays as 0.08, the column's two decimals.
        QCOMPARE(p.field(QStringLiteral("fxs")).displayText(), QStringLiteral("0.08"));
        // The first pass edits only the name, the second the factor itself. Each must save without
        // a message and return to Browse, so neither the stored four decimals nor the rounded
        // display blocks the update.
        const struct {
            const char* field;
            QVariant value;
        } edits[] = {{"fName", QStringLiteral("乙")}, {"fxs", 0.09}};
        for (const auto& e : edits) {
            w->acModify->trigger();
            p.field(QLatin1String(e.field)).setValue(e.value);
            w->acSave->trigger();
            QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
            QCOMPARE(p.state(), db::DataSetState::Browse);
        }
        // After both passes the one row holds the new name and the new factor 0.09.
        QCOMPARE(f->count(QStringLiteral("tProduct"), QStringLiteral("fName = '乙' AND fxs = 0.09")), 1);
    }
};

// The moc output is included here because ProductTest is declared in this .cpp, with no header for
// moc to process.
GOODS_QT_TEST(ProductTest)
#include "ProductTest.moc"
