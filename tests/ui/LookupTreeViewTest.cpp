/*
 * Exercises LookupTreeView, a drop-down whose list is a tree built from the nodes dataset: fID is
 * the key, fParentID links to the parent and fName is the label. Each test gets a fresh LookupDb
 * with nodes open, and setUp wires the box to nodeSource and shows it. Taking a node by mouse,
 * keyboard or pick() sets the box's text and key and moves the nodes dataset to that row. closedUp
 * reports whether anything was taken.
 */
#include "EnterMovesOn.h"
#include "LookupFixture.h"
#include "LookupTreeView.h"
#include "QtTestMain.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>

using ui::LookupTreeView;

namespace {

void clickNode(LookupTreeView& box, const QModelIndex& index)
{
    QTreeView* tree = box.tree();
    // Clicks the centre of the item's visual rectangle on the viewport, which is the widget that
    // receives mouse events for item views.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

} // namespace

class LookupTreeViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pickingANodeMovesTheDataSet();
    void parentsMayBeRefused();
    void isNoEditControl();

private:
    void setUp(LookupTreeView& box)
    {
        box.setListSource(&db_->nodeSource);
        box.setKeyField(QStringLiteral("fID"));
        box.setParentField(QStringLiteral("fParentID"));
        box.setListField(QStringLiteral("fName"));
        // The drop-down is wider (250) than the box (200); the first test checks that the popup
        // window takes the 250.
        box.setDropDownWidth(250);
        box.resize(200, box.sizeHint().height());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }

    std::unique_ptr<LookupDb> db_;
};

void LookupTreeViewTest::init()
{
    db_ = std::make_unique<LookupDb>();
    db_->nodes.open();
}

void LookupTreeViewTest::cleanup()
{
    db_.reset();
}

void LookupTreeViewTest::pickingANodeMovesTheDataSet()
{
    db::DataSet& nodes = db_->nodes;
    LookupTreeView box;
    setUp(box);
    QSignalSpy closed(&box, &LookupTreeView::closedUp);
    QTest::mouseClick(&box, Qt::LeftButton);
    QVERIFY(box.isDroppedDown());
    QCOMPARE(box.tree()->window()->width(), 250);

    // Two roots; the first holds its two children.
    const QAbstractItemModel* model = box.tree()->model();
    QCOMPARE(model->rowCount(), 2);
    const QModelIndex east = model->index(0, 0);
    QCOMPARE(east.data().toString(), QStringLiteral("01_华东"));
    QCOMPARE(model->rowCount(east), 2);
    QCOMPARE(model->index(1, 0, east).data().toString(), QStringLiteral("0102_江苏"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("02_华北"));

    clickNode(box, model->index(1, 0, east));
    QVERIFY(!box.isDroppedDown());
    QCOMPARE(box.text(), QStringLiteral("0102_江苏"));
    QCOMPARE(nodes.field(QStringLiteral("fName")).asString(), QStringLiteral("0102_江苏"));
    QCOMPARE(box.keyValue().toInt(), nodes.field(QStringLiteral("fID")).asInteger());
    QCOMPARE(closed.size(), 1);
    // closedUp carries true when a node was taken by the click.
    QCOMPARE(closed.at(0).at(0).toBool(), true);

    // Keyboard: the tree opens on the picked node; Escape takes nothing, Enter takes the current one.
    box.dropDown();
    QCOMPARE(box.tree()->currentIndex().data().toString(), QStringLiteral("0102_江苏"));
    QTest::keyClick(box.tree(), Qt::Key_Escape);
    // Escape closes the tree with false and leaves the earlier pick, 0102_江苏, in place.
    QCOMPARE(closed.at(1).at(0).toBool(), false);
    box.dropDown();
    // Down moves from 0102_江苏 to 02_华北, the next row shown in the tree.
    QTest::keyClick(box.tree(), Qt::Key_Down);
    QTest::keyClick(box.tree(), Qt::Key_Return);
    QCOMPARE(box.text(), QStringLiteral("02_华北"));
    QCOMPARE(nodes.field(QStringLiteral("fName")).asString(), QStringLiteral("02_华北"));

    // Clearing empties the box only.
    box.clear();
    QCOMPARE(box.text(), QString());
    QVERIFY(box.keyValue().isNull());
    QCOMPARE(nodes.field(QStringLiteral("fName")).asString(), QStringLiteral("02_华北"));
}

void LookupTreeViewTest::parentsMayBeRefused()
{
    LookupTreeView box;
    setUp(box);
    // With parents refused, pick() of a node that has children fails, and clicking that node
    // leaves the drop-down open and the box empty.
    box.setParentsSelectable(false);
    const QVariant east = db_->nodes.lookup(QStringLiteral("fName"), {QStringLiteral("01_华东")}, QStringLiteral("fID"));
    QVERIFY(!box.pick(east));
    box.dropDown();
    clickNode(box, box.tree()->model()->index(0, 0));
    QVERIFY(box.isDroppedDown());
    QCOMPARE(box.text(), QString());
    // The tree is closed without taking anything before parents are allowed again.
    box.closeUp(false);
    box.setParentsSelectable(true);
    QVERIFY(box.pick(east));
    QCOMPARE(box.text(), QStringLiteral("01_华东"));
    QCOMPARE(db_->nodes.field(QStringLiteral("fID")).value(), east);
}

// Enter is not taken by the box: it is no edit control, and the key stays unaccepted.
void LookupTreeViewTest::isNoEditControl()
{
    LookupTreeView box;
    setUp(box);
    QVERIFY(!ui::isEditControl(&box));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    // The test expects Return to stay unaccepted and the drop-down to stay closed.
    QVERIFY(!enter.isAccepted());
    QVERIFY(!box.isDroppedDown());
}

GOODS_QT_TEST(LookupTreeViewTest)
#include "LookupTreeViewTest.moc"
