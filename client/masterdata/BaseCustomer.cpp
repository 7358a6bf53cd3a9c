/*
 * Builds the customer master-data window. An area tree on the left chooses which customers the
 * list and the four field pages show, and the customer types and areas serve as lookups. Before
 * the tree moves, CheckSaved must settle any edit, and the list is then reloaded with the node's
 * fCode as areaCode. A new customer takes the current node's area. Validation refuses duplicate
 * codes and keeps fAreaCode in step with fAreaID, and the opening-balance edits lock once the
 * accounts are started. The search dialog frmLookupProCus is created by the first window's
 * FormCreate and shown at that window's first showing.
 */
#include "BaseCustomer.h"

#include "DbControls.h"
#include "DbGrid.h"
#include "DbLookupTree.h"
#include "DbTreeList.h"
#include "Errors.h"
#include "FormLayout.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "WindowHost.h"
#include "PickDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// QPointer empties itself when the dialog is deleted; FormClose also empties it.
QPointer<TfrmLookupProCus> frmLookupProCus;

namespace {

const QString kCustomerSql = QStringLiteral("Select * from tcustomer");
const QString kBaseSql = QStringLiteral("Select * from tCustomer");
// Appended to FBaseSQL (kBaseSql), giving "Select * from tCustomer Where fAreaCode like :areaCode
// escape '!'"; the leading space keeps the words apart. With escape '!', a '!' in the value makes
// the following % or _ match literally.
const QString kAreaFilter = QStringLiteral(" Where fAreaCode like :areaCode escape '!'");
const QString kTypeTreeSql = QStringLiteral("Select * from tarea\nOrder by fCode");
const QString kAreaSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName\nfrom tArea");
const QString kCTypeSql = QStringLiteral("select * from tCType");
const QString kUniqueSql = QStringLiteral("select fID from tCustomer where fCode =:Code");

const QString kDuplicateCode = QStringLiteral("供应商编码重复，请重新输入");
const QString kEmptyCode = QStringLiteral("客户编号不能为空，请重新输入！");
const QString kEmptyName = QStringLiteral("客户名称不能为空，请重新输入！");

// Plain C strings: the field names are read as Latin-1, the labels as UTF-8 in QBaseInfoAfterOpen.
struct Labelled {
    const char* field;
    const char* label;
};

// The list's columns and the labels the fields carry there.
const Labelled kListColumns[] = {
    {"fCode", "客户代码"},     {"fName", "客户名称"},   {"fFullName", "客户全称"}, {"fAddress", "地址"},
    {"fPostCode", "邮编"},     {"fTel", "电话"},         {"fFax", "传真"},         {"fRelation", "联系人"},
    {"fMobilePhone", "手机"},  {"fPosition", "职务"},    {"fEmail", "Email"},      {"fTaxAccount", "税号"},
    {"fBank", "开户银行"},     {"fBankAccount", "银行帐号"}, {"fCreditMoney", "受誉额"}, {"fBeginDate", "启用日期"},
};

} // namespace

TfrmBaseCustomer::TfrmBaseCustomer(QWidget* owner) : TreeInfoForm(QStringLiteral("frmBaseCustomer"), owner)
{
    setWindowTitle(QStringLiteral("客户基础资料"));
    // The tree, the area and type lookups and the customers all use QBaseInfo's one connection.
    db::Connection* connection = QBaseInfo->connection();
    QBaseInfo->setSql(kCustomerSql);
    QBaseInfo->afterInsert = [this](db::DataSet& set) { QBaseInfoAfterInsert(set); };
    QIsUnique->setSql(kUniqueSql);
    // Each parameter of the uniqueness query is typed fixed-char, size 50, before IsUnique binds a
    // code to :Code.
    for (db::Param& p : QIsUnique->params().list()) {
        p.type = db::FieldType::FixedChar;
        p.size = 50;
    }
    QTypeTree = new db::DataSet(connection, this);
    QTypeTree->setObjectName(QStringLiteral("QTypeTree"));
    QTypeTree->setSql(kTypeTreeSql);
    // Another area lists other customers: an edit in progress is settled first, as on closing.
    QTypeTree->beforeScroll = [this](db::DataSet&) {
        if (!CheckSaved())
            db::abortSilently();
    };
    QTypeTree->afterScroll = [this](db::DataSet&) { ui::guarded(this, [this] { dxDBTreeList1ChangeNode(); }); };
    dsTypeTree = new db::DataSource(QTypeTree, this);
    QArea = new db::DataSet(connection, this);
    QArea->setObjectName(QStringLiteral("QArea"));
    QArea->setSql(kAreaSql);
    dsArea = new db::DataSource(QArea, this);
    adoqCType = new db::DataSet(connection, this);
    adoqCType->setObjectName(QStringLiteral("adoqCType"));
    adoqCType->setSql(kCTypeSql);
    dsCType = new db::DataSource(adoqCType, this);

    acFilter->setVisible(true);
    bindAction(acFilter, &TfrmBaseCustomer::acFilterExecute);

    Splitter1 = splitClientArea();
    // The tree is nested by fParentID pointing at a parent's fID, and shows each area's code and
    // name.
    dxDBTreeList1 = new ui::DbTreeList(dsTypeTree, QStringLiteral("fID"), QStringLiteral("fParentID"),
                                       {ui::GridColumn{QStringLiteral("fCode"), QStringLiteral("代码"), 92},
                                        ui::GridColumn{QStringLiteral("fName"), QStringLiteral("名称"), 150}},
                                       Splitter1);
    dxDBTreeList1->setObjectName(QStringLiteral("dxDBTreeList1"));
    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildPages();
    // On resizing, the tree (index 0) keeps its width and the pages (index 1) take the rest; 257
    // and 800 are only the starting widths.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({257, 800});

    // Widths follow the font: with an average character width of 7, the code column is 7*15+8 =
    // 113 and the name column 7*25+8 = 183.
    wwLookupDlg.Selected = {
        ui::GridColumn{QStringLiteral("fCode"), QStringLiteral("客户代码"), fontMetrics().averageCharWidth() * 15 + 8},
        ui::GridColumn{QStringLiteral("fName"), QStringLiteral("客户名称"), fontMetrics().averageCharWidth() * 25 + 8}};

    FormCreate();
}

void TfrmBaseCustomer::buildPages()
{
    // Each tab holds a margin-less vertical layout with one named frame; the frame is returned for
    // the fields, and the layout leaves room below it, which the first tab uses for the list.
    auto page = [this](const QString& title, const char* panelName) {
        auto* tab = new QWidget(PageControl1);
        auto* column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QFrame(tab);
        panel->setObjectName(QLatin1String(panelName));
        column->addWidget(panel);
        PageControl1->addTab(tab, title);
        return panel;
    };
    Panel1 = page(QStringLiteral("基础资料1"), "Panel1");
    FieldGrid page1(Panel1, fieldLabels_);
    // Comes before the line that places DBEdit1.
    buildCodeEdit(Panel1);
    page1.place(QStringLiteral("客户代码："), DBEdit1);
    page1.place(QStringLiteral("客户名称："), edit("fName", Panel1));
    page1.place(QStringLiteral("客户全称："), edit("fFullName", Panel1));
    // Comes before the line that places dxDBLookupTreeView1; the picker edits fAreaID from the
    // areas in dsArea.
    buildNodePicker(QStringLiteral("fAreaID"), dsArea, Panel1);
    page1.place(QStringLiteral("所属地区："), dxDBLookupTreeView1);
    wwDBLookupCombo2 = new ui::LookupCombo(Panel1);
    wwDBLookupCombo2->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    wwDBLookupCombo2->setLookupSource(dsCType);
    wwDBLookupCombo2->setLookupField(QStringLiteral("fID"));
    wwDBLookupCombo2->setDisplayField(QStringLiteral("fName"));
    // With an average character width of 7, the type list's name column is 113 wide and its code
    // column 78.
    const int unit = fontMetrics().averageCharWidth();
    wwDBLookupCombo2->setColumns({{QStringLiteral("fName"), QStringLiteral("名称"), 15 * unit + 8},
                                  {QStringLiteral("fCode"), QStringLiteral("类型编码"), 10 * unit + 8}});
    wwDBLookupCombo2->setListOnly(true);
    wwDBLookupCombo2->setAllowClearKey(true);
    // The chosen type's fID is written into the customer's fTypeID.
    wwDBLookupCombo2->setDataSource(dsBaseInfo, QStringLiteral("fTypeID"));
    page1.place(QStringLiteral("客户类型："), wwDBLookupCombo2);
    page1.place(QStringLiteral("地    址："), edit("fAddress", Panel1));
    page1.place(QStringLiteral("邮    编："), edit("fPostCode", Panel1));
    page1.place(QStringLiteral("电    话："), edit("fTel", Panel1));
    page1.place(QStringLiteral("传    真："), edit("fFax", Panel1));
    page1.place(QStringLiteral("联 系 人："), edit("fRelation", Panel1));

    // The customer list lies below the fields of the first page.
    auto* firstTab = Panel1->parentWidget();
    // Captions are left empty and widths zero here; the fields' display labels come from the same
    // table in QBaseInfoAfterOpen.
    QList<ui::GridColumn> columns;
    for (const Labelled& c : kListColumns)
        columns << ui::GridColumn{QLatin1String(c.field), QString(), 0};
    DBGrid1 = new ui::DbGrid(dsBaseInfo, columns, firstTab);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    styleListHeader(DBGrid1->horizontalHeader());
    // The first tab's layout is the QVBoxLayout the page lambda made, so the cast holds; stretch 1
    // gives the grid the height the panel leaves.
    static_cast<QVBoxLayout*>(firstTab->layout())->addWidget(DBGrid1, 1);

    Panel2 = page(QStringLiteral("基础资料2"), "Panel2");
    FieldGrid page2(Panel2, fieldLabels_);
    page2.place(QStringLiteral("手　　机："), edit("fMobilePhone", Panel2));
    page2.place(QStringLiteral("职　　务："), edit("fPosition", Panel2));
    page2.place(QStringLiteral("Email："), edit("fEmail", Panel2));
    page2.place(QStringLiteral("税　　号："), edit("fTaxAccount", Panel2));
    page2.place(QStringLiteral("开户银行："), edit("fBank", Panel2));
    page2.place(QStringLiteral("银行帐号："), edit("fBankAccount", Panel2));
    auto* begin = new ui::DbDateEdit(dsBaseInfo, QStringLiteral("fBeginDate"), Panel2);
    begin->setObjectName(QStringLiteral("edtBeginDate"));
    page2.place(QStringLiteral("启用日期："), begin);
    auto* status = new ui::DbCheckBox(dsBaseInfo, QStringLiteral("fStatus"), QStringLiteral("是否启用"), Panel2);
    status->setObjectName(QStringLiteral("DBCheckBox1"));
    page2.place(QStringLiteral("状　　态："), status);
    page2.place(QStringLiteral(" 主　　页："), edit("fHomePage", Panel2));
    page2.place(QStringLiteral("英文名称："), edit("fEnglishName", Panel2));
    page2.stretchBelow();

    Panel3 = page(QStringLiteral("财务资料"), "Panel3");
    FieldGrid page3(Panel3, fieldLabels_);
    page3.place(QStringLiteral("允许最大应付："), edit("fMaxPaySum", Panel3));
    page3.place(QStringLiteral("允许最大余额："), edit("fMaxRemain", Panel3));
    page3.place(QStringLiteral("定金比例："), edit("fRate", Panel3));
    // Holds the opening sums, whose edits dsBaseInfoStateChange locks once the accounts are
    // started.
    GroupBox1 = new QGroupBox(QStringLiteral("帐套启用前有效"), Panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    FieldGrid opening(GroupBox1, fieldLabels_);
    DBedtPaySum = new ui::DbEdit(dsBaseInfo, QStringLiteral("fOriginSum"), GroupBox1);
    DBedtPaySum->setObjectName(QStringLiteral("DBedtPaySum"));
    DBedtRemain = new ui::DbEdit(dsBaseInfo, QStringLiteral("fRemain"), GroupBox1);
    DBedtRemain->setObjectName(QStringLiteral("DBedtRemain"));
    opening.place(QStringLiteral("期初应收："), DBedtPaySum);
    opening.place(QStringLiteral("期初余额："), DBedtRemain);
    page3.placeWide(GroupBox1);
    page3.stretchBelow();

    Panel4 = page(QStringLiteral("备注"), "Panel4");
    // The notes page is laid out by hand: the label sits at row 0 aligned top-right, and the memo
    // spans three columns beside it.
    auto* grid = fieldGrid(Panel4);
    auto* notes = new ui::DbMemo(dsBaseInfo, QStringLiteral("fNotes"), Panel4);
    notes->setObjectName(QStringLiteral("DBMemo1"));
    auto* notesLabel = new QLabel(QStringLiteral("备注："), Panel4);
    notesLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(notesLabel, 0, 0);
    grid->addWidget(notes, 0, 1, 1, 3);
}

void TfrmBaseCustomer::FormCreate()
{
    TfrmBaseInfoBase::FormCreate();
    // The lookups are opened only when closed, so a repeated FormCreate does not reload them.
    if (!QArea->isActive())
        QArea->open();
    if (!adoqCType->isActive())
        adoqCType->open();
    // The area filter is appended to this whenever a tree node is chosen.
    FBaseSQL = kBaseSql;
    // Only the first customer window creates the dialog, owned by that window; a later window
    // finds it set and does not show it (see showEvent).
    if (!frmLookupProCus)
        frmLookupProCus = new TfrmLookupProCus(this);
}

void TfrmBaseCustomer::showEvent(QShowEvent* event)
{
    TfrmBaseInfoBase::showEvent(event);
    // shown_ keeps this to the first showing that the program itself caused; spontaneous shows
    // come from the window system, such as restoring a minimised window.
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    if (subWindow())
        subWindow()->showMaximized();
    // The search dialog comes up with the window, which then takes the focus.
    if (frmLookupProCus && frmLookupProCus->owner() == this)
        frmLookupProCus->showForm();
    // Runs after the dialog appears, so the focus steps below still come last and take the focus
    // back to this window.
    ui::guarded(this, [this] { FormShow(); });
    activateWindow();
    if (subWindow())
        subWindow()->setFocus();
    FocusFirstField();
}

void TfrmBaseCustomer::FormShow()
{
    // Reopening reloads the tree, so areas added since the last showing appear; a closed tree is
    // simply opened.
    if (QTypeTree->isActive()) {
        QTypeTree->close();
        QTypeTree->open();
    } else {
        QTypeTree->open();
    }
    DBEdit1->setFocus();
}

void TfrmBaseCustomer::FormClose(CloseAction& Action)
{
    TfrmBaseInfoBase::FormClose(Action);
    // Both references are emptied here; the next customer window's FormCreate then creates a new
    // dialog.
    windowHost().windowSlot(QStringLiteral("frmBaseCustomer")) = nullptr;
    frmLookupProCus = nullptr;
}

void TfrmBaseCustomer::QBaseInfoAfterOpen(db::DataSet& DataSet)
{
    // Fields that the query did not return are skipped.
    for (const Labelled& c : kListColumns)
        if (db::Field* f = DataSet.findField(QLatin1String(c.field)))
            f->displayLabel = QString::fromUtf8(c.label);
    labelFields(DataSet, fieldLabels_);
    // The opening sums show two decimals, such as 12.5 shown as 12.50.
    for (const char* money : {"fOriginSum", "fRemain"})
        if (db::Field* f = DataSet.findField(QLatin1String(money)))
            f->displayFormat = QStringLiteral("0.00");
    // Bound after the fields exist: fCode's handler refuses a duplicate code, and fAreaID's copies
    // the chosen area's code into fAreaCode.
    DataSet.field(QStringLiteral("fCode")).onValidate = [this](db::Field& f) { QBaseInfofCodeValidate(f); };
    DataSet.field(QStringLiteral("fAreaID")).onValidate = [this](db::Field& f) { QBaseInfofAreaIDValidate(f); };
}

SearchDialog* TfrmBaseCustomer::searchDialog() const
{
    // Null when no dialog exists or it has been deleted.
    return frmLookupProCus;
}

void TfrmBaseCustomer::dxDBTreeList1ChangeNode()
{
    listUnderNode(*QBaseInfo, FBaseSQL + kAreaFilter, QStringLiteral("areaCode"),
                  QTypeTree->field(QStringLiteral("fCode")).asString());
}

void TfrmBaseCustomer::QBaseInfoAfterInsert(db::DataSet& DataSet)
{
    // With the tree closed or empty, fAreaID is set to 0 and fAreaCode is left as it is; with a
    // node at fID 5 and code 01, the customer gets 5 and 01.
    const bool hasArea = QTypeTree->isActive() && !QTypeTree->isEmpty();
    DataSet.field(QStringLiteral("fAreaID")).setValue(hasArea ? QTypeTree->field(QStringLiteral("fID")).asInteger() : 0);
    if (hasArea)
        DataSet.field(QStringLiteral("fAreaCode")).setValue(QTypeTree->field(QStringLiteral("fCode")).asString());
    // New customers start enabled, and the first page and the code field are brought up for
    // typing.
    DataSet.field(QStringLiteral("fStatus")).setValue(true);
    PageControl1->setCurrentIndex(0);
    DBEdit1->setFocus();
}

void TfrmBaseCustomer::QBaseInfofAreaIDValidate(db::Field& Sender)
{
    // When no area has that fID, fAreaCode keeps its previous value.
    if (QArea->isActive() && QArea->locate(QStringLiteral("fID"), Sender.value()))
        QBaseInfo->field(QStringLiteral("fAreaCode")).setValue(QArea->field(QStringLiteral("fCode")).asString());
}

void TfrmBaseCustomer::QBaseInfofCodeValidate(db::Field& Sender)
{
    // A duplicate shows the message and aborts silently, so the code is not accepted.
    if (!IsUnique(QStringLiteral("Code"), Sender.asString())) {
        ui::Messages::instance().plain(this, kDuplicateCode);
        db::abortSilently();
    }
}

void TfrmBaseCustomer::QBaseInfoBeforePost(db::DataSet& DataSet)
{
    ui::Messages& messages = ui::Messages::instance();
    // An empty code stops before the name is checked, and the base's checks run only when both are
    // filled.
    if (DataSet.field(QStringLiteral("fCode")).asString().isEmpty()) {
        messages.plain(this, kEmptyCode);
        db::abortSilently();
    }
    if (DataSet.field(QStringLiteral("fName")).asString().isEmpty()) {
        messages.plain(this, kEmptyName);
        db::abortSilently();
    }
    TfrmBaseInfoBase::QBaseInfoBeforePost(DataSet);
}

void TfrmBaseCustomer::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Reads acSave after the base has updated it for the new state, so the base call must come
    // first.
    const bool editing = acSave->isEnabled();
    setPagesReadOnly({Panel1, Panel2, Panel3, Panel4}, !editing);
    // The opening sums can be typed only while editing and only before the accounts are started.
    DBedtPaySum->setReadOnly(!editing || windowHost().accountStarted());
    DBedtRemain->setReadOnly(!editing || windowHost().accountStarted());
}
