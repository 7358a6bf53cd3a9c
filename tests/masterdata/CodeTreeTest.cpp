/*
 * Tests the two code-tree maintenance windows, areas and product types, each against a fresh
 * Fixture that init builds and cleanup drops. The Tree helper seeds three rows and then opens the
 * matching CodeTreeForm. Each test drives the form's actions, types into the code and name edits,
 * saves, and then checks several things: the shown messages, the dataset state, the stored rows
 * and that no transaction is left open. codeRules is table-driven over both trees and covers the
 * prefix rule, the duplicate rule and the pre-fill each add action leaves in the code edit. The
 * other tests cover required fields, reaching cancel and close with a refused code, deleting a
 * parent node, and the tree locking while a node is edited.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "DbControls.h"
#include "ActionList.h"
#include "DbTreeList.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "masterdata/Area.h"
#include "masterdata/ProductType.h"

#include <QApplication>
#include <QTest>

using mdtest::Fixture;
using ui::Button;
using ui::ShownMessage;

namespace {

// Refusal for a child code that does not begin with its parent's prefix; it comes as an error box,
// while the two duplicate texts come as plain ones.
const QString kInherit = QStringLiteral("子类的代码必须继承父类的代码");
const QString kAreaDuplicate = QStringLiteral("地区编码重复，请重新输入");
const QString kTypeDuplicate = QStringLiteral("产品类别编码重复，请重新输入");

// Both trees hold A, its child A-1 and B; an area's child takes "A-" as its prefix, a product
// type's child "A".
struct Tree {
    // `area` picks the table, the window and the child's parent code. The rows are inserted before
    // the window is created, so its query loads all three. ids maps each code to the id the
    // fixture returned; for example, A-1 is stored with the parent id ids["A"].
    Tree(Fixture& f, bool area)
    {
        // Returns the new row's id, so each call can be stored straight into ids.
        auto add = [&](const QString& code, int parent, const QString& parentCode) {
            return area ? f.addArea(code, parent, parentCode) : f.addProductType(code, parent, parentCode);
        };
        ids[QStringLiteral("A")] = add(QStringLiteral("A"), 0, {});
        ids[QStringLiteral("A-1")] = add(QStringLiteral("A-1"), ids[QStringLiteral("A")], area ? QStringLiteral("A-") : QStringLiteral("A"));
        ids[QStringLiteral("B")] = add(QStringLiteral("B"), 0, {});
        // The cast gives both branches of the conditional a common type; without it the two window
        // classes would not combine.
        window = area ? static_cast<CodeTreeForm*>(new TfrmBaseArea) : new TfrmBaseProductType;
        table = area ? QStringLiteral("tArea") : QStringLiteral("tProductType");
        Fixture::show(window);
    }
    // Moves the dataset's current row to the given code and returns false when no row has it, so
    // callers wrap it in QVERIFY.
    bool select(const QString& code) { return window->QBaseInfo->locate(QStringLiteral("fCode"), code); }
    // Reads the dataset's current record, not the edit widget, so a test can tell the stored field
    // apart from the text in the box.
    QString field(const char* name) const { return window->QBaseInfo->field(QLatin1String(name)).asString(); }

    QHash<QString, int> ids;
    CodeTreeForm* window;
    QString table;
};

} // namespace

class CodeTreeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    // A new fixture per test function and data row, so ids and row counts never carry over.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void codeRules_data()
    {
        QTest::addColumn<bool>("area");
        // "new" reaches the hidden acNew through Ctrl+Ins on the tree; "edit" modifies the current
        // node instead of adding one.
        QTest::addColumn<QString>("add");    // child, self, parent, new (Ctrl+Ins) or edit
        QTest::addColumn<QString>("on");     // the current node
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<QString>("typed");  // replaces the code edit's text
        QTest::addColumn<QString>("refusal"); // empty: saved
        QTest::addColumn<QString>("parent");  // code of the stored parent ("" for the top)
        QTest::addColumn<QString>("parentCode");

        // Area rows: a child of A must start with "A-". For example, "a-01" is stored as A-01
        // under A with fParentCode "A-", "ab" breaks the prefix, and "a-1" repeats the existing
        // A-1.
        QTest::newRow("area child A-01") << true << "child" << "A" << "A-" << "a-01" << "" << "A" << "A-";
        QTest::newRow("area child AB") << true << "child" << "A" << "A-" << "ab" << kInherit << "" << "";
        QTest::newRow("area child duplicate") << true << "child" << "A" << "A-" << "a-1" << kAreaDuplicate << "" << "";
        QTest::newRow("area sibling of A-1") << true << "self" << "A-1" << "A-" << "a-2" << "" << "A" << "A-";
        QTest::newRow("area sibling at the top") << true << "self" << "A" << "" << "c" << "" << "" << "";
        QTest::newRow("area top level") << true << "parent" << "A-1" << "" << "z" << "" << "" << "";
        QTest::newRow("area hidden new") << true << "new" << "A-1" << "" << "q" << "" << "" << "";
        // Editing B to its own code again is still refused as a duplicate, as the next row shows.
        QTest::newRow("area code of another") << true << "edit" << "B" << "B" << "a" << kAreaDuplicate << "" << "";
        QTest::newRow("area own code again") << true << "edit" << "B" << "B" << "b" << kAreaDuplicate << "" << "";
        QTest::newRow("area child edited off its prefix") << true << "edit" << "A-1" << "A-1" << "b-1" << kInherit << "" << "";
        // Product-type rows: the child only needs the prefix "A", so both a01 and a-01 pass and
        // store fParentCode "A", even though the edit is pre-filled with "A-".
        QTest::newRow("type child A01") << false << "child" << "A" << "A-" << "a01" << "" << "A" << "A";
        QTest::newRow("type child A-01") << false << "child" << "A" << "A-" << "a-01" << "" << "A" << "A";
        QTest::newRow("type child B01") << false << "child" << "A" << "A-" << "b01" << kInherit << "" << "";
        QTest::newRow("type sibling of A-1") << false << "self" << "A-1" << "A-" << "a2" << "" << "A" << "A";
        // "a" as a sibling of A-1 is refused because the top-level A already holds that code; "b"
        // at the top repeats B.
        QTest::newRow("type sibling equal to parent") << false << "self" << "A-1" << "A-" << "a" << kTypeDuplicate << "" << "";
        QTest::newRow("type sibling at the top") << false << "self" << "B" << "" << "c" << "" << "" << "";
        QTest::newRow("type top level duplicate") << false << "parent" << "A" << "" << "b" << kTypeDuplicate << "" << "";
    }

    // The prefix rule, the duplicate rule and the pre-fills of the add actions of both trees.
    void codeRules()
    {
        QFETCH(bool, area);
        QFETCH(QString, add);
        QFETCH(QString, on);
        QFETCH(QString, prefill);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, parent);
        QFETCH(QString, parentCode);

        Tree t(*f, area);
        CodeTreeForm* w = t.window;
        QVERIFY(t.select(on));
        // Counted before the action, so a refused save can be shown to have inserted nothing.
        const int before = f->count(t.table);
        if (add == QLatin1String("edit")) {
            w->acModify->trigger();
            w->DBEdit1->setFocus();
        } else if (add == QLatin1String("new")) {
            // The tree must hold the focus for Ctrl+Ins to reach the add action whose toolbar
            // button is hidden.
            w->dxDBTreeList1->setFocus();
            QTest::keyClick(w->dxDBTreeList1, Qt::Key_Insert, Qt::ControlModifier);
        } else {
            ui::Action* action = add == QLatin1String("child") ? w->acChild : add == QLatin1String("self") ? w->acSelf : w->acParent;
            action->trigger();
        }
        QVERIFY(w->QBaseInfo->isEditing());
        // The pre-fill is the parent's prefix when adding under a parent, empty at the top level,
        // and the node's current code when editing.
        QCOMPARE(w->DBEdit1->text(), prefill);
        // The focus arrives through the event loop, so the test waits up to 1000 ms; the cursor
        // must then sit after the pre-fill.
        QVERIFY(QTest::qWaitFor([w] { return w->DBEdit1->hasFocus(); }, 1000));
        QCOMPARE(w->DBEdit1->cursorPosition(), int(w->DBEdit1->text().size()));

        w->DBEdit1->selectAll();
        mdtest::type(w->DBEdit1, typed);
        // The edit upper-cases what is typed, so "a-01" shows as A-01.
        QCOMPARE(w->DBEdit1->text(), typed.toUpper());
        // Only a new row needs a name, since an empty name is refused on its own (see
        // requiredFields); an edited node keeps its name.
        if (add != QLatin1String("edit"))
            mdtest::type(w->DBEdit2, QStringLiteral("名称"));
        w->acSave->trigger();
        // Saved or refused, the save must leave no transaction open.
        QVERIFY(!dmClient->adocnClothing->inTransaction());

        if (!refusal.isEmpty()) {
            // Exactly one message is shown: the refusal, with nothing before or after it.
            QCOMPARE(f->messages().texts(), QStringList{refusal});
            QCOMPARE(f->messages().last().kind, refusal == kInherit ? ShownMessage::Error : ShownMessage::Plain);
            QVERIFY(w->QBaseInfo->isEditing());
            QCOMPARE(t.field("fCode"), prefill); // the field keeps its value; the edit what was typed
            QCOMPARE(w->DBEdit1->text(), typed.toUpper());
            QCOMPARE(f->count(t.table), before);
            return;
        }
        // On failure, the joined message texts become the diagnostic.
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join(u'|')));
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        // The stored code is the upper-cased typed text, so it serves as the key for the checks
        // below.
        const db::Params where{{QStringLiteral("c"), typed.toUpper()}};
        QCOMPARE(f->count(t.table, QStringLiteral("fCode = :c"), where), 1);
        // A top-level node stores parent id 0; otherwise it stores the seeded id of the named
        // parent.
        QCOMPARE(f->scalar(QStringLiteral("SELECT fParentID FROM ") + t.table + QStringLiteral(" WHERE fCode = :c"), where).toInt(),
                 parent.isEmpty() ? 0 : t.ids.value(parent));
        QCOMPARE(f->scalar(QStringLiteral("SELECT fParentCode FROM ") + t.table + QStringLiteral(" WHERE fCode = :c"), where)
                     .toString(),
                 parentCode);
        // The tree shows the new node under its parent.
        const QModelIndex node = w->dxDBTreeList1->focusedNode();
        // The tree focuses the new node: its key is the fID of the dataset's current row.
        QCOMPARE(w->dxDBTreeList1->focusedKey().toInt(), w->QBaseInfo->field(QStringLiteral("fID")).asInteger());
        // The node has a valid parent index only when it was stored under a parent.
        QCOMPARE(node.parent().isValid(), !parent.isEmpty());
    }

    void requiredFields_data()
    {
        QTest::addColumn<bool>("area");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("area code") << true << "" << "东区" << "地区编码不能为空，请重新输入！";
        QTest::newRow("area name") << true << "E" << "" << "地区名称不能为空，请重新输入！";
        QTest::newRow("type code") << false << "" << "布料" << "产品类别编号不能为空，请重新输入！";
        QTest::newRow("type name") << false << "E" << "" << "产品类别名称不能为空，请重新输入！";
    }

    // acParent adds at the top level with an empty pre-fill, so the typed code stands alone. Each
    // refusal is plain, keeps the Insert state and leaves the three seeded rows.
    void requiredFields()
    {
        QFETCH(bool, area);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Tree t(*f, area);
        t.window->acParent->trigger();
        mdtest::type(t.window->DBEdit1, code);
        mdtest::type(t.window->DBEdit2, name);
        t.window->acSave->trigger();
        QCOMPARE(f->messages().texts(), QStringList{message});
        QCOMPARE(f->messages().last().kind, ShownMessage::Plain);
        QCOMPARE(t.window->QBaseInfo->state(), db::DataSetState::Insert);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        QCOMPARE(f->count(t.table), 3);
    }

    // A refused code still in its box: clicking 取消 or 关闭 asks its own question instead of
    // reporting the code again (the click must not take the focus from the box).
    void cancelIsReachableWithARefusedCode_data()
    {
        // The action's objectName is used to find its toolbar button, because the test clicks the
        // button rather than triggering the action.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::newRow("取消") << QStringLiteral("acCancel") << QStringLiteral("您确定要取消修改吗?");
        QTest::newRow("关闭") << QStringLiteral("acExit") << QStringLiteral("是否保存当前的修改？");
    }

    void cancelIsReachableWithARefusedCode()
    {
        QFETCH(QString, action);
        QFETCH(QString, question);
        // On the area tree, "B1" typed as a child of A breaks the "A-" prefix rule, so the code
        // box holds a refused code.
        Tree t(*f, true);
        QVERIFY(t.select(QStringLiteral("A")));
        t.window->acChild->trigger();
        // The window must be active for the focus set next to take effect.
        QApplication::setActiveWindow(t.window->window());
        t.window->DBEdit1->setFocus();
        t.window->DBEdit1->selectAll();
        mdtest::type(t.window->DBEdit1, QStringLiteral("B1"));
        ui::ActionButton* button = nullptr;
        // Scans every action button; if more than one carries the action, the last one found is
        // kept.
        for (auto* b : t.window->findChildren<ui::ActionButton*>())
            if (b->action()->objectName() == action)
                button = b;
        QVERIFY(button);
        // Answering Cancel to the question keeps the record in Insert state, which the final check
        // relies on.
        f->messages().answer(Button::Cancel);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        // Only the question is shown; the prefix refusal for B1 never appears.
        QCOMPARE(f->messages().texts(), QStringList{question});
        QCOMPARE(t.window->QBaseInfo->state(), db::DataSetState::Insert);
    }

    void deleteNodeWithChildren_data()
    {
        QTest::addColumn<bool>("area");
        QTest::newRow("areas") << true;
        QTest::newRow("product types") << false;
    }

    void deleteNodeWithChildren()
    {
        QFETCH(bool, area);
        Tree t(*f, area);
        // A has the child A-1, so deleting it is refused with an error box and all three rows
        // stay.
        QVERIFY(t.select(QStringLiteral("A")));
        QVERIFY(t.window->dxDBTreeList1->hasChildren());
        t.window->acDelete->trigger();
        QCOMPARE(f->messages().texts(), QStringList{QStringLiteral("请先删除子类")});
        QCOMPARE(f->messages().last().kind, ShownMessage::Error);
        QCOMPARE(f->count(t.table), 3);

        // Cleared so that the next comparison sees only the confirmation for A-1.
        f->messages().clear();
        QVERIFY(t.select(QStringLiteral("A-1")));
        t.window->acDelete->trigger();
        QCOMPARE(f->messages().texts(), QStringList{QStringLiteral("您确定要删除当前记录吗?")});
        // With the fixture's default answer to the confirmation, the leaf row is deleted.
        QCOMPARE(f->count(t.table), 2);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        QVERIFY(t.select(QStringLiteral("A")));
        // Once A-1 is gone, A has no children left.
        QVERIFY(!t.window->dxDBTreeList1->hasChildren());
    }

    // While a node is added or edited the tree can neither be used nor move the dataset, and the
    // add buttons wait; the panel's edits open only then.
    void editingLocksTheTree()
    {
        Tree t(*f, false);
        CodeTreeForm* w = t.window;
        QCOMPARE(w->windowTitle(), QStringLiteral("产品类型基础资料"));
        // acNew has no visible toolbar button, and the code edit stays read-only while browsing.
        QVERIFY(!w->ALToolbar->button(QStringLiteral("acNew"))->isVisible());
        QVERIFY(w->DBEdit1->isReadOnly());
        QVERIFY(t.select(QStringLiteral("A-1")));
        // DBText1 shows the parent code of the current node: "A" for A-1, and "A-1" once a child
        // of A-1 is being added.
        QCOMPARE(w->DBText1->text(), QStringLiteral("A"));

        w->acChild->trigger();
        QVERIFY(!w->dxDBTreeList1->isEnabled());
        // The tree is disabled and stops moving the dataset, so the row being added cannot be left
        // by clicking a node.
        QVERIFY(!w->dxDBTreeList1->navigation());
        // acNew is disabled along with the visible add actions, so Ctrl+Ins cannot start a second
        // add.
        for (ui::Action* a : {w->acParent, w->acSelf, w->acChild, w->acNew})
            QVERIFY(!a->isEnabled());
        QVERIFY(!w->DBEdit1->isReadOnly() && !w->DBEdit2->isReadOnly() && !w->DBMemo1->isReadOnly());
        QCOMPARE(w->DBText1->text(), QStringLiteral("A-1"));

        // Ok answers the cancel question, so the added row is discarded.
        f->messages().answer(Button::Ok);
        w->acCancel->trigger();
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        // Three rows again: the cancelled insert left nothing behind.
        QCOMPARE(w->QBaseInfo->recordCount(), 3);
        QVERIFY(w->dxDBTreeList1->isEnabled());
        QVERIFY(w->dxDBTreeList1->navigation());
        for (ui::Action* a : {w->acParent, w->acSelf, w->acChild})
            QVERIFY(a->isEnabled());
        QVERIFY(w->DBEdit1->isReadOnly());
    }
};

GOODS_QT_TEST(CodeTreeTest)
#include "CodeTreeTest.moc"
