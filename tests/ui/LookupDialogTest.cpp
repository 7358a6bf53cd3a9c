/*
 * Drives LookupDialog::execute through its static testDriver hook. Each test sets a lambda that
 * receives the running dialog, inspects it, types into the search edit and then accepts or rejects
 * it. execute returns whether the dialog was accepted. The fixture dataset is opened and placed on
 * row 1 before execute, so the tests can check two things: the dataset stays put while the dialog
 * is open, and it moves only when the choice is confirmed. cleanup clears the hook so that one
 * test's driver never runs in the next.
 */
#include "LookupDialog.h"
#include "QtTestMain.h"
#include "UiDbFixture.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using ui::GridColumn;
using ui::LookupDialog;

namespace {

// Only the code column gets an explicit width of 80, which looksLikeTheFindDialog checks on grid
// column 0. The name column keeps the default width.
QList<GridColumn> gadgetColumns()
{
    return {GridColumn{QStringLiteral("fCode"), QStringLiteral("编号"), 80}, GridColumn{QStringLiteral("fName"), QStringLiteral("名称")}};
}

} // namespace

class LookupDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { db_ = std::make_unique<UiDb>(); }
    void cleanup()
    {
        // The hook is static and its lambdas capture test locals by reference, so leaving it set
        // would leave a dangling lambda for the next execute.
        LookupDialog::testDriver = nullptr;
        db_.reset();
    }
    void looksLikeTheFindDialog();
    void searchAndConfirm_data();
    void searchAndConfirm();
    void confirmLeavesAnUntouchedNewRow();

private:
    std::unique_ptr<UiDb> db_;
};

void LookupDialogTest::looksLikeTheFindDialog()
{
    // open followed by next puts the dataset on row 1, and the dialog is expected to open with
    // that row selected.
    db_->set.open();
    db_->set.next();
    bool driven = false;
    LookupDialog::testDriver = [&](LookupDialog& dialog) {
        driven = true;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("查找"));
        QTableView* grid = dialog.grid();
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
        QCOMPARE(dialog.cellText(2, 1), QStringLiteral("丙"));
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(grid->showGrid());
        QCOMPARE(grid->columnWidth(0), 80);
        QStringList buttons;
        for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
        // It opens on the dataset's row; the arrow keys in the search edit move through the list.
        QCOMPARE(dialog.selectedRow(), 1);
        QTest::keyClick(dialog.searchEdit(), Qt::Key_Down);
        QCOMPARE(dialog.selectedRow(), 2);
        // Moving the list selection with the keyboard does not move the dataset; only accepting
        // the dialog does.
        QCOMPARE(db_->set.recNo(), 1);
        dialog.reject();
    };
    // The driver rejects, so execute returns false and the dataset is still on row 1 afterwards.
    QVERIFY(!LookupDialog::execute(nullptr, &db_->set, gadgetColumns(), QStringLiteral("查找")));
    QVERIFY(driven);
    QCOMPARE(db_->set.recNo(), 1);
}

void LookupDialogTest::searchAndConfirm_data()
{
    QTest::addColumn<QStringList>("typed"); // texts of the search edit, one after the other
    QTest::addColumn<int>("selected");      // the list's row after typing
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("current");       // the dataset's row afterwards (it starts on row 1)
    QTest::newRow("whole code, OK") << QStringList{QStringLiteral("A3")} << 2 << true << 2;
    QTest::newRow("lower case, OK") << QStringList{QStringLiteral("a4")} << 3 << true << 3;
    QTest::newRow("found, cancelled") << QStringList{QStringLiteral("A3")} << 2 << false << 1;
    QTest::newRow("prefix finds the first") << QStringList{QStringLiteral("A")} << 0 << true << 0;
    QTest::newRow("typing on") << QStringList{QStringLiteral("A"), QStringLiteral("A4")} << 3 << true << 3;
    // "A3x" matches nothing, so the selection stays on row 2, where "A3" put it, and accepting
    // keeps that row.
    QTest::newRow("no match keeps the row") << QStringList{QStringLiteral("A3"), QStringLiteral("A3x")} << 2 << true << 2;
    // The search looks only at the first column, so a name-column text leaves the selection on the
    // starting row 1.
    QTest::newRow("other columns are not searched") << QStringList{QStringLiteral("丁")} << 1 << true << 1;
    QTest::newRow("nothing typed, OK") << QStringList{} << 1 << true << 1;
}

void LookupDialogTest::searchAndConfirm()
{
    QFETCH(QStringList, typed);
    QFETCH(int, selected);
    QFETCH(bool, ok);
    QFETCH(int, current);
    db_->set.open();
    db_->set.next();
    LookupDialog::testDriver = [&](LookupDialog& dialog) {
        for (const QString& text : typed)
            dialog.typeSearch(text);
        QCOMPARE(dialog.selectedRow(), selected);
        // Whatever was typed, the dataset itself is still on row 1 until the dialog closes.
        QCOMPARE(db_->set.recNo(), 1);
        if (ok)
            dialog.accept();
        else
            dialog.reject();
    };
    QCOMPARE(LookupDialog::execute(nullptr, &db_->set, gadgetColumns()), ok);
    QCOMPARE(db_->set.recNo(), current);
}

// The list shows the new row the user never touched; confirming another row drops it first,
// and the dataset lands on the chosen row, not on the one that moved up into its place.
void LookupDialogTest::confirmLeavesAnUntouchedNewRow()
{
    db::DataSet& set = db_->set;
    set.open();
    // insert leaves an untouched new row, so the grid shows 5 rows and A3 sits on list row 3.
    // After accepting, the new row is gone (4 records, Browse state) and the dataset is on A3.
    set.insert();
    LookupDialog::testDriver = [&](LookupDialog& dialog) {
        QCOMPARE(dialog.grid()->model()->rowCount(), 5);
        dialog.typeSearch(QStringLiteral("A3"));
        QCOMPARE(dialog.selectedRow(), 3);
        dialog.accept();
    };
    QVERIFY(LookupDialog::execute(nullptr, &set, gadgetColumns()));
    QCOMPARE(set.state(), db::DataSetState::Browse);
    QCOMPARE(set.recordCount(), 4);
    QCOMPARE(set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A3"));
}

GOODS_QT_TEST(LookupDialogTest)
#include "LookupDialogTest.moc"
