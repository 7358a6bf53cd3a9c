/*
 * Checks DbGrid, a read-only grid bound to a DataSource, against the fixture's gadget rows. Its
 * model must pass QAbstractItemModelTester through every kind of dataset change, and its cells
 * must format, align and check as the columns say. Its current row and the dataset's current
 * record must follow each other. gadgetColumns gives six columns, two of them on fQty with and
 * without a format of their own. Unlike the controls test, init leaves the dataset closed, so
 * modelKeepsItsContract can watch the grid go from closed to open.
 */
#include "DbGrid.h"
#include "Errors.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "QtTestMain.h"
#include "UiDbFixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

using ui::DbGrid;
using ui::GridColumn;

namespace {

QList<GridColumn> gadgetColumns()
{
    // A column with a title and a width of 60, as later read back from the header and from
    // columnWidth.
    GridColumn code{QStringLiteral("fCode"), QStringLiteral("编号"), 60};
    GridColumn name{QStringLiteral("fName")};
    // Its own format "0.000" overrides the field's display format in this column only.
    GridColumn qty{QStringLiteral("fQty"), QStringLiteral("数量"), 0, QStringLiteral("0.000")};
    // No title here, so the header falls back to the field's name "fQty". The name column falls
    // back to the field's displayLabel instead.
    GridColumn plainQty{QStringLiteral("fQty")};
    GridColumn flag{QStringLiteral("fFlag"), QStringLiteral("停用")};
    // A check box column answers CheckStateRole from the field and gives no display text.
    flag.checkBox = true;
    GridColumn date{QStringLiteral("fDate"), QStringLiteral("日期")};
    return {code, name, qty, plainQty, flag, date};
}

} // namespace

class DbGridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modelKeepsItsContract();
    void cells();
    void followsTheDataSetBothWays();
    void refusedLeaveKeepsTheRow();
    void untouchedNewRowGoesAway();

private:
    QString cell(const DbGrid& grid, int row, int column, int role = Qt::DisplayRole)
    {
        // Top-level model index, so this reads any row, not only the current record.
        return grid.model()->index(row, column).data(role).toString();
    }
    void click(DbGrid& grid, int row)
    {
        // Clicks the centre of the row's first cell, which is how a user selects a row in the
        // grid.
        const QRect r = grid.visualRect(grid.model()->index(row, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
    }

    std::unique_ptr<UiDb> db_;
};

void DbGridTest::init()
{
    db_ = std::make_unique<UiDb>();
}

void DbGridTest::cleanup()
{
    db_.reset();
}

// Every way the dataset changes, checked by Qt's model tester while a grid watches.
void DbGridTest::modelKeepsItsContract()
{
    db::DataSet& set = db_->set;
    DbGrid grid(&db_->source, gadgetColumns());
    // QtTest mode turns any breach of the model contract into a failure of this slot.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.show();
    QCOMPARE(grid.model()->rowCount(), 0);
    set.open();
    QCOMPARE(grid.model()->rowCount(), 4);
    set.next();
    set.edit();
    set.field(QStringLiteral("fName")).setValue(QStringLiteral("改"));
    QCOMPARE(cell(grid, 1, 1), QStringLiteral("改"));
    set.post();
    // append adds a fifth row; insert at the first row adds a sixth, and cancel takes it away
    // again.
    set.append();
    QCOMPARE(grid.model()->rowCount(), 5);
    set.field(QStringLiteral("fCode")).setValue(QStringLiteral("A5"));
    set.post();
    set.first();
    set.insert();
    QCOMPARE(grid.model()->rowCount(), 6);
    set.cancel();
    QCOMPARE(grid.model()->rowCount(), 5);
    set.last();
    set.remove();
    QCOMPARE(grid.model()->rowCount(), 4);
    set.requery();
    // While controls are disabled the grid does not follow the close and open; enableControls must
    // then bring it back to the four rows.
    set.disableControls();
    set.close();
    set.open();
    set.enableControls();
    QCOMPARE(grid.model()->rowCount(), 4);
    set.close();
    QCOMPARE(grid.model()->rowCount(), 0);
}

void DbGridTest::cells()
{
    db::DataSet& set = db_->set;
    set.open();
    set.field(QStringLiteral("fName")).displayLabel = QStringLiteral("名称");
    DbGrid grid(&db_->source, gadgetColumns());
    QCOMPARE(grid.model()->columnCount(), 6);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(grid.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("fQty"));
    QCOMPARE(grid.columnWidth(0), 60);

    // The column's format wins over the field's; rows other than the current one read the same way.
    set.field(QStringLiteral("fQty")).displayFormat = QStringLiteral("0.0");
    QCOMPARE(cell(grid, 0, 2), QStringLiteral("1.500"));
    QCOMPARE(cell(grid, 2, 2), QStringLiteral("3.250"));
    QCOMPARE(cell(grid, 0, 3), QStringLiteral("1.5"));
    QCOMPARE(cell(grid, 2, 3), QStringLiteral("3.3"));
    QCOMPARE(cell(grid, 2, 1), QStringLiteral("丙"));
    QCOMPARE(cell(grid, 0, 5), QStringLiteral("2024-03-01"));
    QCOMPARE(cell(grid, 1, 5), QString());

    // Only the check box column answers CheckStateRole, and it gives no DisplayRole value; other
    // columns answer the reverse.
    QCOMPARE(grid.model()->index(0, 4).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(grid.model()->index(1, 4).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!grid.model()->index(0, 4).data(Qt::DisplayRole).isValid());
    QVERIFY(!grid.model()->index(0, 1).data(Qt::CheckStateRole).isValid());

    // Numeric columns align right and text columns align left.
    const int numberAlign = grid.model()->index(0, 2).data(Qt::TextAlignmentRole).toInt();
    const int textAlign = grid.model()->index(0, 1).data(Qt::TextAlignmentRole).toInt();
    QVERIFY(numberAlign & Qt::AlignRight);
    QVERIFY(textAlign & Qt::AlignLeft);

    // Cells are not editable and the grid neither opens editors nor sorts, because its row order
    // must match the dataset's.
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable));
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!grid.isSortingEnabled());
}

void DbGridTest::followsTheDataSetBothWays()
{
    db::DataSet& set = db_->set;
    set.open();
    DbGrid grid(&db_->source, gadgetColumns());
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.currentIndex().row(), 0);

    // A move of the dataset selects exactly one row in the grid, the new current one.
    set.moveTo(2);
    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().constFirst().row(), 2);
    set.last();
    QCOMPARE(grid.currentIndex().row(), 3);

    // A click and the Down key both move the dataset, so the link works from the grid's side as
    // well.
    click(grid, 1);
    QCOMPARE(set.recNo(), 1);
    QCOMPARE(set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A2"));
    QCOMPARE(grid.selectionModel()->selectedRows().constFirst().row(), 1);
    QTest::keyClick(grid.viewport(), Qt::Key_Down);
    QCOMPARE(set.recNo(), 2);

    // Read-only: a double click opens no editor.
    const QRect r = grid.visualRect(grid.model()->index(2, 1));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(!grid.viewport()->findChild<QLineEdit*>());

    // Closing clears the selection. Reopening puts the current row back at 0 and keeps the column
    // width.
    set.close();
    QVERIFY(grid.selectionModel()->selectedRows().isEmpty());
    set.open();
    QCOMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(grid.columnWidth(0), 60);
}

void DbGridTest::refusedLeaveKeepsTheRow()
{
    ui::ScriptedMessages messages;
    db::DataSet& set = db_->set;
    set.open();
    // Every post fails, so any move that has to post the edit is refused.
    set.beforePost = [](db::DataSet&) { throw db::Exception(QStringLiteral("不能保存")); };
    DbGrid grid(&db_->source, gadgetColumns());
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    set.edit();
    set.field(QStringLiteral("fName")).setValue(QStringLiteral("改"));

    // The click tries to leave a row in Edit. The refusal is shown as a message, and the dataset
    // stays on row 0 in Edit. The grid's current row is restored later, hence QTRY_COMPARE.
    click(grid, 2);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("不能保存")});
    QCOMPARE(set.recNo(), 0);
    QCOMPARE(set.state(), db::DataSetState::Edit);
    QTRY_COMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(grid.selectionModel()->selectedRows().constFirst().row(), 0);
}

// Leaving a new row nobody typed into cancels it; the row clicked is still the one reached.
void DbGridTest::untouchedNewRowGoesAway()
{
    db::DataSet& set = db_->set;
    set.open();
    DbGrid grid(&db_->source, gadgetColumns());
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    set.moveTo(1);
    // The new row is inserted at index 1, which pushes A2 to row 2 and A3 to row 3.
    set.insert();
    QCOMPARE(grid.model()->rowCount(), 5);
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(cell(grid, 3, 0), QStringLiteral("A3"));

    // Row 3 shows A3 when clicked. Cancelling the empty insert moves A3 back to row 2, yet the
    // dataset lands on A3 and the grid's current row matches recNo.
    click(grid, 3);
    QCOMPARE(set.recordCount(), 4);
    QCOMPARE(set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A3"));
    QCOMPARE(grid.currentIndex().row(), set.recNo());
}

GOODS_QT_TEST(DbGridTest)
#include "DbGridTest.moc"
