/*
 * Drives the customer-out note window the way a user does, typing quantities and prices into its
 * lines grid, and checks the money that results: each line's amount, the footer sums, the amounts
 * saved to tSellOutSub and what a reload shows. Each test builds its own NoteSession, seeds
 * basics, opens a note and follows the order the window needs: new note, customer, add line,
 * product, quantity, price, post, then save. The other tests check that values too wide for their
 * columns are refused, and that an amount stored with extra decimals still reads, edits and saves
 * as cents.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "Connection.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "GridFooter.h"
#include "bills/CustomerOut.h"

#include <QTest>

using notetest::NoteSession;
using notetest::seedBasics;
using Seeded = notetest::Basics;

namespace {

// Column indexes of quantity, unit price and amount in the lines grid, used both to type into
// cells and to read them back through the grid's model.
constexpr int kQty = 5, kPrice = 6, kAmount = 7;

// Types a value into a cell of the lines' grid and presses Enter, as the user does.
void type(ui::DataGrid* grid, int column, const QString& text)
{
    // The first key goes to the grid itself, as a user's first keystroke on a cell does; the rest
    // of the text and Enter go to the widget openEditor returns. A failed QVERIFY here returns
    // only from this helper, so the calling test goes on to its next check.
    grid->setCurrentColumn(column);
    QTest::keyClicks(grid, text.left(1));
    QWidget* editor = grid->openEditor();
    QVERIFY(editor);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

QString stored(const QVariant& value)
{
    // Rounding to two places before comparing makes 0.30000000000000004 read as 0.30; a value that
    // gives no decimal, such as a missing row, becomes "null" and matches no expected amount.
    const auto d = db::Decimal::fromVariant(value);
    return d ? d->rounded(2).toString() : QStringLiteral("null");
}

} // namespace

class NoteMoneyTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { apptest::settle(); }

    // 数量 × 单价 typed into the note: the line, the footer and the stored row hold the exact
    // amount rounded half up once to cents, up to the largest values the columns hold.
    void lineAmountsAreExact()
    {
        // Worked numbers: 99999999.99 × 99999999.99 is 9999999998000000.0001, kept as
        // 9999999998000000.00; 0.01 × 99999999.99 is 999999.9999, which rounds half up to
        // 1000000.00. No two cases share both quantity and price, which the per-row query below
        // relies on.
        const struct {
            const char* qty;
            const char* price;
            const char* amount;
        } cases[] = {
            {"3", "0.1", "0.30"},
            {"7", "1.11", "7.77"},
            {"3", "0.33", "0.99"},
            {"99999999.99", "99999999.99", "9999999998000000.00"},
            {"0.01", "99999999.99", "1000000.00"}, // 999999.9999 rounds up
            {"3", "33.33", "99.99"},
        };
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        note->acNew->trigger();
        note->wwDBLookupCombo2->setValue(d.customer);
        ui::DataGrid* grid = note->wwDGDetail;
        // Each case fills the next row and gets a product of its own.
        int row = 0;
        for (const auto& c : cases) {
            note->acAddLine->trigger();
            note->QDetail->field(QStringLiteral("fResID")).setValue(d.products.at(row));
            type(grid, kQty, QString::fromLatin1(c.qty));
            type(grid, kPrice, QString::fromLatin1(c.price));
            QCOMPARE(grid->model()->index(row, kAmount).data().toString(), QString::fromLatin1(c.amount));
            note->QDetail->post();
            ++row;
        }
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        // The footer sums the rounded line amounts: quantities 3+7+3+99999999.99+0.01+3 give
        // 100000016.00, and amounts 9999999998000000 + 1000000 + 0.30 + 7.77 + 0.99 + 99.99 give
        // 9999999999000109.05, more digits than a double holds exactly.
        QCOMPARE(note->dxDGSumFooter->text(kQty), QStringLiteral("100000016.00"));
        QCOMPARE(note->dxDGSumFooter->text(kAmount), QStringLiteral("9999999999000109.05"));

        const int id = note->QMaster->field(QStringLiteral("fID")).asInteger();
        note->acSave->trigger();
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), int(std::size(cases)));
        for (const auto& c : cases) {
            // Each saved line is found by its own quantity and price, passed as doubles.
            const QVariant money = s.scalar("select fMoney from tSellOutSub where fID = :p0 and fQty = :p1 and fUnitPrice = :p2",
                                            {id, QString::fromLatin1(c.qty).toDouble(), QString::fromLatin1(c.price).toDouble()});
            QCOMPARE(stored(money), QString::fromLatin1(c.amount));
        }
        // Read again from the database, the lines show and sum the same.
        note->QMaster->close();
        note->QMaster->open();
        QVERIFY(note->QMaster->locate(QStringLiteral("fID"), id));
        QCOMPARE(note->QDetail->recordCount(), int(std::size(cases)));
        QCOMPARE(note->dxDGSumFooter->text(kAmount), QStringLiteral("9999999999000109.05"));
    }

    // A value beyond its column's precision is refused with the column's caption and never stored
    // rounded; the line keeps what it had.
    void valuesBeyondTheColumnAreRefused()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        note->acNew->trigger();
        note->wwDBLookupCombo2->setValue(d.customer);
        note->acAddLine->trigger();
        note->QDetail->field(QStringLiteral("fResID")).setValue(d.products.at(0));
        ui::DataGrid* grid = note->wwDGDetail;
        // A valid line first, 2 × 1.5 = 3.00, which every refusal below must leave unchanged.
        type(grid, kQty, QStringLiteral("2"));
        type(grid, kPrice, QStringLiteral("1.5"));
        // 99999999.995 fits eight integer digits only if cut to two decimals; rounding it would
        // give 100000000.00, nine digits.
        const struct {
            int column;
            const char* typed;
            const char* message;
        } cases[] = {
            {kQty, "100000000", "数量超出范围：100000000（最多 8 位整数、2 位小数）"},
            {kQty, "99999999.995", "数量超出范围：99999999.995（最多 8 位整数、2 位小数）"},
            {kPrice, "-123456789", "单价超出范围：-123456789（最多 8 位整数、2 位小数）"},
        };
        for (const auto& c : cases) {
            // Cleared for each case so the comparison sees only that case's message.
            s.messages().clear();
            type(grid, c.column, QString::fromLatin1(c.typed));
            QCOMPARE(s.messages().texts(), QStringList{QString::fromUtf8(c.message)});
            QWidget* editor = grid->openEditor();
            QVERIFY(editor); // still open on the refused text
            // Escape drops the refused text from the still open editor, so the cell keeps its
            // earlier value.
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        QCOMPARE(grid->model()->index(0, kQty).data().toString(), QStringLiteral("2.00"));
        QCOMPARE(grid->model()->index(0, kPrice).data().toString(), QStringLiteral("1.50"));
        QCOMPARE(grid->model()->index(0, kAmount).data().toString(), QStringLiteral("3.00"));
        note->QDetail->post();
        const int id = note->QMaster->field(QStringLiteral("fID")).asInteger();
        s.messages().clear();
        note->acSave->trigger();
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(stored(s.scalar("select fMoney from tSellOutSub where fID = :p0", {id})), QStringLiteral("3.00"));
        QCOMPARE(stored(s.scalar("select fQty from tSellOutSub where fID = :p0", {id})), QStringLiteral("2.00"));
    }

    // A line whose amount another program stored as 0.30000000000000004 (SQLite keeps it; a server
    // rounds it) shows 0.30 and is changed and saved again like any other.
    void anAmountStoredBeyondItsScaleSavesAgain()
    {
        NoteSession s;
        const Seeded d = seedBasics(s);
        TfrmCustomerOut* note = s.openNote();
        note->acNew->trigger();
        note->wwDBLookupCombo2->setValue(d.customer);
        note->acAddLine->trigger();
        note->QDetail->field(QStringLiteral("fResID")).setValue(d.products.at(0));
        ui::DataGrid* grid = note->wwDGDetail;
        type(grid, kQty, QStringLiteral("3"));
        type(grid, kPrice, QStringLiteral("0.1"));
        note->QDetail->post();
        const int id = note->QMaster->field(QStringLiteral("fID")).asInteger();
        note->acSave->trigger();
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));

        // scalar runs the update directly, storing an amount with more decimals than the column's
        // two.
        s.scalar("update tSellOutSub set fMoney = 0.30000000000000004 where fID = :p0", {id});
        note->QMaster->close();
        note->QMaster->open();
        QVERIFY(note->QMaster->locate(QStringLiteral("fID"), id));
        QCOMPARE(grid->model()->index(0, kAmount).data().toString(), QStringLiteral("0.30"));
        note->acModify->trigger();
        // 3 × 0.2 in binary doubles is 0.6000000000000001; the checks below show the saved amount
        // is 0.60 exactly, as a double too.
        type(grid, kPrice, QStringLiteral("0.2"));
        note->QDetail->post();
        note->acSave->trigger();
        QVERIFY2(s.messages().shown().isEmpty(), qPrintable(s.messages().texts().join(u'|')));
        QCOMPARE(stored(s.scalar("select fMoney from tSellOutSub where fID = :p0", {id})), QStringLiteral("0.60"));
        QCOMPARE(s.scalar("select fMoney from tSellOutSub where fID = :p0", {id}).toDouble(), 0.6);
    }
};

GOODS_QT_TEST(NoteMoneyTest)
#include "NoteMoneyTest.moc"
