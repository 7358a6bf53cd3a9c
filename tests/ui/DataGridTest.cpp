/*
 * Tests the data grid as a user drives it: every test shows the grid, sends real key and mouse
 * events, and checks the bound data set, the model's cell text and the grid's current cell. The
 * grid reads and writes a `db::DataSet` through a data source held by a `LookupDb` fixture. `init`
 * builds a fresh fixture for each test and `cleanup` drops it, so no edit carries into the next
 * test. `ScriptedMessages` takes the place of the boxes the grid would show, so a refusal can be
 * counted and its text compared.
 */
#include "DataGrid.h"
#include "Errors.h"
#include "GridFooter.h"
#include "KeyTyping.h"
#include "LookupFixture.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "QtTestMain.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QFontMetricsF>
#include <QVBoxLayout>
#include <QtTest>
#include <QApplication>
#include <QSignalSpy>

using ui::DataGrid;
using ui::GridColumn;
using ui::GridFooter;

namespace {

// Code, name, quantity, date of the gadgets.
QList<GridColumn> gadgetColumns()
{
    // Only `fQty` is given the format "0.00", so the quantity cells read as text like "1.50" while
    // the other columns show their values as they are.
    return {GridColumn{QStringLiteral("fCode")}, GridColumn{QStringLiteral("fName")},
            GridColumn{QStringLiteral("fQty"), {}, 0, QStringLiteral("0.00")}, GridColumn{QStringLiteral("fDate")}};
}

// `data()` with no role asks for the display role, so this returns the formatted text the grid
// shows, not the field's raw value.
QString cell(const DataGrid& grid, int row, int column)
{
    return grid.model()->index(row, column).data().toString();
}

// The wait for activation matters because `QTest` key clicks only reach a window that holds the
// focus. A failing `QVERIFY` here returns from this helper only; the calling test carries on with
// the failure already recorded.
void showGrid(DataGrid& grid)
{
    grid.resize(700, 300);
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
}

// A field refuses a value by throwing from `onValidate`; the tests compare the message text that
// the grid reports or that reaches the caller.
void refuseNegativeQuantities(db::DataSet& set)
{
    set.field(QStringLiteral("fQty")).onValidate = [](db::Field& f) {
        if (f.asFloat() < 0)
            throw db::Exception(QStringLiteral("数量不能为负"));
    };
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editingACellWritesTheField();
    void refusedValueKeepsTheOldOne();
    void refusalBoxTakesTheFocus_data();
    void refusalBoxTakesTheFocus();
    void enterMovesToTheNextCell();
    void rowKeys_data();
    void rowKeys();
    void readOnlyGrid();
    void lookupEditorStoresTheKey();
    void keysRightAfterAClickReachTheCell_data();
    void keysRightAfterAClickReachTheCell();
    void codeTypedWrongStaysInItsCell_data();
    void codeTypedWrongStaysInItsCell();
    void footerFollowsEdits();
    void footerShowsTheWholeSum();

private:
    // Rebuilt for every test function, and for every data row of a data-driven test, because
    // QtTest runs `init` and `cleanup` around each one.
    std::unique_ptr<LookupDb> db_;
};

void DataGridTest::init()
{
    db_ = std::make_unique<LookupDb>();
}

void DataGridTest::cleanup()
{
    db_.reset();
}

void DataGridTest::editingACellWritesTheField()
{
    db::DataSet& set = db_->set;
    DataGrid grid(&db_->source, gadgetColumns());
    // The tester checks the model's consistency at every change made during the test and reports
    // any break as a QtTest failure.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setReadOnly(false);
    showGrid(grid);
    // Moving the data set to record 1 moves the grid's current row with it; the grid follows the
    // set's position.
    set.moveTo(1);
    grid.setCurrentColumn(1);
    QCOMPARE(grid.currentIndex(), grid.model()->index(1, 1));

    // The editor offers the value without its format; an untouched editor starts no edit.
    grid.setCurrentColumn(2);
    // F2 opens the editor on the current cell. Committing it unchanged must return true without
    // taking the set out of Browse.
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid.openEditor());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("2.00"));
    QVERIFY(grid.commitEditor());
    QCOMPARE(set.state(), db::DataSetState::Browse);

    grid.setCurrentColumn(1);
    // A printable key typed on the grid opens the editor and becomes its first character: "X" then
    // "Y" gives "XY". Return commits the text, closes the editor and moves to column 2.
    QTest::keyClicks(&grid, QStringLiteral("X"));
    QVERIFY(grid.openEditor());
    QTest::keyClicks(grid.openEditor(), QStringLiteral("Y"));
    QTest::keyClick(grid.openEditor(), Qt::Key_Return);
    QVERIFY(!grid.openEditor());
    // The value is written but not yet posted, so the set stays in Edit until the row is left.
    QCOMPARE(set.state(), db::DataSetState::Edit);
    QCOMPARE(set.field(QStringLiteral("fName")).asString(), QStringLiteral("XY"));
    QCOMPARE(cell(grid, 1, 1), QStringLiteral("XY"));
    QCOMPARE(grid.currentIndex(), grid.model()->index(1, 2));

    // Leaving the row posts it.
    QTest::keyClick(&grid, Qt::Key_Up);
    // Leaving the row posts it. Reading `stored` back shows the new name under code "A2", the
    // record at row 1.
    QCOMPARE(set.recNo(), 0);
    QCOMPARE(set.state(), db::DataSetState::Browse);
    QCOMPARE(db_->stored(QStringLiteral("A2"), QStringLiteral("fName")).toString(), QStringLiteral("XY"));
}

void DataGridTest::refusedValueKeepsTheOldOne()
{
    ui::ScriptedMessages messages;
    db::DataSet& set = db_->set;
    refuseNegativeQuantities(set);
    DataGrid grid(&db_->source, gadgetColumns());
    grid.setReadOnly(false);
    showGrid(grid);
    grid.setCurrentColumn(2);
    // The "-" opens the editor and "5" follows, giving "-5". The field check throws on commit, so
    // one message is shown and the field keeps 1.5.
    QTest::keyClicks(&grid, QStringLiteral("-"));
    QTest::keyClicks(grid.openEditor(), QStringLiteral("5"));
    QTest::keyClick(grid.openEditor(), Qt::Key_Return);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("数量不能为负")});
    QCOMPARE(set.field(QStringLiteral("fQty")).asFloat(), 1.5);
    QCOMPARE(cell(grid, 0, 2), QStringLiteral("1.50"));
    // A refusal stops Enter from moving on.
    QCOMPARE(grid.currentColumn(), 2);

    // Written by the window, the refusal reaches the caller.
    bool refused = false;
    // Without the grid's editor between them, `writeCell` lets the field's exception reach its
    // caller instead of showing it in a box.
    try {
        grid.gridModel()->writeCell(0, 2, QStringLiteral("-1"));
    } catch (const db::Exception& e) {
        refused = e.message() == QStringLiteral("数量不能为负");
    }
    QVERIFY(refused);
    QCOMPARE(set.field(QStringLiteral("fQty")).asFloat(), 1.5);
}

void DataGridTest::refusalBoxTakesTheFocus_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("validated");
    // "letters" and the over-long number fail before any field check runs, since no check is
    // installed when `validated` is false. All three rows must still show exactly one message.
    QTest::newRow("letters") << QStringLiteral("abc") << false;
    QTest::newRow("too large for the column") << QStringLiteral("123456789012345") << false;
    QTest::newRow("refused by the field's check") << QStringLiteral("-5") << true;
}

// A real message box takes the focus from the cell editor while the refusal is being reported:
// one box, the editor stays open on the bad text, and nothing is deleted under the grid's feet.
void DataGridTest::refusalBoxTakesTheFocus()
{
    QFETCH(QString, typed);
    QFETCH(bool, validated);
    ui::ScriptedMessages messages;
    db::DataSet& set = db_->set;
    if (validated)
        refuseNegativeQuantities(set);
    DataGrid grid(&db_->source, gadgetColumns());
    grid.setReadOnly(false);
    showGrid(grid);
    QWidget box;
    // Stands in for a real modal box: it takes the activation and the focus, runs pending events
    // and flushes deferred deletes. An editor closed by that focus loss would be destroyed here,
    // while the grid is still reporting.
    messages.onShown = [&box](const ui::ShownMessage&) {
        box.show();
        box.activateWindow();
        box.setFocus();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box.hide();
    };
    grid.setCurrentColumn(2);
    QTest::keyClicks(&grid, typed.left(1));
    QTest::keyClicks(grid.openEditor(), typed.mid(1));
    QTest::keyClick(grid.openEditor(), Qt::Key_Return);
    // Flushes deletes scheduled during the Return, so a destroyed editor cannot pass the checks
    // that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(set.field(QStringLiteral("fQty")).asFloat(), 1.5);
    QVERIFY(grid.openEditor());
    QCOMPARE(qobject_cast<QLineEdit*>(grid.openEditor())->text(), typed);
    QCOMPARE(grid.currentColumn(), 2);

    // Put right, the value is taken.
    auto* edit = qobject_cast<QLineEdit*>(grid.openEditor());
    // `selectAll` makes "7" replace the bad text; the commit then succeeds without a second
    // message.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(set.field(QStringLiteral("fQty")).asFloat(), 7.0);
    QCOMPARE(messages.shown().size(), 1);
}

// Enter walks the visible cells row by row; the last row grows only when the grid allows it.
void DataGridTest::enterMovesToTheNextCell()
{
    db::DataSet& set = db_->set;
    set.open();
    // Hiding the field hides grid column 1, so Enter must step over it.
    set.field(QStringLiteral("fName")).visible = false;
    DataGrid grid(&db_->source, gadgetColumns());
    showGrid(grid);
    QVERIFY(grid.isColumnHidden(1));
    set.moveTo(2);
    grid.setCurrentColumn(0);
    // Starting at (2,0), each Enter gives (2,2), skipping hidden column 1, then (2,3), then (3,0)
    // on the next row, then (3,2) and (3,3). The last Enter stays at (3,3) because appending is
    // off.
    const QList<QPair<int, int>> walk{{2, 2}, {2, 3}, {3, 0}, {3, 2}, {3, 3}, {3, 3}};
    for (const auto& [row, column] : walk) {
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(set.recNo(), row);
        QCOMPARE(grid.currentIndex(), grid.model()->index(row, column));
    }
    QCOMPARE(set.recordCount(), 4);

    // Appending is on, but the grid is read-only by default, so the Enter at the last cell adds
    // nothing.
    grid.setAppendOnEnter(true);
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(set.recordCount(), 4); // read-only
    grid.setReadOnly(false);
    // Once writable, the Enter at the last cell appends row 4 in Insert state and puts the cursor
    // at its first cell.
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(set.recordCount(), 5);
    QCOMPARE(set.state(), db::DataSetState::Insert);
    QCOMPARE(grid.currentIndex(), grid.model()->index(4, 0));
    // An untouched new row is not followed by another.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(set.recordCount(), 5);
}

void DataGridTest::rowKeys_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("state");
    const int insert = int(db::DataSetState::Insert);
    const int browse = int(db::DataSetState::Browse);
    // The set starts on the last of its four records, so Down asks for a row past the end. Delete
    // removes one row, leaving 3. Every row where rows are not allowed, or the grid is read-only,
    // must leave 4 rows in Browse.
    QTest::newRow("insert") << false << true << int(Qt::Key_Insert) << 5 << insert;
    QTest::newRow("down at the end") << false << true << int(Qt::Key_Down) << 5 << insert;
    QTest::newRow("delete") << false << true << int(Qt::Key_Delete) << 3 << browse;
    QTest::newRow("insert not allowed") << false << false << int(Qt::Key_Insert) << 4 << browse;
    QTest::newRow("down not allowed") << false << false << int(Qt::Key_Down) << 4 << browse;
    QTest::newRow("delete not allowed") << false << false << int(Qt::Key_Delete) << 4 << browse;
    QTest::newRow("insert, read-only") << true << true << int(Qt::Key_Insert) << 4 << browse;
    QTest::newRow("delete, read-only") << true << true << int(Qt::Key_Delete) << 4 << browse;
}

void DataGridTest::rowKeys()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, allowed);
    QFETCH(int, key);
    QFETCH(int, rows);
    QFETCH(int, state);
    db::DataSet& set = db_->set;
    set.open();
    set.last();
    DataGrid grid(&db_->source, gadgetColumns());
    grid.setReadOnly(readOnly);
    grid.setRowsInsertable(allowed);
    grid.setRowsDeletable(allowed);
    showGrid(grid);
    QTest::keyClick(&grid, Qt::Key(key));
    QCOMPARE(set.recordCount(), rows);
    QCOMPARE(int(set.state()), state);
    QCOMPARE(grid.model()->rowCount(), rows);
    // After any key, the grid's current row must match the set's record number.
    QCOMPARE(grid.currentIndex().row(), set.recNo());
}

void DataGridTest::readOnlyGrid()
{
    db_->set.open();
    DataGrid grid(&db_->source, gadgetColumns());
    // With row select on, the current row is selected as a whole, which gives exactly one selected
    // row.
    grid.setRowSelect(true);
    showGrid(grid);
    QVERIFY(grid.isReadOnly());
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable));
    // A read-only grid opens no editor on a typed key.
    QTest::keyClicks(&grid, QStringLiteral("X"));
    QVERIFY(!grid.openEditor());
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);

    // Editable only where a field may be written: not a read-only field, nor with AutoEdit off.
    grid.setReadOnly(false);
    // A field marked read-only makes its column uneditable even in a writable grid.
    db_->set.field(QStringLiteral("fCode")).readOnly = true;
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
    // With AutoEdit off, a cell can be edited only once the set is put into Edit explicitly, as
    // `edit()` does below.
    db_->source.setAutoEdit(false);
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable));
    db_->set.edit();
    QVERIFY(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
}

// The code column shows the look-up field of the line and edits the key behind it.
void DataGridTest::lookupEditorStoresTheKey()
{
    db::DataSet& lines = db_->lines;
    // `sCode` on the lines shows the `fCode` of the gadget whose `fID` equals the line's
    // `fGadgetID`.
    lines.addLookupField(QStringLiteral("sCode"), &db_->set, QStringLiteral("fGadgetID"), QStringLiteral("fID"),
                         QStringLiteral("fCode"));
    lines.open();
    DataGrid grid(&db_->lineSource,
                  {GridColumn{QStringLiteral("sCode")}, GridColumn{QStringLiteral("fQty")},
                   GridColumn{QStringLiteral("fPrice")}});
    // The combo lists the gadgets from the source and shows their `fCode`. Choosing one stores its
    // `fID` into the line's `fGadgetID`.
    ui::LookupSettings code;
    code.source = &db_->source;
    code.lookupField = QStringLiteral("fID");
    code.displayField = QStringLiteral("fCode");
    code.dataField = QStringLiteral("fGadgetID");
    code.autoDropDown = true;
    code.allowClearKey = true;
    grid.setColumnLookup(0, code);
    grid.setReadOnly(false);
    showGrid(grid);
    QSignalSpy doubleClicked(&grid, &DataGrid::lookupDoubleClicked);
    QCOMPARE(cell(grid, 0, 0), QStringLiteral("A2"));
    QVERIFY(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);

    grid.setCurrentColumn(0);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* combo = qobject_cast<ui::LookupCombo*>(grid.openEditor());
    QVERIFY(combo);
    QCOMPARE(combo->text(), QStringLiteral("A2"));
    combo->selectAll();
    // Lowercase "a4" picks gadget "A4". `autoDropDown` opens the list while typing.
    QTest::keyClicks(combo, QStringLiteral("a4"));
    QVERIFY(combo->isDroppedDown());
    // The code typed whole: one Enter takes it and moves on.
    QTest::keyClick(combo->list(), Qt::Key_Return);
    QVERIFY(!grid.openEditor());
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A4")).toInt());
    QCOMPARE(cell(grid, 0, 0), QStringLiteral("A4"));
    QCOMPARE(grid.currentColumn(), 1);

    // A double-click on the editor or on the cell reaches the window with no editor left open.
    grid.setCurrentColumn(0);
    QTest::keyClick(&grid, Qt::Key_F2);
    combo = qobject_cast<ui::LookupCombo*>(grid.openEditor());
    QVERIFY(combo);
    // The signal's first argument is the column, 0 here. The editor's closing is awaited with
    // `QTRY` in case it happens after the event returns.
    QTest::mouseDClick(combo, Qt::LeftButton);
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(doubleClicked.at(0).at(0).toInt(), 0);
    QTRY_VERIFY(!grid.openEditor());
    // A double-click on a cell of another row raises the signal too, and must not open an editor.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 0)).center());
    QCOMPARE(doubleClicked.size(), 2);
    QVERIFY(!grid.openEditor());
}

namespace {

// The lines with their code column edited through a look-up of the gadgets.
void lineGrid(DataGrid& grid, LookupDb& db, const QString& unknownText = {})
{
    db.lines.addLookupField(QStringLiteral("sCode"), &db.set, QStringLiteral("fGadgetID"), QStringLiteral("fID"),
                            QStringLiteral("fCode"));
    db.lines.open();
    grid.setDataSource(&db.lineSource);
    grid.setColumns({GridColumn{QStringLiteral("sCode")}, GridColumn{QStringLiteral("fQty")},
                     GridColumn{QStringLiteral("fPrice")}});
    ui::LookupSettings code;
    code.source = &db.source;
    code.lookupField = QStringLiteral("fID");
    code.displayField = QStringLiteral("fCode");
    code.dataField = QStringLiteral("fGadgetID");
    code.autoDropDown = true;
    code.allowClearKey = true;
    code.unknownText = unknownText;
    grid.setColumnLookup(0, code);
    grid.setReadOnly(false);
}

void clickCell(DataGrid& grid, int row, int column)
{
    // `visualRect` is in viewport coordinates, so the click goes to the viewport, not to the grid
    // widget.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, column)).center());
}

} // namespace

void DataGridTest::keysRightAfterAClickReachTheCell_data()
{
    QTest::addColumn<int>("delay");
    // Delay between keys in milliseconds; 0 sends the keys back to back.
    QTest::newRow("scanner, no pause at all") << 0;
    QTest::newRow("scanner, 10 ms a key") << 10;
    QTest::newRow("quick clerk, 40 ms a key") << 40;
}

// A click on the current cell and the keys typed before its editor would open on its own: every
// key reaches the cell in order, in a look-up cell (which drops its list down while typing) and a
// plain one, and the code typed whole goes in with one Enter.
void DataGridTest::keysRightAfterAClickReachTheCell()
{
    QFETCH(int, delay);
    db::DataSet& lines = db_->lines;
    DataGrid grid;
    lineGrid(grid, *db_);
    showGrid(grid);
    grid.setCurrentColumn(0);

    // The clicked cell is already current, and the keys follow the click at once, before the
    // editor would open on its own.
    clickCell(grid, 0, 0);
    testsupport::typeIntoWindow(&grid, QStringLiteral("a4"), delay);
    testsupport::pressInWindow(&grid, Qt::Key_Return, delay);
    QVERIFY(!grid.openEditor());
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A4")).toInt());
    QCOMPARE(grid.currentIndex(), grid.model()->index(0, 1));

    clickCell(grid, 0, 1);
    testsupport::typeIntoWindow(&grid, QStringLiteral("1234"), delay);
    testsupport::pressInWindow(&grid, Qt::Key_Return, delay);
    // The plain cell must take all four digits in order: 1234, not a number missing its first
    // keys.
    QCOMPARE(lines.field(QStringLiteral("fQty")).asFloat(), 1234.0);
    QCOMPARE(grid.currentIndex(), grid.model()->index(0, 2));

    // A click alone still opens the editor on the cell's value once no double-click can follow.
    clickCell(grid, 0, 2);
    QVERIFY(!grid.openEditor());
    QTRY_VERIFY(grid.openEditor());
    QCOMPARE(qobject_cast<QLineEdit*>(grid.openEditor())->text(), QStringLiteral("1.50"));
}

void DataGridTest::codeTypedWrongStaysInItsCell_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
}

// A code that names no gadget is not dropped: the cell's editor stays open on it with the
// message, the line keeps its gadget, and the code put right goes in.
void DataGridTest::codeTypedWrongStaysInItsCell()
{
    QFETCH(int, key);
    ui::ScriptedMessages messages;
    db::DataSet& lines = db_->lines;
    DataGrid grid;
    // `%1` in `unknownText` is replaced by the typed code, which gives the expected message for
    // "a9".
    lineGrid(grid, *db_, QStringLiteral("编码“%1”不存在"));
    showGrid(grid);
    grid.setCurrentColumn(0);
    testsupport::typeIntoWindow(&grid, QStringLiteral("a9"), 10);
    // Enter and Tab alike must leave the editor open on "a9". The cursor stays in column 0 and the
    // line keeps its gadget "A2".
    testsupport::pressInWindow(&grid, Qt::Key(key));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("编码“a9”不存在")});
    auto* combo = qobject_cast<ui::LookupCombo*>(grid.openEditor());
    QVERIFY(combo);
    QCOMPARE(combo->text(), QStringLiteral("a9"));
    QCOMPARE(grid.currentColumn(), 0);
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A2")).toInt());

    // Backspace drops the "9" and "3" makes "a3", which names gadget "A3". The commit then moves
    // to column 1 with no second message.
    testsupport::pressInWindow(&grid, Qt::Key_Backspace);
    testsupport::typeIntoWindow(&grid, QStringLiteral("3"), 10);
    testsupport::pressInWindow(&grid, Qt::Key(key));
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A3")).toInt());
    QCOMPARE(grid.currentColumn(), 1);
    QCOMPARE(messages.shown().size(), 1);
}

// The sums take in cached rows and the row being edited; a cancelled batch takes them back.
void DataGridTest::footerFollowsEdits()
{
    db::DataSet& lines = db_->lines;
    // In batch mode, posted changes are held in a cache until applied, and `cancelBatch` throws
    // them away. The footer must sum the cached rows as they stand.
    lines.setBatchMode(true);
    DataGrid grid(&db_->lineSource, {GridColumn{QStringLiteral("fCode")}, GridColumn{QStringLiteral("fQty")},
                                     GridColumn{QStringLiteral("fPrice")}});
    GridFooter footer(&grid);
    footer.setCaption(0, QStringLiteral("合计："));
    footer.setSum(1, QStringLiteral("fQty"));
    footer.setSum(2, QStringLiteral("fPrice"), QStringLiteral("0.000"));
    // Before the set is open there is nothing to sum, so the sum text is empty.
    QCOMPARE(footer.text(1), QString());
    lines.open();
    QCOMPARE(footer.text(0), QStringLiteral("合计："));
    QCOMPARE(footer.text(1), QStringLiteral("5.00"));
    QCOMPARE(footer.text(2), QStringLiteral("3.500"));

    lines.edit();
    lines.field(QStringLiteral("fQty")).setValue(10);
    // The sums open at 5.00, and setting the first line to 10 gives 13.00, so that line held 2.
    // The unposted row being edited counts at once.
    QCOMPARE(footer.text(1), QStringLiteral("13.00"));
    lines.append();
    lines.field(QStringLiteral("fQty")).setValue(0.5);
    QCOMPARE(footer.text(1), QStringLiteral("13.50"));
    lines.post();
    lines.first();
    lines.remove();
    // The appended 0.5 brings 13.50. Removing the first line, now 10, leaves 3.50.
    QCOMPARE(footer.text(1), QStringLiteral("3.50"));
    QVERIFY(lines.hasPendingUpdates());
    lines.cancelBatch();
    // Cancelling the batch brings back the opened figures, 5.00.
    QCOMPARE(footer.text(1), QStringLiteral("5.00"));
    lines.close();
    QCOMPARE(footer.text(1), QString());
}

// A twelve-digit sum in a narrow column shows whole: over the empty cell beside it, or smaller
// when the cell beside it holds a caption.
void DataGridTest::footerShowsTheWholeSum()
{
    db::DataSet& lines = db_->lines;
    lines.setBatchMode(true);
    QWidget box;
    auto* layout = new QVBoxLayout(&box);
    auto* gridWidget = new DataGrid(&db_->lineSource, {GridColumn{QStringLiteral("fCode")}, GridColumn{QStringLiteral("fPrice")},
                                                       GridColumn{QStringLiteral("fQty")}});
    auto* footerWidget = new GridFooter(gridWidget);
    layout->addWidget(gridWidget);
    layout->addWidget(footerWidget);
    DataGrid& grid = *gridWidget;
    GridFooter& footer = *footerWidget;
    footer.setSum(2, QStringLiteral("fQty"), QStringLiteral("#,##0.00"));
    lines.open();
    lines.first();
    lines.edit();
    // The first line is set to 99,999,999.99 and 99 more lines are appended with the same
    // quantity.
    lines.field(QStringLiteral("fQty")).setValue(99999999.99);
    lines.post();
    for (int i = 0; i < 99; ++i) {
        lines.append();
        lines.field(QStringLiteral("fQty")).setValue(99999999.99);
        lines.post();
    }
    // Over twelve digits: a hundred times 99,999,999.99 and the other lines' quantities.
    QVERIFY(footer.text(2).startsWith(QStringLiteral("10,000,000,00")));
    QCOMPARE(footer.text(2).size(), QStringLiteral("10,000,000,000.00").size());
    box.resize(500, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Section 1 (price) is set to 60 px and section 2 (quantity) to 45 px, narrower than the sum's
    // text, as the check below confirms.
    grid.horizontalHeader()->resizeSection(1, 60);
    grid.horizontalHeader()->resizeSection(2, 45);
    const QString text = footer.text(2);
    // A place shows the text whole when the text, measured in the place's font, fits its width and
    // the place does not start left of the footer.
    auto shownWhole = [&](const ui::FigurePlace& at) {
        return QFontMetricsF(at.font).horizontalAdvance(text) <= at.rect.width() && at.rect.left() >= 0;
    };
    QVERIFY(QFontMetricsF(footer.font()).horizontalAdvance(text) > 45);
    // With column 1's footer cell empty, the sum may spread over it and keep the footer's own
    // font.
    ui::FigurePlace at = footer.place(2);
    QVERIFY(shownWhole(at));
    QCOMPARE(at.font, footer.font());
    // With a caption in the cell beside it, the sum must stay within its own 45 px and shrink its
    // font to fit.
    footer.setCaption(1, QStringLiteral("合计："));
    at = footer.place(2);
    QVERIFY(shownWhole(at));
    QVERIFY(at.font.pointSizeF() < footer.font().pointSizeF());
    QVERIFY(at.rect.width() <= 45);
    // Rendering the footer runs its painting with these places.
    footer.grab();
    // Discards the cached lines so nothing from this test is written.
    lines.cancelBatch();
}

// The class is declared with `Q_OBJECT` in this .cpp, so the `DataGridTest.moc` included below
// supplies its meta-object code.
GOODS_QT_TEST(DataGridTest)
#include "DataGridTest.moc"
