/*
 * Builds a code-tree window from a CodeTreeKind: a tree of nodes beside an edit panel, both bound
 * to dsBaseInfo, so the tree's current node is the row being edited. Three add actions replace 新增
 * and pre-fill the new row's parent and code from the current node. QBaseInfofCodeValidate then
 * holds each code to its parent's prefix and to uniqueness, and QBaseInfoBeforePost refuses an
 * empty code or name. dsBaseInfoStateChange locks the tree and opens the edits while a row is
 * being edited.
 */
#include "CodeTree.h"

#include "DbControls.h"
#include "DbTreeList.h"
#include "Errors.h"
#include "Messages.h"
#include "WindowHost.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kDeleteChildrenFirst = QStringLiteral("请先删除子类");
const QString kCodeMustInherit = QStringLiteral("子类的代码必须继承父类的代码");
const QString kNotesLabel = QStringLiteral("备    注：");
// Appended to the current code to start a new child's fCode; the child's fParentCode suffix comes
// from the kind instead.
const QString kChildCodeSuffix = QStringLiteral("-");

QLabel* rightAligned(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

CodeTreeForm::CodeTreeForm(const CodeTreeKind& kind, QWidget* owner) : TfrmBaseInfoBase(kind.formName, owner), kind_(kind)
{
    setWindowTitle(kind.caption);
    QBaseInfo->setSql(kind.sql);
    QIsUnique->setSql(kind.uniqueSql);
    for (db::Param& p : QIsUnique->params().list()) {
        p.type = db::FieldType::FixedChar;
        p.size = 50;
    }
    QBaseInfo->afterInsert = [this](db::DataSet& set) { QBaseInfoAfterInsert(set); };

    // The three add buttons take the place of the hidden 新增, which keeps its shortcut.
    acNew->setVisible(false);
    acParent = ALToolbar->add(QStringLiteral("acParent"), QStringLiteral("增加基类"), QKeySequence(), 17);
    acSelf = ALToolbar->add(QStringLiteral("acSelf"), QStringLiteral("增加同级类"), QKeySequence(), 17);
    acChild = ALToolbar->add(QStringLiteral("acChild"), QStringLiteral("增加子类"), QKeySequence(), 17);
    bindAction(acParent, &CodeTreeForm::acParentExecute);
    bindAction(acSelf, &CodeTreeForm::acSelfExecute);
    bindAction(acChild, &CodeTreeForm::acChildExecute);

    Splitter1 = splitClientArea();

    dxDBTreeList1 = new ui::DbTreeList(dsBaseInfo, QStringLiteral("fID"), QStringLiteral("fParentID"),
                                       {ui::GridColumn{QStringLiteral("fCode"), kind.codeCaption, 160},
                                        ui::GridColumn{QStringLiteral("fName"), kind.nameCaption, 200}},
                                       Splitter1);
    dxDBTreeList1->setObjectName(QStringLiteral("dxDBTreeList1"));

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* right = new QVBoxLayout(Panel1);
    right->setContentsMargins(6, 6, 6, 6);
    auto* buttons = new QHBoxLayout;
    bbtParent = new ui::ActionButton(acParent, Panel1);
    bbtParent->setObjectName(QStringLiteral("bbtParent"));
    bbtSelf = new ui::ActionButton(acSelf, Panel1);
    bbtSelf->setObjectName(QStringLiteral("bbtSelf"));
    bbtChild = new ui::ActionButton(acChild, Panel1);
    bbtChild->setObjectName(QStringLiteral("bbtChild"));
    for (ui::ActionButton* b : {bbtParent, bbtSelf, bbtChild}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(false);
        b->setMinimumHeight(28);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    right->addLayout(buttons);

    auto* panel = new QFrame(Panel1);
    panel->setFrameShape(QFrame::StyledPanel);
    Panel2 = panel;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    right->addWidget(Panel2, 1);
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(10, 12, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    int row = 0;
    // Both stay null when the kind does not show the parent code; nothing else in this file uses
    // them.
    DBText1 = nullptr;
    Label4 = nullptr;
    if (kind.showParentCode) {
        Label4 = rightAligned(QStringLiteral("父类代码："), Panel2);
        DBText1 = new ui::DbText(dsBaseInfo, QStringLiteral("fParentCode"), Panel2);
        DBText1->setObjectName(QStringLiteral("DBText1"));
        QFont bold = DBText1->font();
        bold.setBold(true);
        DBText1->setFont(bold);
        grid->addWidget(Label4, row, 0);
        grid->addWidget(DBText1, row++, 1);
    }
    Label1 = rightAligned(kind.codeLabel, Panel2);
    DBEdit1 = new ui::DbEdit(dsBaseInfo, QStringLiteral("fCode"), Panel2);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // Codes are typed in upper case.
    DBEdit1->setUpperCase(true);
    grid->addWidget(Label1, row, 0);
    grid->addWidget(DBEdit1, row++, 1);
    Label2 = rightAligned(kind.nameLabel, Panel2);
    DBEdit2 = new ui::DbEdit(dsBaseInfo, QStringLiteral("fName"), Panel2);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    grid->addWidget(Label2, row, 0);
    grid->addWidget(DBEdit2, row++, 1);
    Label3 = new QLabel(kNotesLabel, Panel2);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    DBMemo1 = new ui::DbMemo(dsBaseInfo, QStringLiteral("fNotes"), Panel2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setMaximumHeight(120);
    grid->addWidget(Label3, row, 0);
    grid->addWidget(DBMemo1, row++, 1);
    // The stretch row below the last field keeps the fields at the top of the panel.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // With panelFixed, the edit panel keeps fixedWidth and the tree takes any growth; otherwise
    // the tree keeps fixedWidth and the panel grows. The sizes use the window's width at
    // construction time.
    if (kind.panelFixed) {
        Panel1->setMinimumWidth(kind.fixedWidth);
        Splitter1->setStretchFactor(0, 1);
        Splitter1->setStretchFactor(1, 0);
        Splitter1->setSizes({width() - kind.fixedWidth, kind.fixedWidth});
    } else {
        Splitter1->setStretchFactor(0, 0);
        Splitter1->setStretchFactor(1, 1);
        Splitter1->setSizes({kind.fixedWidth, width() - kind.fixedWidth});
    }

    wwLookupDlg.Selected = {ui::GridColumn{QStringLiteral("fCode"), kind.codeCaption, fontMetrics().averageCharWidth() * 15 + 8},
                            ui::GridColumn{QStringLiteral("fName"), kind.nameCaption, fontMetrics().averageCharWidth() * 15 + 8}};
}

void CodeTreeForm::QBaseInfoAfterOpen(db::DataSet& DataSet)
{
    db::Field& code = DataSet.field(QStringLiteral("fCode"));
    code.displayLabel = kind_.codeCaption;
    // Every change to the code goes through the prefix and uniqueness check.
    code.onValidate = [this](db::Field& field) { QBaseInfofCodeValidate(field); };
    DataSet.field(QStringLiteral("fName")).displayLabel = kind_.nameCaption;
    DataSet.field(QStringLiteral("fNotes")).visible = false;
}

void CodeTreeForm::showEvent(QShowEvent* event)
{
    TfrmBaseInfoBase::showEvent(event);
    // Both code-tree windows open maximised in the main window's area.
    if (!maximised_ && subWindow()) {
        maximised_ = true;
        subWindow()->showMaximized();
    }
}

void CodeTreeForm::caretToEnd()
{
    DBEdit1->setCursorPosition(int(DBEdit1->text().size()));
}

void CodeTreeForm::acParentExecute()
{
    // A top-level node has parent 0 and an empty parent code. An empty prefix matches any code, so
    // only uniqueness limits its code.
    QBaseInfo->append();
    QBaseInfo->field(QStringLiteral("fParentID")).setValue(0);
    QBaseInfo->field(QStringLiteral("fParentCode")).setValue(QString());
}

void CodeTreeForm::acSelfExecute()
{
    // The current node's parent is read before append, because append makes the new row current.
    const QVariant parentId = QBaseInfo->field(QStringLiteral("fParentID")).value();
    const QString parentCode = QBaseInfo->field(QStringLiteral("fParentCode")).asString();
    QBaseInfo->append();
    QBaseInfo->field(QStringLiteral("fParentID")).setValue(parentId);
    QBaseInfo->field(QStringLiteral("fParentCode")).setValue(parentCode);
    // A sibling of a top-level node starts with an empty code. Under parent code "A1", it starts
    // as "A1" followed by siblingSuffix, with the caret at the end.
    QBaseInfo->field(QStringLiteral("fCode")).setValue(parentCode.isEmpty() ? parentCode : parentCode + kind_.siblingSuffix);
    caretToEnd();
}

void CodeTreeForm::acChildExecute()
{
    // Example: from node "A1", the child gets this node's fID as parent, fCode "A1-" and
    // fParentCode "A1" followed by childParentSuffix; the validator then requires its code to
    // begin with that fParentCode.
    const QVariant id = QBaseInfo->field(QStringLiteral("fID")).value();
    const QString code = QBaseInfo->field(QStringLiteral("fCode")).asString();
    QBaseInfo->append();
    QBaseInfo->field(QStringLiteral("fParentID")).setValue(id);
    QBaseInfo->field(QStringLiteral("fParentCode")).setValue(code + kind_.childParentSuffix);
    QBaseInfo->field(QStringLiteral("fCode")).setValue(code + kChildCodeSuffix);
    caretToEnd();
}

void CodeTreeForm::acDeleteExecute()
{
    // A node with children cannot be deleted: the exception is raised before the base delete runs.
    if (dxDBTreeList1->hasChildren())
        throw db::Exception(kDeleteChildrenFirst);
    TfrmBaseInfoBase::acDeleteExecute();
}

void CodeTreeForm::QBaseInfoBeforePost(db::DataSet& DataSet)
{
    ui::Messages& messages = ui::Messages::instance();
    if (DataSet.field(QStringLiteral("fCode")).asString().isEmpty()) {
        messages.plain(this, kind_.emptyCode);
        db::abortSilently();
    }
    if (DataSet.field(QStringLiteral("fName")).asString().isEmpty()) {
        messages.plain(this, kind_.emptyName);
        db::abortSilently();
    }
    TfrmBaseInfoBase::QBaseInfoBeforePost(DataSet);
}

void CodeTreeForm::QBaseInfofCodeValidate(db::Field& Sender)
{
    const QString parentCode = QBaseInfo->field(QStringLiteral("fParentCode")).asString();
    const QString code = Sender.asString();
    // Example: parent code "A1-" and code "A2-3" give left(3) = "A2-", which is refused. A code
    // shorter than its parent code is refused too, because left returns the whole shorter code.
    if (code.left(parentCode.size()) != parentCode)
        throw db::Exception(kCodeMustInherit);
    if (!IsUnique(QStringLiteral("Code"), code)) {
        ui::Messages::instance().plain(this, kind_.duplicateCode);
        db::abortSilently();
    }
}

void CodeTreeForm::QBaseInfoAfterInsert(db::DataSet&)
{
    // Focus goes to the code edit after each of the three adds.
    DBEdit1->setFocus();
}

QWidget* CodeTreeForm::FirstField()
{
    return DBEdit1;
}

void CodeTreeForm::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    for (ui::Action* add : {acParent, acSelf, acChild})
        add->setEnabled(acNew->isEnabled());
    const bool editing = QBaseInfo->isEditing();
    dxDBTreeList1->setEnabled(!editing);
    dxDBTreeList1->setNavigation(!editing);
    // Only the edits and the memo inside Panel2 change; the parent-code text is a display and has
    // no read-only state.
    for (ui::DbEdit* edit : Panel2->findChildren<ui::DbEdit*>())
        edit->setReadOnly(!editing);
    for (ui::DbMemo* memo : Panel2->findChildren<ui::DbMemo*>())
        memo->setReadOnly(!editing);
}

void CodeTreeForm::FormClose(CloseAction& Action)
{
    TfrmBaseInfoBase::FormClose(Action);
    // Frees the host's slot for this kind, so the next open creates a new window.
    windowHost().windowSlot(kind_.formName) = nullptr;
}
