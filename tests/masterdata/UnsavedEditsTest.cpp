/*
 * Checks that the customer and product windows ask 是否保存当前的修改？ before an edit is lost to an
 * area-node change or a search. The scripted message box gives each answer in turn: Yes stores the
 * new name, No leaves the stored one, and Cancel keeps the edit, the list and the search dialog.
 * The _data functions share their rows through addAnswerRows. customersOnAreaA seeds two areas and
 * opens the customer window on A. clickNode selects an area's tree node by its code in place of a
 * mouse click.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "DbTreeList.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/BaseCustomer.h"
#include "masterdata/BaseProduct.h"
#include "masterdata/LookupProCus.h"
#include "masterdata/LookupProduct.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using apptest::settle;
using mdtest::codes;
using mdtest::Fixture;
using ui::Button;

namespace {

// The save question, expected as the only or the first message in every case.
const QString kAskSave = QStringLiteral("是否保存当前的修改？");

// The name shown for the dataset's current record.
QString name(db::DataSet* set)
{
    return set->field(QStringLiteral("fName")).asString();
}

} // namespace

// An edit in progress is never dropped without the window's save question: a click on another
// area node, a search from the search dialog. Yes saves, No drops the edit, Cancel keeps it and
// leaves the list as it was.
class UnsavedEditsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void answers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        // No leading columns, so each row holds just the answer and the name K1 is left with.
        addAnswerRows("", [](QTestData&) {});
    }

    // Reuses the answer rows as this test's data.
    void areaNodeAsksFirst_data() { answers_data(); }
    void areaNodeAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        TfrmBaseCustomer* w = customersOnAreaA();
        // Area A is current, so only its customer K1 is listed.
        QCOMPARE(codes(w->QBaseInfo), QStringList{"K1"});
        w->acModify->trigger();
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("改名"));

        // The answer is queued before the click, so the question asked on the node change takes
        // it.
        f->messages().answer(Button(answer));
        clickNode(w, QStringLiteral("B"));
        settle();
        QCOMPARE(f->messages().texts(), QStringList{kAskSave});
        QCOMPARE(f->scalar(QStringLiteral("SELECT fName FROM tcustomer WHERE fCode = 'K1'")).toString(), stored);
        // Cancel keeps everything: still editing with the typed name, still on node A, with K1
        // alone in the list.
        if (Button(answer) == Button::Cancel) {
            QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
            QCOMPARE(name(w->QBaseInfo), QStringLiteral("改名"));
            QCOMPARE(w->QTypeTree->field(QStringLiteral("fCode")).asString(), QStringLiteral("A"));
            // The tree view's current row must match the tree dataset's record, so the view has
            // not moved to B while the data stayed on A.
            QCOMPARE(w->dxDBTreeList1->treeModel()->rowOf(w->dxDBTreeList1->currentIndex()), w->QTypeTree->recNo());
            QCOMPARE(codes(w->QBaseInfo), QStringList{"K1"});
        } else {
            // Yes and No both let the node change go on: browsing, with area B's customer K2
            // listed.
            QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
            QCOMPARE(codes(w->QBaseInfo), QStringList{"K2"});
        }
    }

    void searchAsksFirst_data()
    {
        QTest::addColumn<bool>("customers");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        // Six rows in all: each of the three answers once for customers and once for products. The
        // leading function puts the bool before the answer.
        for (const bool customers : {true, false})
            addAnswerRows(customers ? "customers: " : "products: ", [customers](QTestData& row) { row << customers; });
    }
    void searchAsksFirst()
    {
        QFETCH(bool, customers);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        TfrmInfoBase* w = nullptr;
        SearchDialog* d = nullptr;
        QString table;
        if (customers) {
            f->addArea(QStringLiteral("A"));
            f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"));
            f->addCustomer(QStringLiteral("K2"), QStringLiteral("乙"), QStringLiteral("A"));
            w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
            d = frmLookupProCus;
            table = QStringLiteral("tcustomer");
        } else {
            // The returned product type id ties both products to type A.
            const int type = f->addProductType(QStringLiteral("A"));
            f->addProduct(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"), type);
            f->addProduct(QStringLiteral("K2"), QStringLiteral("乙"), QStringLiteral("A"), type);
            w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
            d = frmLookupProduct;
            table = QStringLiteral("tProduct");
        }
        QVERIFY(d);
        // Both records are listed, so the cursor is put on K1 before the edit starts.
        QVERIFY(w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("K1")));
        w->acModify->trigger();
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("改名"));
        // fStatus is set too, but only in a window whose dataset has that field.
        if (db::Field* status = w->QBaseInfo->findField(QStringLiteral("fStatus")))
            status->setValue(true);

        d->show();
        d->edtCode->setText(QStringLiteral("K2"));
        // Queued before the OK click, which asks the question before the search runs.
        f->messages().answer(Button(answer));
        QTest::mouseClick(d->btOk, Qt::LeftButton);
        QCOMPARE(f->messages().texts(), QStringList{kAskSave});
        QCOMPARE(f->scalar(QStringLiteral("SELECT fName FROM %1 WHERE fCode = 'K1'").arg(table)).toString(), stored);
        if (Button(answer) == Button::Cancel) {
            QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
            QCOMPARE(name(w->QBaseInfo), QStringLiteral("改名"));
            QCOMPARE(codes(w->QBaseInfo), QStringList({"K1", "K2"}));
            // Cancel leaves the search dialog open with both records still listed.
            QVERIFY(d->isVisible()); // the search can be made once the edit is settled
        } else {
            QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
            QCOMPARE(codes(w->QBaseInfo), QStringList{"K2"});
            // After Yes or No the search has run: the dialog is closed and the list holds only K2.
            QVERIFY(!d->isVisible());
        }
    }

    // A save refused on the way (a code already taken) keeps the edit and the list.
    void refusedSaveKeepsTheEdit()
    {
        TfrmBaseCustomer* w = customersOnAreaA();
        w->acModify->trigger();
        // An empty name, so the save that Yes starts is refused by the window's name check.
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QString());
        f->messages().answer(Button::Yes);
        clickNode(w, QStringLiteral("B"));
        settle();
        // The refusal follows the question; the edit, node A and K1's list all stay.
        QCOMPARE(f->messages().texts(), QStringList({kAskSave, QStringLiteral("客户名称不能为空，请重新输入！")}));
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
        QCOMPARE(w->QTypeTree->field(QStringLiteral("fCode")).asString(), QStringLiteral("A"));
        QCOMPARE(codes(w->QBaseInfo), QStringList{"K1"});
    }

private:
    // A row for each answer to the save question, with the name K1 is left with: "甲" was changed
    // to "改名". The columns before the answer's come from the given function.
    static void addAnswerRows(const char* prefix, const std::function<void(QTestData&)>& leading)
    {
        // For each answer: the row's name, the button, and the fName that K1 ends with.
        const struct {
            const char* what;
            Button answer;
            const char* stored;
        } answers[] = {{"yes saves", Button::Yes, "改名"}, {"no drops the edit", Button::No, "甲"},
                       {"cancel keeps it", Button::Cancel, "甲"}};
        for (const auto& a : answers) {
            // The row's name is the prefix and then the answer's words, for example "customers:
            // yes saves".
            QTestData& row = QTest::addRow("%s%s", prefix, a.what);
            // Leading columns first, so the order matches the columns added in the calling _data
            // function.
            leading(row);
            // The button goes in as an int because the column is int; the tests turn it back with
            // Button(answer).
            row << int(a.answer) << QString::fromUtf8(a.stored);
        }
    }

    // The customers' window on area A, whose one customer K1 is named "甲"; area B holds K2 "乙".
    TfrmBaseCustomer* customersOnAreaA()
    {
        f->addArea(QStringLiteral("A"));
        f->addArea(QStringLiteral("B"));
        f->addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"));
        f->addCustomer(QStringLiteral("K2"), QStringLiteral("乙"), QStringLiteral("B"));
        TfrmBaseCustomer* w = Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        // B and then A, so the window ends on A by a node change.
        clickNode(w, QStringLiteral("B"));
        clickNode(w, QStringLiteral("A"));
        return w;
    }

    // A click on the area node with this code in the window's tree.
    static void clickNode(TfrmBaseCustomer* w, const QString& code)
    {
        db::DataSet* tree = w->QTypeTree;
        // The last row whose fCode matches wins; with none, row stays -1 and the check below fails
        // the test.
        int row = -1;
        for (int r = 0; r < tree->recordCount(); ++r)
            if (tree->valueAt(r, tree->field(QStringLiteral("fCode")).index()).toString() == code)
                row = r;
        QVERIFY(row >= 0);
        // The tree model gives the node index for that dataset row.
        const QModelIndex node = w->dxDBTreeList1->treeModel()->indexOfRow(row);
        QVERIFY(node.isValid());
        // Setting the current index stands in for the user's click on the node.
        w->dxDBTreeList1->setCurrentIndex(node);
    }
};

GOODS_QT_TEST(UnsavedEditsTest)
#include "UnsavedEditsTest.moc"
