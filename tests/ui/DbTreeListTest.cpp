/*
 * Builds a nine-row node table with a parent column in a test database, then checks DbTreeList,
 * which nests the dataset's rows by a key field and a parent field. TreeDb gives some rows a zero
 * parent, one a null parent and one a parent that matches no row, and makes Y and Z each other's
 * parent. The tests expect all of these at the top level, apart from Z, which hangs under Y. The
 * tests cover the tree's shape under dataset changes, focus following in both directions,
 * expansion kept across requery, childCount of the current node, and Enter going to the tree under
 * EnterMovesOn.
 */
#include "DbTreeList.h"
#include "EnterMovesOn.h"
#include "Messages.h"
#include "QtTestMain.h"

#include "Catalog.h"
#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"
#include "TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using ui::DbTreeList;
using ui::GridColumn;

namespace {

// A code tree ordered by code:
//   A ─ A-01
//     └ A-02 ─ A-02-1
//   B            (parent 0)
//   C            (parent null)
//   X            (parent matches no row)
//   Y ─ Z        (Y and Z name each other as parent)
struct TreeDb {
    TreeDb()
    {
        using db::ColType;
        // Text columns get a size; other types keep 0.
        auto col = [](const char* name, ColType type, int size = 0) {
            db::ColumnDef c;
            c.name = QString::fromLatin1(name);
            c.type = type;
            c.size = size;
            return c;
        };
        db::TableDef node{QStringLiteral("tNode"),
                          {col("fID", ColType::Identity), col("fParentID", ColType::Integer),
                           col("fCode", ColType::Text, 20), col("fName", ColType::Text, 20)},
                          {},
                          {},
                          {}};
        // The engine may give several statements for one table, and each is executed in turn.
        for (const QString& ddl : con->engine().tableDdl(node))
            con->execute(ddl);
        auto& catalog = db::Catalog::instance();
        catalog.setKey(QStringLiteral("tNode"), {{QStringLiteral("fID")}, QStringLiteral("fID"), {}});
        catalog.addNames({QStringLiteral("fID"), QStringLiteral("fParentID"), QStringLiteral("fCode"), QStringLiteral("fName")});
        // Codes are inserted before their children, because a child's parent id is read back by
        // code from the identity column.
        add(QStringLiteral("A"), QVariant(0));
        add(QStringLiteral("A-01"), id(QStringLiteral("A")));
        add(QStringLiteral("A-02"), id(QStringLiteral("A")));
        add(QStringLiteral("A-02-1"), id(QStringLiteral("A-02")));
        add(QStringLiteral("B"), QVariant(0));
        add(QStringLiteral("C"), QVariant());
        add(QStringLiteral("X"), QVariant(99999));
        // Y gets a placeholder parent of 0 because Z has no id yet; the UPDATE below closes the
        // cycle once Z exists.
        add(QStringLiteral("Y"), QVariant(0));
        add(QStringLiteral("Z"), id(QStringLiteral("Y")));
        con->execute(QStringLiteral("UPDATE tNode SET fParentID = :p WHERE fCode = 'Y'"), {{QStringLiteral("p"), id(QStringLiteral("Z"))}});
        // Ordering by code sets the order of siblings in the tree.
        set.setSql(QStringLiteral("SELECT * FROM tNode ORDER BY fCode"));
        source.setDataSet(&set);
    }

    void add(const QString& code, const QVariant& parent)
    {
        // The name is the character 名 followed by the code, which is what the name column is later
        // checked against.
        con->execute(QStringLiteral("INSERT INTO tNode (fParentID, fCode, fName) VALUES (:p, :c, :n)"),
                     {{QStringLiteral("p"), parent}, {QStringLiteral("c"), code}, {QStringLiteral("n"), QStringLiteral("名") + code}});
    }

    QVariant id(const QString& code)
    {
        return con->scalar(QStringLiteral("SELECT fID FROM tNode WHERE fCode = :c"), {{QStringLiteral("c"), code}});
    }

    // Member order matters: the connection is made from tdb and the dataset from the connection,
    // and they are destroyed in reverse, so the dataset goes before its connection.
    testsupport::TestDatabase tdb{false};
    std::unique_ptr<db::Connection> con = tdb.connect();
    db::DataSet set{con.get()};
    db::DataSource source;
};

QList<GridColumn> nodeColumns()
{
    // The code column has a title and a width of 120. The name column has no title, so its header
    // falls back to "fName".
    return {GridColumn{QStringLiteral("fCode"), QStringLiteral("编号"), 120}, GridColumn{QStringLiteral("fName")}};
}

// The codes under a node (the top level for an invalid index), in the tree's order.
QStringList codes(const QAbstractItemModel* model, const QModelIndex& parent = {})
{
    QStringList list;
    // Reads the display text of column 0 for each child of parent.
    for (int r = 0; r < model->rowCount(parent); ++r)
        list << model->index(r, 0, parent).data().toString();
    return list;
}

QModelIndex nodeOf(const QAbstractItemModel* model, const QString& code, const QModelIndex& parent = {})
{
    // Depth first: a node is checked before its subtree, and the first match at any depth wins; an
    // invalid index means no node has that code.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data().toString() == code)
            return i;
        if (const QModelIndex found = nodeOf(model, code, i); found.isValid())
            return found;
    }
    return {};
}

} // namespace

class DbTreeListTest : public QObject {
    Q_OBJECT
private slots:
    // Each slot gets a fresh database, so rows that a test adds or removes never reach the next
    // one.
    void init() { db_ = std::make_unique<TreeDb>(); }
    void cleanup() { db_.reset(); }
    void shapeAndChanges();
    void followsTheDataSetBothWays();
    void keepsExpansionAcrossRebuilds();
    void children_data();
    void children();
    void enterReachesTheTree();

private:
    QString currentCode() const { return db_->set.field(QStringLiteral("fCode")).asString(); }
    void click(DbTreeList& tree, const QString& code)
    {
        const QModelIndex node = nodeOf(tree.model(), code);
        QVERIFY(node.isValid());
        // scrollTo first, because visualRect is only usable for a node inside the viewport.
        tree.scrollTo(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
    }

    std::unique_ptr<TreeDb> db_;
};

// The nodes hang as keys and parents say, and every change of the dataset keeps the model sound.
void DbTreeListTest::shapeAndChanges()
{
    db::DataSet& set = db_->set;
    DbTreeList tree(&db_->source, QStringLiteral("fID"), QStringLiteral("fParentID"), nodeColumns());
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree.show();
    QCOMPARE(tree.model()->rowCount(), 0);
    set.open();
    const QAbstractItemModel* m = tree.model();
    // Zero, null and unmatched parents all land at the top. Of the Y and Z cycle, Y is at the top
    // with Z below it.
    QCOMPARE(codes(m), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("Y")}));
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("A"))), (QStringList{QStringLiteral("A-01"), QStringLiteral("A-02")}));
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("A-02"))), QStringList{QStringLiteral("A-02-1")});
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("Y"))), QStringList{QStringLiteral("Z")});
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("fName"));
    QCOMPARE(nodeOf(m, QStringLiteral("A-02-1")).siblingAtColumn(1).data().toString(), QStringLiteral("名A-02-1"));
    QCOMPARE(tree.columnWidth(0), 120);

    // A changed name shows at once; a changed parent moves the node.
    QVERIFY(set.locate(QStringLiteral("fCode"), QStringLiteral("B")));
    set.edit();
    set.field(QStringLiteral("fName")).setValue(QStringLiteral("改"));
    QCOMPARE(nodeOf(m, QStringLiteral("B")).siblingAtColumn(1).data().toString(), QStringLiteral("改"));
    set.field(QStringLiteral("fParentID")).setValue(db_->id(QStringLiteral("A-01")));
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("A-01"))), QStringList{QStringLiteral("B")});
    set.post();
    // After the post the focus stays on B, now under its new parent.
    QCOMPARE(tree.focusedKey(), db_->id(QStringLiteral("B")));

    // A new row shows under its parent while it is entered and goes away when cancelled.
    set.append();
    set.field(QStringLiteral("fParentID")).setValue(db_->id(QStringLiteral("C")));
    set.field(QStringLiteral("fCode")).setValue(QStringLiteral("C-1"));
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("C"))), QStringList{QStringLiteral("C-1")});
    set.cancel();
    QVERIFY(!tree.model()->hasChildren(nodeOf(m, QStringLiteral("C"))));
    set.append();
    set.field(QStringLiteral("fParentID")).setValue(db_->id(QStringLiteral("C")));
    set.field(QStringLiteral("fCode")).setValue(QStringLiteral("C-2"));
    set.post();
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("C"))), QStringList{QStringLiteral("C-2")});
    QVERIFY(set.locate(QStringLiteral("fCode"), QStringLiteral("A-02-1")));
    set.remove();
    QVERIFY(!nodeOf(m, QStringLiteral("A-02-1")).isValid());
    // The requery reads the posted C-2 back from the database and keeps it under C.
    set.requery();
    QCOMPARE(codes(m, nodeOf(m, QStringLiteral("C"))), QStringList{QStringLiteral("C-2")});
    set.close();
    QCOMPARE(m->rowCount(), 0);
    // Once the dataset closes the tree is empty and has no focused node.
    QVERIFY(!tree.focusedNode().isValid());
}

void DbTreeListTest::followsTheDataSetBothWays()
{
    db::DataSet& set = db_->set;
    set.open();
    DbTreeList tree(&db_->source, QStringLiteral("fID"), QStringLiteral("fParentID"), nodeColumns());
    tree.resize(300, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // Opening focuses the dataset's first row, A.
    QCOMPARE(tree.focusedNode().data().toString(), QStringLiteral("A"));

    // A move of the dataset focuses its node, opening the way down to it.
    QVERIFY(set.locate(QStringLiteral("fCode"), QStringLiteral("A-02-1")));
    QCOMPARE(tree.focusedNode().data().toString(), QStringLiteral("A-02-1"));
    QVERIFY(tree.isExpanded(nodeOf(tree.model(), QStringLiteral("A-02"))));
    QVERIFY(tree.selectionModel()->isSelected(tree.focusedNode()));

    // Clicking a node moves the dataset there.
    click(tree, QStringLiteral("B"));
    QCOMPARE(currentCode(), QStringLiteral("B"));
    click(tree, QStringLiteral("A-01"));
    QCOMPARE(currentCode(), QStringLiteral("A-01"));

    // An untouched new row goes away when another node is clicked; the dataset lands on that node
    // although the rows moved up under it.
    const int rows = set.recordCount();
    set.first();
    set.insert();
    click(tree, QStringLiteral("X"));
    QCOMPARE(set.state(), db::DataSetState::Browse);
    QCOMPARE(set.recordCount(), rows);
    QCOMPARE(currentCode(), QStringLiteral("X"));

    // With navigation off the tree leaves the dataset alone, but still follows it.
    tree.setNavigation(false);
    click(tree, QStringLiteral("C"));
    QCOMPARE(currentCode(), QStringLiteral("X"));
    set.last();
    QCOMPARE(tree.focusedNode().data().toString(), QStringLiteral("Z"));
    tree.setNavigation(true);
    click(tree, QStringLiteral("C"));
    QCOMPARE(currentCode(), QStringLiteral("C"));
}

// Reopening with other rows rebuilds the tree; nodes that survive keep their expansion and focus.
void DbTreeListTest::keepsExpansionAcrossRebuilds()
{
    db::DataSet& set = db_->set;
    set.open();
    DbTreeList tree(&db_->source, QStringLiteral("fID"), QStringLiteral("fParentID"), nodeColumns());
    tree.show();
    // Only A is expanded before the rebuild.
    tree.collapseAll();
    tree.expand(nodeOf(tree.model(), QStringLiteral("A")));
    QVERIFY(set.locate(QStringLiteral("fCode"), QStringLiteral("B")));

    // B-1 is added through the connection, so the tree sees it only after the requery.
    db_->add(QStringLiteral("B-1"), db_->id(QStringLiteral("B")));
    const QVariant b = db_->id(QStringLiteral("B"));
    set.requery();
    // The focus is put back by the saved id. After the rebuild A stays expanded and A-02 and B
    // stay collapsed, and B now has B-1 below it.
    QVERIFY(set.locate(QStringLiteral("fID"), b));
    QVERIFY(tree.isExpanded(nodeOf(tree.model(), QStringLiteral("A"))));
    QVERIFY(!tree.isExpanded(nodeOf(tree.model(), QStringLiteral("A-02"))));
    QVERIFY(!tree.isExpanded(nodeOf(tree.model(), QStringLiteral("B"))));
    QCOMPARE(tree.focusedNode().data().toString(), QStringLiteral("B"));
    QCOMPARE(codes(tree.model(), tree.focusedNode()), QStringList{QStringLiteral("B-1")});
}

void DbTreeListTest::children_data()
{
    // Each row gives the code to locate and the expected number of children of that current node.
    QTest::addColumn<QString>("code"); // empty: the dataset is closed
    QTest::addColumn<int>("count");
    QTest::newRow("two children") << QStringLiteral("A") << 2;
    QTest::newRow("one grandchild") << QStringLiteral("A-02") << 1;
    QTest::newRow("leaf below") << QStringLiteral("A-02-1") << 0;
    QTest::newRow("leaf at the top") << QStringLiteral("B") << 0;
    // Y has Z as its one child, even though Z names Y as its parent too.
    QTest::newRow("below a cycle") << QStringLiteral("Y") << 1;
    QTest::newRow("no node") << QString() << 0;
}

void DbTreeListTest::children()
{
    QFETCH(QString, code);
    QFETCH(int, count);
    DbTreeList tree(&db_->source, QStringLiteral("fID"), QStringLiteral("fParentID"), nodeColumns());
    // For the empty code the dataset is never opened, so there is no current node and the count is
    // 0.
    if (!code.isEmpty()) {
        db_->set.open();
        QVERIFY(db_->set.locate(QStringLiteral("fCode"), code));
    }
    QCOMPARE(tree.childCount(), count);
    QCOMPARE(tree.hasChildren(), count > 0);
}

// The tree is no edit control: Enter reaches it instead of moving the focus on.
void DbTreeListTest::enterReachesTheTree()
{
    db_->set.open();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tree = new DbTreeList(&db_->source, QStringLiteral("fID"), QStringLiteral("fParentID"), nodeColumns());
    auto* edit = new QLineEdit;
    layout->addWidget(tree);
    layout->addWidget(edit);
    // EnterMovesOn is installed on the whole window, and the plain edit gives it a place to move
    // the focus to.
    ui::EnterMovesOn::install(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    tree->setFocus();
    QSignalSpy activated(tree, &QAbstractItemView::activated);
    // Return must fire activated once on the tree, and the focus must stay on the tree.
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(QApplication::focusWidget(), tree);
}

GOODS_QT_TEST(DbTreeListTest)
#include "DbTreeListTest.moc"
