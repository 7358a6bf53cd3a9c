/*
 * Builds the product window: a product-type tree on the left whose current node narrows the
 * product list, and on the right the tab pages of fields, the BOM and picture pages, and the
 * product grid. The constructor creates the helper data sets, actions and widgets, then calls
 * FormCreate, which opens those sets and the two pages, loads the list under the current node and
 * makes the shared search dialog. A save goes through the base class, which writes the sets from
 * WriteSets and calls WriteWithRow for the lines and the picture; a cancel drops them through the
 * beforeCancel hook. dsBaseInfoStateChange locks the tree and the grid during an edit and opens
 * the BOM and picture pages only for a product already stored.
 */
#include "BaseProduct.h"

#include "DbControls.h"
#include "DbGrid.h"
#include "DbLookupTree.h"
#include "DbTreeList.h"
#include "Errors.h"
#include "FormLayout.h"
#include "FrameHost.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "Texts.h"
#include "WindowHost.h"

#include <QFrame>
#include <QHash>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>

// A QPointer turns null by itself when the dialog is destroyed, so the checks in FormCreate and
// showEvent treat a closed dialog as gone; FormClose also clears it by hand.
QPointer<TfrmLookupProduct> frmLookupProduct;

namespace {

const QString kProductSql = QStringLiteral("Select * from tProduct");
// The :typeCode value comes from the current tree node in dxDBTreeList1ChangeNode; the clause
// makes '!' the escape character of the LIKE pattern.
const QString kTypeFilter = QStringLiteral(" Where fTypeCode like :typeCode escape '!'");
const QString kTypeTreeSql = QStringLiteral("Select fID,fParentID,fCode,fName from tProductType\nOrder by fCode");
// The picker's fName joins code and name with SQL's || operator, so a type with code A1 and name
// Tools is listed as "A1_Tools".
const QString kProductTypeSql =
    QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType");
const QString kUnitsSql = QStringLiteral("select * from tUnits");

const QString kEmptyCode = QStringLiteral("产品编号不能为空，请重新输入！");
const QString kEmptyName = QStringLiteral("产品名称不能为空，请重新输入！");
const QString kEmptyType = QStringLiteral("产品类别编号不能为空，请重新输入！");
const QString kEmptyUnits = QStringLiteral("计量单位不能为空，请重新输入！");
const QString kEmptyStatus = QStringLiteral("状态不能为空，请重新输入！");
const QString kEmptyPackage = QStringLiteral("是否组装不能为空，请重新输入！");

} // namespace

TfrmBaseProduct::TfrmBaseProduct(QWidget* owner) : TreeInfoForm(QStringLiteral("frmBaseProduct"), owner)
{
    setWindowTitle(QStringLiteral("产品基础资料"));
    db::Connection* connection = QBaseInfo->connection();
    QBaseInfo->setSql(kProductSql);
    QBaseInfo->afterInsert = [this](db::DataSet& set) { QBaseInfoAfterInsert(set); };
    // Whatever ends the edit of a product without saving it (取消, No at the close question, a
    // delete of a new product) discards its held lines and a picture not yet stored.
    QBaseInfo->beforeCancel = [this](db::DataSet&) { discardDetails(); };

    // Each helper set uses the product query's connection and has the window as its Qt parent, so
    // it is deleted together with the window.
    auto dataSet = [this, connection](const char* name, const QString& sql) {
        auto* set = new db::DataSet(connection, this);
        set->setObjectName(QLatin1String(name));
        set->setSql(sql);
        return set;
    };
    QTypeTree = dataSet("QTypeTree", kTypeTreeSql);
    // A move in the type tree reloads the product list for the new node.
    QTypeTree->afterScroll = [this](db::DataSet&) { ui::guarded(this, [this] { dxDBTreeList1ChangeNode(); }); };
    dsTypeTree = new db::DataSource(QTypeTree, this);
    QProductType = dataSet("QProductType", kProductTypeSql);
    dsProductType = new db::DataSource(QProductType, this);
    adoqUnits = dataSet("adoqUnits", kUnitsSql);
    dsUnits = new db::DataSource(adoqUnits, this);

    acFilter->setVisible(true);
    bindAction(acFilter, &TfrmBaseProduct::acFilterExecute);
    acCopy = ALToolbar->add(QStringLiteral("acCopy"), QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_L), 17);
    bindAction(acCopy, &TfrmBaseProduct::acCopyExecute);
    pmCopy = new QMenu(this);
    pmCopy->setObjectName(QStringLiteral("pmCopy"));
    pmCopy->addAction(acCopy);
    // Copy becomes the drop-down of the 新增 button: with MenuButtonPopup a click on the button
    // still adds a product, and the arrow opens pmCopy. If no acNew button is found, no drop-down
    // is added, but the acCopy action is still created with its Ctrl+L shortcut.
    if (QToolButton* newButton = ALToolbar->button(QStringLiteral("acNew"))) {
        newButton->setMenu(pmCopy);
        newButton->setPopupMode(QToolButton::MenuButtonPopup);
    }

    Splitter1 = splitClientArea();
    dxDBTreeList1 = new ui::DbTreeList(dsTypeTree, QStringLiteral("fID"), QStringLiteral("fParentID"),
                                       {ui::GridColumn{QStringLiteral("fCode"), QStringLiteral("类别代码"), 111},
                                        ui::GridColumn{QStringLiteral("fName"), QStringLiteral("类别名称"), 150}},
                                       Splitter1);
    dxDBTreeList1->setObjectName(QStringLiteral("dxDBTreeList1"));
    auto* right = new QSplitter(Qt::Vertical, Splitter1);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->setChildrenCollapsible(false);
    PageControl1 = new QTabWidget(right);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildPages();
    DBGrid1 = new ui::DbGrid(dsBaseInfo,
                             {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 81},
                              {QStringLiteral("fName"), QStringLiteral("产品名称"), 139},
                              {QStringLiteral("fSpec"), QStringLiteral("规格"), 77},
                              {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 32},
                              {QStringLiteral("fPrePrice"), QStringLiteral("单价"), 74},
                              {QStringLiteral("fbarcode"), QStringLiteral("条形码"), 76},
                              {QStringLiteral("fxs"), QStringLiteral("系数"), 47}},
                             right);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    styleListHeader(DBGrid1->horizontalHeader());
    // With stretch factors 0 and 1, the tree and the page control keep their sizes as the window
    // grows, and the product grid and the right side take the extra room.
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({273, 800});

    // The search columns are 15 and 25 average characters wide plus 8 pixels; an average width of
    // 7 gives 113 and 183.
    const int unit = fontMetrics().averageCharWidth();
    wwLookupDlg.Selected = {ui::GridColumn{QStringLiteral("fCode"), QStringLiteral("存货代码"), unit * 15 + 8},
                            ui::GridColumn{QStringLiteral("fName"), QStringLiteral("存货名称"), unit * 25 + 8}};

    // Runs last because it uses the tree, the pages and the sets built above.
    FormCreate();
}

void TfrmBaseProduct::buildPages()
{
    auto page = [this](const QString& title, const char* panelName) {
        auto* panel = new QFrame(PageControl1);
        panel->setObjectName(QLatin1String(panelName));
        PageControl1->addTab(panel, title);
        return panel;
    };
    Panel1 = page(QStringLiteral("基础资料1"), "Panel1");
    // Both field pages put their captions into fieldLabels_, and QBaseInfoAfterOpen hands the same
    // map to labelFields.
    FieldGrid page1(Panel1, fieldLabels_);
    buildCodeEdit(Panel1);
    page1.place(QStringLiteral("产品代码："), DBEdit1);
    page1.place(QStringLiteral("产品名称："), edit("fName", Panel1));
    page1.place(QStringLiteral("规    格："), edit("fSpec", Panel1));
    page1.place(QStringLiteral("产    地："), edit("fmodel", Panel1));
    page1.place(QStringLiteral("包装系数："), edit("fxs", Panel1));
    auto* notes = new ui::DbMemo(dsBaseInfo, QStringLiteral("fNotes"), Panel1);
    notes->setObjectName(QStringLiteral("DBMemo1"));
    // The memo is held to one edit's height with no scroll bar, so it lines up as one row of the
    // grid.
    notes->setFixedHeight(DBEdit1->sizeHint().height());
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page1.place(QStringLiteral("备    注："), notes);
    page1.place(QStringLiteral("电磁阀号："), edit("fdcf", Panel1));
    // The picker is bound to fTypeCode and assigns the chosen node's fCode, while its list shows
    // the "code_name" text from kProductTypeSql.
    buildNodePicker(QStringLiteral("fTypeCode"), dsProductType, Panel1);
    dxDBLookupTreeView1->setAssignField(QStringLiteral("fCode"));
    page1.place(QStringLiteral("产品类别："), dxDBLookupTreeView1);
    page1.place(QStringLiteral("条形码："), edit("fbarcode", Panel1));
    wwDBLookupCombo2 = new ui::LookupCombo(Panel1);
    wwDBLookupCombo2->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    wwDBLookupCombo2->setLookupSource(dsUnits);
    wwDBLookupCombo2->setLookupField(QStringLiteral("fName"));
    wwDBLookupCombo2->setDisplayField(QStringLiteral("fName"));
    wwDBLookupCombo2->setColumns(
        {{QStringLiteral("fName"), QStringLiteral("单位名称"), fontMetrics().averageCharWidth() * 10 + 8}});
    // List-only with no clear key: the unit can only be one of the names in tUnits, and because
    // the lookup field is fName, the name itself is written into fUnitsName.
    wwDBLookupCombo2->setListOnly(true);
    wwDBLookupCombo2->setAllowClearKey(false);
    wwDBLookupCombo2->setDataSource(dsBaseInfo, QStringLiteral("fUnitsName"));
    page1.place(QStringLiteral("计量单位："), wwDBLookupCombo2);
    page1.stretchBelow();

    Panel2 = page(QStringLiteral("基础资料2"), "Panel2");
    FieldGrid page2(Panel2, fieldLabels_);
    page2.place(QStringLiteral("零 售 价："), edit("fRetailPrice", Panel2));
    page2.place(QStringLiteral("成 本 价："), edit("fPrePrice", Panel2));
    page2.place(QStringLiteral("批 发 价："), edit("fWholePrice", Panel2));
    page2.place(QStringLiteral("参 考 价："), edit("fRefPrice", Panel2));
    page2.place(QStringLiteral("最小库存："), edit("fMinNum", Panel2));
    page2.place(QStringLiteral("最大库存："), edit("fMaxNum", Panel2));
    page2.place(QStringLiteral("最小金额："), edit("fMinSum", Panel2));
    page2.place(QStringLiteral("最大金额："), edit("fMaxSum", Panel2));
    auto* status = new ui::DbCheckBox(dsBaseInfo, QStringLiteral("fStatus"), QStringLiteral("启用"), Panel2);
    status->setObjectName(QStringLiteral("DBCheckBox1"));
    page2.place(QStringLiteral("状    态："), status);
    auto* package = new ui::DbCheckBox(dsBaseInfo, QStringLiteral("fIsPackage"), QStringLiteral("组装"), Panel2);
    package->setObjectName(QStringLiteral("DBCheckBox2"));
    page2.place(QStringLiteral("是否组装："), package);
    page2.stretchBelow();

    // Panel3 is an empty page; dsBaseInfoStateChange makes it read-only together with the other
    // two.
    Panel3 = page(QStringLiteral("基础资料3"), "Panel3");
    tsBom = new ProductBomPage(*this, PageControl1);
    PageControl1->addTab(tsBom, QStringLiteral("产品BOM"));
    tsPicture = new ProductPicturePage(*this, PageControl1);
    PageControl1->addTab(tsPicture, QStringLiteral("产品图样"));
    auto* info = new QWidget(PageControl1);
    info->setObjectName(QStringLiteral("tsInfo"));
    PageControl1->addTab(info, QStringLiteral("产品信息"));
}

void TfrmBaseProduct::FormCreate()
{
    if (!QTypeTree->isActive())
        QTypeTree->open();
    TfrmBaseInfoBase::FormCreate();
    // The base FormCreate runs before this line, and FBaseSQL is set to the plain product query
    // after it; dxDBTreeList1ChangeNode appends kTypeFilter to it on every reload.
    FBaseSQL = kProductSql;
    for (db::DataSet* set : {QProductType, adoqUnits})
        if (!set->isActive())
            set->open();
    tsBom->open();
    tsPicture->open();
    // Loads the list under the tree's current node once; later moves arrive through QTypeTree's
    // afterScroll.
    dxDBTreeList1ChangeNode();
    // Only one search dialog exists at a time: a second product window uses the one already there,
    // and showEvent shows it only from the window that owns it.
    if (!frmLookupProduct)
        frmLookupProduct = new TfrmLookupProduct(this);
    // Runs the picture page's data-change handler once by hand, for the product that is current
    // after the opens above.
    tsPicture->dsProductImageDataChange();
}

void TfrmBaseProduct::showEvent(QShowEvent* event)
{
    TfrmBaseInfoBase::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimising;
    // shown_ limits this set-up to the first show.
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    if (subWindow())
        subWindow()->showMaximized();
    // The search dialog comes up with the window.
    if (frmLookupProduct && frmLookupProduct->owner() == this)
        frmLookupProduct->showForm();
    activateWindow();
    if (subWindow())
        subWindow()->setFocus();
}

void TfrmBaseProduct::FormClose(CloseAction& Action)
{
    TfrmBaseInfoBase::FormClose(Action);
    // Clears the host's slot for this window and the shared dialog pointer, so the next product
    // window and its dialog are created anew.
    windowHost().windowSlot(QStringLiteral("frmBaseProduct")) = nullptr;
    frmLookupProduct = nullptr;
}

void TfrmBaseProduct::QBaseInfoAfterOpen(db::DataSet& DataSet)
{
    labelFields(DataSet, fieldLabels_);
    if (db::Field* f = DataSet.findField(QStringLiteral("fPrePrice")))
        f->displayFormat = QStringLiteral("0.0000");
    if (db::Field* f = DataSet.findField(QStringLiteral("fCode")))
        f->onChange = [](db::Field& code) { QBaseInfofCodeChange(code); };
}

// Trailing blanks are no part of a code (the views and the ERP import compare codes without
// them): a code is kept without them as soon as it is set. A stored code that has them keeps them
// until its code is edited, so that a product saved with them by another program still saves.
void TfrmBaseProduct::QBaseInfofCodeChange(db::Field& code)
{
    // Example: "AB12  " stops end at 4 and stores "AB12". That setValue fires onChange again, but
    // the second pass finds no trailing blank and writes nothing. A code made only of blanks
    // becomes empty, and QBaseInfoBeforePost then refuses it.
    QString text = code.asString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    if (end < text.size())
        code.setValue(text.left(end));
}

SearchDialog* TfrmBaseProduct::searchDialog() const
{
    return frmLookupProduct;
}

void TfrmBaseProduct::dxDBTreeList1ChangeNode()
{
    // An inactive tree passes an empty code to listUnderNode.
    listUnderNode(*QBaseInfo, FBaseSQL + kTypeFilter, QStringLiteral("typeCode"),
                  QTypeTree->isActive() ? QTypeTree->field(QStringLiteral("fCode")).asString() : QString());
}

void TfrmBaseProduct::acNewExecute()
{
    // Page 0 and the code edit get focus before the base append. Once QBaseInfoAfterInsert has
    // pre-filled the code, the caret is put at the start of it.
    PageControl1->setCurrentIndex(0);
    DBEdit1->setFocus();
    TfrmBaseInfoBase::acNewExecute();
    DBEdit1->setCursorPosition(0);
}

void TfrmBaseProduct::QBaseInfoAfterInsert(db::DataSet& DataSet)
{
    // A new product takes its type from the tree's current node: fTypeID, and the type code as
    // both fTypeCode and the starting fCode. With an empty or closed tree, fTypeID is 0 and both
    // codes are empty.
    const bool hasType = QTypeTree->isActive() && !QTypeTree->isEmpty();
    const QString typeCode = hasType ? QTypeTree->field(QStringLiteral("fCode")).asString() : QString();
    DataSet.field(QStringLiteral("fTypeID")).setValue(hasType ? QTypeTree->field(QStringLiteral("fID")).asInteger() : 0);
    DataSet.field(QStringLiteral("fTypeCode")).setValue(typeCode);
    DataSet.field(QStringLiteral("fCode")).setValue(typeCode);
    DataSet.field(QStringLiteral("fStatus")).setValue(true);
    DataSet.field(QStringLiteral("fIsPackage")).setValue(true);
    PageControl1->setCurrentIndex(0);
    DBEdit1->setFocus();
    DBEdit1->setCursorPosition(0);
}

void TfrmBaseProduct::acCopyExecute()
{
    // Every value is read before append, because append makes the new row current. On an empty
    // list each value falls back to an empty string, 0 or false.
    const db::DataSet& p = *QBaseInfo;
    auto text = [&p](const char* name) { return p.field(QLatin1String(name)).asString(); };
    auto number = [&p](const char* name) { return p.field(QLatin1String(name)).asFloat(); };
    auto flag = [&p](const char* name) { return p.field(QLatin1String(name)).asBoolean(); };
    const char* texts[] = {"fName", "fEnglishName", "fSpec", "fColor", "fUnitsName", "fLevel"};
    const char* numbers[] = {"fRetailPrice", "fPrePrice", "fWholePrice", "fRefPrice",
                             "fMinNum",      "fMaxNum",   "fMinSum",     "fMaxSum"};
    QList<QPair<QString, QVariant>> values;
    for (const char* name : texts)
        values.append({QLatin1String(name), p.isEmpty() ? QString() : text(name)});
    values.append({QStringLiteral("fTypeID"), p.isEmpty() ? 0 : p.field(QStringLiteral("fTypeID")).asInteger()});
    for (const char* name : numbers)
        values.append({QLatin1String(name), p.isEmpty() ? 0.0 : number(name)});
    values.append({QStringLiteral("fStatus"), !p.isEmpty() && flag("fStatus")});
    values.append({QStringLiteral("fIsPackage"), !p.isEmpty() && flag("fIsPackage")});
    values.append({QStringLiteral("fNotes"), p.isEmpty() ? QString() : text("fNotes")});

    // append runs QBaseInfoAfterInsert, which fills the type fields and fCode from the tree. The
    // loop then overwrites only the listed fields, so fCode and fTypeCode keep what that hook set.
    QBaseInfo->append();
    for (const auto& [name, value] : std::as_const(values))
        QBaseInfo->field(name).setValue(value);
}

void TfrmBaseProduct::QBaseInfoBeforePost(db::DataSet& DataSet)
{
    const struct {
        const char* field;
        const QString& message;
    } required[] = {{"fCode", kEmptyCode},     {"fName", kEmptyName},     {"fTypeID", kEmptyType},
                    {"fUnitsName", kEmptyUnits}, {"fStatus", kEmptyStatus}, {"fIsPackage", kEmptyPackage}};
    // The fields are checked in this order; an empty one shows its message and aborts the post
    // through db::abortSilently before the base checks run.
    for (const auto& r : required) {
        if (DataSet.field(QLatin1String(r.field)).asString().isEmpty()) {
            ui::Messages::instance().plain(this, r.message);
            db::abortSilently();
        }
    }
    TfrmBaseInfoBase::QBaseInfoBeforePost(DataSet);
}

// The lines and the picture go with the product row, in its transaction and after its checks.
void TfrmBaseProduct::acSaveExecute()
{
    // With no edit in progress nothing is saved, so the BOM lines and the picture are never
    // written on their own.
    if (!QBaseInfo->isEditing())
        return;
    TfrmBaseInfoBase::acSaveExecute();
}

QList<db::DataSet*> TfrmBaseProduct::WriteSets()
{
    // The product set comes first, then the BOM lines and the picture; all three are the sets the
    // base save writes.
    return {QBaseInfo, tsBom->QBOM, tsPicture->QProductImage};
}

void TfrmBaseProduct::WriteWithRow()
{
    // Posts the held BOM lines and the picture with the product row.
    tsBom->writeLines();
    tsPicture->post();
}

void TfrmBaseProduct::QBaseInfoAfterPost(db::DataSet& DataSet)
{
    TfrmBaseInfoBase::QBaseInfoAfterPost(DataSet);
    tsBom->refreshParts();
}

void TfrmBaseProduct::acCancelExecute()
{
    // Only OK goes on; Cancel leaves the edit as it is.
    if (!askOkCancel(this, texts::confirmCancel))
        return;
    cancelShowingStored();
}

void TfrmBaseProduct::discardDetails()
{
    tsBom->discard();
    tsPicture->discard();
}

void TfrmBaseProduct::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Editing is read from acSave, which the base handler has just set, so this has to run after
    // it.
    const bool editing = acSave->isEnabled();
    acCopy->setEnabled(FCanNew && !editing);
    dxDBTreeList1->setEnabled(!editing);
    DBGrid1->setEnabled(!editing);
    setPagesReadOnly({Panel1, Panel2, Panel3}, !editing);
    // A new row has a null fID until its first save, so BOM lines and the picture are enabled only
    // for a stored product being edited; the BOM page also receives the plain editing flag.
    const bool saved = QBaseInfo->isActive() && QBaseInfo->recNo() >= 0
                       && !QBaseInfo->field(QStringLiteral("fID")).isNull();
    const bool lines = editing && saved;
    tsBom->enableFor(editing, lines);
    tsPicture->enableFor(lines);
}
