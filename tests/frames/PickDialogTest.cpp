/*
 * Tests the customer and product pick dialogs on a NoteSession database. The customer search is
 * checked by area tree node, code and name, including inputs holding quotes and LIKE wildcards.
 * The choice comes back through the global SelectedID, and the global dialog pointers are cleared
 * on close, the customer dialog only hidden and the product dialog destroyed. While a dialog runs
 * modally, the callback given to onModal clicks and types as a user would.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "LookupTreeView.h"
#include "app/Globals.h"
#include "frames/CustomerFilter.h"
#include "frames/ProductFilter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using notetest::NoteSession;

namespace {

// Sorted, so results compare whatever order the query returns; a set that was never opened gives
// an empty list.
QStringList codes(db::DataSet* set)
{
    QStringList out;
    if (!set->isActive())
        return out;
    for (int r = 0; r < set->recordCount(); ++r)
        out << set->valueAt(r, set->field(QStringLiteral("fCode")).index()).toString();
    out.sort();
    return out;
}

// Area ids by code, so tests can pick tree nodes by their codes.
struct Areas {
    QHash<QString, int> ids;
};

// Areas 01 (with 0101), 02 and 0_, and customers whose codes and names hold LIKE wildcards.
Areas seedCustomers(NoteSession& s)
{
    Areas a;
    a.ids["01"] = s.addArea(QStringLiteral("01"), QStringLiteral("华东"));
    // 0101 is a child of 01, so the 01 subtree holds both A001 and A_02.
    a.ids["0101"] = s.addArea(QStringLiteral("0101"), QStringLiteral("杭州"), a.ids["01"]);
    a.ids["02"] = s.addArea(QStringLiteral("02"), QStringLiteral("华北"));
    a.ids["0_"] = s.addArea(QStringLiteral("0_"), QStringLiteral("特区"));
    s.addCustomer(QStringLiteral("A001"), QStringLiteral("东方商行"), QStringLiteral("01"));
    s.addCustomer(QStringLiteral("A_02"), QStringLiteral("O'Brien"), QStringLiteral("0101"));
    s.addCustomer(QStringLiteral("B003"), QStringLiteral("100%纯棉"), QStringLiteral("02"));
    // The customers' area codes 0_9 and 0a9 tell a literal underscore from a wildcard: a node code
    // 0_ used as a pattern would match both.
    s.addCustomer(QStringLiteral("X004"), QStringLiteral("特区一号"), QStringLiteral("0_9"));
    s.addCustomer(QStringLiteral("X005"), QStringLiteral("特区二号"), QStringLiteral("0a9"));
    return a;
}

} // namespace

class PickDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { apptest::settle(); }

    void customerSearch_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        // With no node picked, the tree's first row, 01, is used.
        QTest::newRow("no node: the tree's first row") << "" << "" << "" << QStringList{"A001", "A_02"};
        QTest::newRow("node takes its subtree") << "01" << "" << "" << QStringList{"A001", "A_02"};
        QTest::newRow("leaf node") << "02" << "" << "" << QStringList{"B003"};
        // The underscore is taken literally, so only 0_9 falls under 0_.
        QTest::newRow("underscore in the node code") << "0_" << "" << "" << QStringList{"X004"};
        QTest::newRow("quote in the name") << "01" << "" << "'" << QStringList{"A_02"};
        QTest::newRow("percent in the name") << "02" << "" << "%" << QStringList{"B003"};
        // No name under 01 contains a percent sign.
        QTest::newRow("percent elsewhere") << "01" << "" << "%" << QStringList{};
        QTest::newRow("underscore in the code") << "01" << "_" << "" << QStringList{"A_02"};
        // " a0 " is trimmed and matched regardless of case, finding A001 but not A_02.
        QTest::newRow("code trimmed, any case") << "01" << " a0 " << "" << QStringList{"A001"};
    }

    void customerSearch()
    {
        QFETCH(QString, node);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        NoteSession s;
        const Areas areas = seedCustomers(s);
        auto* dialog = new TfrmCustomerFilter;
        QVERIFY(dialog->QArea->isActive());
        // The customer query is opened only by the filter button.
        QVERIFY(!dialog->QCustomer->isActive()); // empty until 检索
        if (!node.isEmpty())
            QVERIFY(dialog->lktvArea->pick(areas.ids.value(node)));
        dialog->edtCode->setText(code);
        dialog->edtName->setText(name);
        dialog->btFilter->click();
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(codes(dialog->QCustomer), found);
        // The query text is the base query followed by a Where clause.
        QVERIFY(dialog->QCustomer->sql().startsWith(dialog->baseQuery() + QStringLiteral(" Where")));
        delete dialog;
    }

    // The choice travels through SelectedID; only 确定 with a row or 取消 closes the dialog.
    void choosing()
    {
        NoteSession s;
        const Areas areas = seedCustomers(s);
        QWidget owner;
        // Held in the global pointer, which closing clears, as checked after the first showing.
        frmCustomerFilter = new TfrmCustomerFilter(&owner);
        QPointer<TfrmCustomerFilter> dialog = frmCustomerFilter;

        s.onModal([&](QWidget&) {
            QCOMPARE(SelectedID, 0);
            // 确定 with nothing listed does not close the dialog.
            dialog->btOk->click(); // nothing listed yet
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->close()); // the close box is refused
            QVERIFY(dialog->isVisible());
            dialog->lktvArea->pick(areas.ids["02"]);
            dialog->btFilter->click();
            // With area 02 filtered, Enter chooses B003, so SelectedID becomes its fID in place of
            // the 99 set before showing.
            QTest::keyClick(dialog->edtName, Qt::Key_Return); // Enter presses 确定
        });
        SelectedID = 99;
        runModal(*dialog);
        QCOMPARE(SelectedID, s.count("select fID from tcustomer where fCode = 'B003'"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(frmCustomerFilter.isNull()); // cleared on close, the dialog itself only hidden
        QVERIFY(!dialog.isNull());

        s.onModal([&](QWidget&) {
            QCOMPARE(SelectedID, 0);
            dialog->btFilter->click();
            // The area picked in the last showing is still used, giving B003 again.
            QCOMPARE(codes(dialog->QCustomer), QStringList{"B003"}); // criteria of the last showing kept
            dialog->btClear->click();
            QVERIFY(!dialog->QCustomer->isActive());
            QVERIFY(dialog->lktvArea->text().isEmpty());
            dialog->btFilter->click();
            // Clear empties the tree's text and closes the list, but filtering again still uses
            // the picked area 02.
            QCOMPARE(codes(dialog->QCustomer), QStringList{"B003"}); // the tree's row stays
            // Escape cancels, which leaves SelectedID at 0.
            QTest::keyClick(dialog->edtName, Qt::Key_Escape);
        });
        runModal(*dialog);
        QCOMPARE(SelectedID, 0);
        QVERIFY(!dialog->isVisible());
    }

    // The product dialog lists every product at once and destroys itself when it closes.
    void products()
    {
        NoteSession s;
        s.addProductType(QStringLiteral("01"), QStringLiteral("服装"));
        const int first = s.addProduct(QStringLiteral("P01"), QStringLiteral("衬衫"), QStringLiteral("01"));
        s.addProduct(QStringLiteral("P02"), QStringLiteral("长裤"), {});
        QWidget owner;
        frmProductFilter = new TfrmProductFilter(&owner);
        QPointer<TfrmProductFilter> dialog = frmProductFilter;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("产品检索"));
        QCOMPARE(codes(dialog->QProducts), (QStringList{"P01", "P02"}));
        s.onModal([&](QWidget&) { dialog->btOk->click(); });
        runModal(*dialog);
        // 确定 without moving chooses the first listed product, P01.
        QCOMPARE(SelectedID, first);
        QVERIFY(frmProductFilter.isNull());
        // The dialog deletes itself only after events have been processed.
        apptest::settle();
        QVERIFY(dialog.isNull());
    }
};

GOODS_QT_TEST(PickDialogTest)
#include "PickDialogTest.moc"
