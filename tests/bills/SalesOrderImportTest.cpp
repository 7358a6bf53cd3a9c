/*
 * Tests importing a sales order into a customer delivery note through the note's import window.
 * runImport installs a modal runner that shows the window and hands it to a per-test script, then
 * checks it was shown once, registered itself in the main window and pointed at the note. Each
 * test gets a fresh session seeded with two customers, eight products and six orders, of which
 * only three are expected to be listed. The tests cover browsing versus new-note enabling, copying
 * lines without saving until the note's own save, and the six-line limit.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "DataSetModel.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"
#include "bills/ImportSellOut.h"

#include <QTest>
#include <functional>

using Session = notetest::NoteSession;

namespace {

// Runs the import window, as the note's 引入 shows it, through a script instead of a nested loop.
void runImport(TfrmCustomerOut* note, const std::function<void(TfrmImportSellOut&)>& script)
{
    // Counts runner calls, so the check below proves one trigger opens exactly one window.
    int showings = 0;
    QWidget* shown = nullptr;
    TfrmBillBase* target = nullptr;
    // The lambda captures locals by reference, so the runner is cleared right after the trigger to
    // keep later showings from reaching a finished stack frame; returning 0 stands for the modal
    // result.
    setModalRunner([&](QWidget& window) {
        ++showings;
        // Read while the window is open, since the slot is expected to be empty again once it
        // closes.
        shown = frmmain->windowSlot("frmImportSellOut").data();
        window.show();
        // Only an import window gets the script; any other window is shown and left alone.
        if (auto* import = qobject_cast<TfrmImportSellOut*>(&window)) {
            target = import->target();
            script(*import);
        }
        return 0;
    });
    note->acImport->trigger();
    setModalRunner({});
    QCOMPARE(showings, 1);
    QVERIFY(shown);
    // The import must be bound to this note and no other.
    QCOMPARE(target, static_cast<TfrmBillBase*>(note));
}

// Returns false when no listed order has that number, which lets callers assert the order is
// offered.
bool choose(TfrmImportSellOut& import, const QString& orderNo)
{
    return import.QMaster->locate(QStringLiteral("fNO"), orderNo);
}

// Finds the column index by field name and reads it from any row, so assertions can cover every
// line and not only the current record.
QVariant lineValue(const db::DataSet& lines, int row, const char* field)
{
    return lines.valueAt(row, lines.field(QString::fromLatin1(field)).index());
}

} // namespace

// Fields hold database ids returned by the session so assertions can compare against what import
// writes.
class SalesOrderImportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Session> s;
    int customer = 0;
    int otherCustomer = 0;
    QList<int> products;
    int bigOrder = 0;
    int smallOrder = 0;
    int emptyOrder = 0;

private slots:
    // QtTest calls init before each test function, so every test starts from an identical freshly
    // seeded database.
    void init()
    {
        s = std::make_unique<Session>();
        customer = s->addCustomer(QStringLiteral("C01"), QStringLiteral("甲公司"));
        otherCustomer = s->addCustomer(QStringLiteral("C02"), QStringLiteral("乙公司"));
        products.clear();
        QList<Session::OrderLine> eight;
        // Product i gets quantity 10*i and price 1.5*i; for example P3 is 30 at 4.5, eight lines
        // in all.
        for (int i = 1; i <= 8; ++i) {
            products << s->addProduct(QStringLiteral("P%1").arg(i), QStringLiteral("产品%1").arg(i));
            eight << Session::OrderLine{products.last(), 10.0 * i, 1.5 * i};
        }
        bigOrder = s->addOrder(QStringLiteral("SO001"), customer, eight);
        // Belongs to the other customer, so importing it must switch the note's customer; P3 at 4
        // × 12.5 gives the 50.00 checked later.
        smallOrder = s->addOrder(QStringLiteral("SO002"), otherCustomer,
                                 {{products[2], 4, 12.5}, {products[0], 7, 3.25}});
        // An order with no lines, used to check import of an empty order.
        emptyOrder = s->addOrder(QStringLiteral("SO003"), customer, {});
        s->addOrder(QStringLiteral("SO004"), customer, {{products[0], 1, 1}}, true, true);         // voided
        s->addOrder(QStringLiteral("SO005"), customer, {{products[0], 1, 1}}, false);              // not signed
        s->addOrder(QStringLiteral("SO006"), customer, {{products[0], 1, 1}}, true, false, true);  // finished
    }
    void cleanup() { s.reset(); }

    // Import is first opened from a note that is only browsed, then again after the note starts a
    // new entry.
    void listsOpenSignedOrdersAndEnablesImportOnlyForANewNote()
    {
        TfrmCustomerOut* note = s->openNote();
        runImport(note, [](TfrmImportSellOut& import) {
            QCOMPARE(import.windowTitle(), QStringLiteral("导入出仓单"));
            QStringList orders;
            for (int r = 0; r < import.QMaster->recordCount(); ++r)
                orders << import.QMaster->valueAt(r, import.QMaster->field(QStringLiteral("fNO")).index()).toString();
            // Voided, unsigned and finished orders are expected to be left out, orders of both
            // customers to appear, newest number first.
            QCOMPARE(orders, (QStringList{QStringLiteral("SO003"), QStringLiteral("SO002"), QStringLiteral("SO001")}));
            QVERIFY(!import.acImport->isEnabled()); // the note is only browsed
            // The lines follow the chosen order, with their amounts.
            QVERIFY(choose(import, QStringLiteral("SO002")));
            QCOMPARE(import.QDetail->recordCount(), 2);
            QCOMPARE(import.QDetail->field(QStringLiteral("sCode")).asString(), QStringLiteral("P3"));
            // 4 × 12.5 = 50, shown with two decimals.
            QCOMPARE(import.QDetail->field(QStringLiteral("rSumPrice")).displayText(), QStringLiteral("50.00"));
            QVERIFY(import.acFirst->isEnabled() && import.acLast->isEnabled());
            import.acLast->trigger();
            // On the last row the move-forward actions go off.
            QVERIFY(!import.acLast->isEnabled() && !import.acNext->isEnabled());
            import.acExit->trigger();
        });
        QVERIFY(!frmmain->windowSlot("frmImportSellOut"));

        // Puts the note into entry so the second import can enable its import action.
        note->acNew->trigger();
        runImport(note, [](TfrmImportSellOut& import) {
            QVERIFY(import.acImport->isEnabled());
            import.acExit->trigger();
        });
    }

    void importCopiesTheOrderIntoTheNewNote_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("two lines") << QStringLiteral("SO002");
        QTest::newRow("no line") << QStringLiteral("SO003");
    }

    void importCopiesTheOrderIntoTheNewNote()
    {
        QFETCH(QString, order);
        // Both data rows share one body; SO002 carries two lines and the other customer, SO003
        // none.
        const bool withLines = order == QStringLiteral("SO002");
        const int orderId = withLines ? smallOrder : emptyOrder;
        const int orderCustomer = withLines ? otherCustomer : customer;

        TfrmCustomerOut* note = s->openNote();
        note->acNew->trigger();
        // Taken before import so the saved rows can be queried by the note's id.
        const int noteId = note->QMaster->field(QStringLiteral("fID")).asInteger();
        runImport(note, [&](TfrmImportSellOut& import) {
            QVERIFY(choose(import, order));
            import.acImport->trigger();
        });
        QVERIFY(!frmmain->windowSlot("frmImportSellOut"));
        // A successful import must show no message.
        QCOMPARE(s->messages().shown().size(), 0);

        // Nothing is saved: the note is still being entered, with the order's customer and lines.
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        // For SO002 this is the other customer, proving the note's customer came from the order.
        QCOMPARE(note->QMaster->field(QStringLiteral("fCustomerID")).asInteger(), orderCustomer);
        QCOMPARE(note->QMaster->field(QStringLiteral("fSOID")).asInteger(), orderId);
        const db::DataSet& lines = *note->QDetail;
        // The copied lines are already posted, while the master stays in insert.
        QCOMPARE(lines.state(), db::DataSetState::Browse);
        QCOMPARE(lines.recordCount(), withLines ? 2 : 0);
        if (withLines) {
            QCOMPARE(lineValue(lines, 0, "fResID").toInt(), products[2]);
            QCOMPARE(lineValue(lines, 0, "fSOQty").toDouble(), 4.0);
            QCOMPARE(lineValue(lines, 0, "fUnitPrice").toDouble(), 12.5);
            // Only the ordered quantity is filled; the delivered quantity stays null.
            QVERIFY(lineValue(lines, 0, "fQty").isNull());
            QCOMPARE(lineValue(lines, 1, "fResID").toInt(), products[0]);
            QCOMPARE(lineValue(lines, 1, "fSOQty").toDouble(), 7.0);
            QCOMPARE(lineValue(lines, 1, "fUnitPrice").toDouble(), 3.25);
        }
        // Import alone writes nothing to the database.
        QCOMPARE(s->scalar(QStringLiteral("select count(*) from tSellOutSub")).toInt(), 0);

        // The note's save writes what the import put in.
        note->acSave->trigger();
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        // Parameters bind positionally as :p0, :p1.
        QCOMPARE(s->scalar(QStringLiteral("select fSOID from tSellOut where fID = :p0"), {noteId}).toInt(), orderId);
        QCOMPARE(s->scalar(QStringLiteral("select count(*) from tSellOutSub where fID = :p0"), {noteId}).toInt(),
                 withLines ? 2 : 0);
        if (withLines)
            QCOMPARE(s->scalar(QStringLiteral("select fSOQty from tSellOutSub where fID = :p0 and fResID = :p1"),
                               {noteId, products[2]})
                         .toDouble(),
                     4.0);
    }

    // SO001 has eight lines, two above the six a note may hold.
    void orderOfMoreThanSixLinesStopsAtTheSixth()
    {
        TfrmCustomerOut* note = s->openNote();
        note->acNew->trigger();
        runImport(note, [&](TfrmImportSellOut& import) {
            QVERIFY(choose(import, QStringLiteral("SO001")));
            QCOMPARE(import.QDetail->recordCount(), 8);
            // The test expects the guarded trigger to report failure after the error message.
            QVERIFY(!ui::guarded(&import, [&] { import.acImport->trigger(); }));
            // The window stays open for another choice.
            QVERIFY(frmmain->windowSlot("frmImportSellOut"));
            QVERIFY(import.isVisible());
            import.acExit->trigger();
        });
        QVERIFY(!frmmain->windowSlot("frmImportSellOut"));

        QCOMPARE(s->messages().texts(), QStringList{QStringLiteral("每张送货单最多开6条！")});
        QCOMPARE(s->messages().last().kind, ui::ShownMessage::Error);
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QCOMPARE(note->QMaster->field(QStringLiteral("fSOID")).asInteger(), bigOrder);
        const db::DataSet& lines = *note->QDetail;
        QCOMPARE(lines.state(), db::DataSetState::Browse);
        // Even though import fails, the first six lines, P1 to P6 with quantities 10 to 60, stay
        // in the note.
        QCOMPARE(lines.recordCount(), 6);
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(lineValue(lines, r, "fResID").toInt(), products[r]);
            QCOMPARE(lineValue(lines, r, "fSOQty").toDouble(), 10.0 * (r + 1));
        }
    }
};

GOODS_QT_TEST(SalesOrderImportTest)
#include "SalesOrderImportTest.moc"
