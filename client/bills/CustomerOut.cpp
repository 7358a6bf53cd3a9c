/*
 * Implements the delivery-note window (送货单) on top of TfrmBillBase. Master notes come from
 * vCustomerOut and their lines from tSellOutSub, with lookups into the customer, depot,
 * sell-order, seller and car-number lists. The constructor, in this order, creates the lookup
 * datasets on the host connection, sets up the master and detail fields, opens the datasets, binds
 * field events, registers the report datasets, builds the header and the lines grid, and calls
 * FormCreate. If FormCreate cannot open its lists, failed_ makes showTopLevel do nothing and the
 * window deletes itself. The six-line limit is checked when a line is inserted and again against
 * the stored lines before commit.
 */
#include "CustomerOut.h"

#include "ImportSellOut.h"
#include "LookupCustomerOut.h"
#include "NotePrinting.h"

#include "ActionList.h"
#include "DataGrid.h"
#include "DbControls.h"
#include "EnterMovesOn.h"
#include "GridFooter.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "ReportEngine.h"
#include "CustomerFilter.h"
#include "FrameHost.h"
#include "WindowHost.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>


namespace {

const QString kCaption = QStringLiteral("送货单");
// The master query has no order of its own; the backward slice reading set in the constructor
// supplies the newest-first order.
const QString kMasterSql = QStringLiteral("Select * from vCustomerOut ");
const QString kDetailSql = QStringLiteral("select * from tSellOutSub where fID=:fID");
const QString kCustomerSql = QStringLiteral("Select fID,fCode,fName,fAddress,fTel from tCustomer\norder by fName");
const QString kStorageSql = QStringLiteral("select fID,fCode,fName from tStorage Order by fCode");
const QString kSellOrderSql = QStringLiteral("Select fID,fNO,fCustomerID from vSOWorking");
const QString kSellerSql = QStringLiteral("Select fCode,fName from tseller order by fCode");
const QString kShchSql = QStringLiteral("Select * FROM VIEW_SHCH ORDER BY fShch");
// :CustomerID is filled in by QMasterfCustomerIDValidate before each read.
const QString kAccountSql = QStringLiteral("Select fPaySum,fRemain\nfrom tAccountC where fCustomerID=:CustomerID");

const QString kOpenFailed = QStringLiteral("连接数据表失败!");
const QString kNoCustomer = QStringLiteral("请指定客户！");
const QString kNoDepot = QStringLiteral("请指定出货仓库！");
const QString kTooManyLines = QStringLiteral("每张送货单最多开6条！");
const QString kNoSellOrder = QStringLiteral("无此销售订单！");
// %1 is filled with the text typed into the list-only box that did not match any row.
const QString kUnknownCustomer = QStringLiteral("客户编号“%1”不存在，请重新输入或双击选择客户。");
const QString kUnknownDepot = QStringLiteral("出货仓库“%1”不存在，请从列表中选择。");

// Used both by QDetailBeforeInsert, for the lines in memory, and by QMasterBeforeCommit, for the
// stored lines.
constexpr int kMaxLines = 6;
// The number of notes read in the first slice, before the older ones follow.
constexpr int kFirstNotes = 100;
const QString kStoredLinesSql = QStringLiteral("select count(*) from tSellOutSub where fID = :id");
// Assigned to FBillType in FormCreate.
constexpr int kBillType = 2;
// The depot id put on every new note in QMasterAfterInsert.
constexpr int kDefaultDepot = 31;

// Works on a set in either state: it reads an open set again and opens a closed one.
void reread(db::DataSet* set)
{
    if (set->isActive())
        set->requery();
    else
        set->open();
}

// A right-aligned caption, so that it lines up against the control to its right in the header
// grid.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Uses the default window name and master query. The second constructor lets a caller give another
// name and query.
TfrmCustomerOut::TfrmCustomerOut(QWidget* owner) : TfrmCustomerOut(QStringLiteral("frmCustomerOut"), kMasterSql, owner)
{
}

TfrmCustomerOut::TfrmCustomerOut(const QString& formName, const QString& masterSql, QWidget* owner)
    : TfrmBillBase(formName, owner)
{
    setWindowTitle(kCaption);
    resize(1024, 727);
    // Enter in this window reaches the focused control (the lines grid moves on by itself).
    if (auto* enter = findChild<ui::EnterMovesOn*>(QString(), Qt::FindDirectChildrenOnly))
        enter->setCheck([] { return false; });

    // Every list dataset here uses the same connection as the host, through the helper below that
    // parents each set to this window.
    db::Connection* connection = frameHost().connection();
    auto dataSet = [&](const char* name, const QString& sql) {
        auto* set = new db::DataSet(connection, this);
        set->setObjectName(QLatin1String(name));
        set->setSql(sql);
        return set;
    };
    QCustomer = dataSet("QCustomer", kCustomerSql);
    dsCustomer = new db::DataSource(QCustomer, this);
    QStorage = dataSet("QStorage", kStorageSql);
    dsStorage = new db::DataSource(QStorage, this);
    QSellOrder = dataSet("QSellOrder", kSellOrderSql);
    Qseller = dataSet("Qseller", kSellerSql);
    dsSeller = new db::DataSource(Qseller, this);
    QSHCH = dataSet("QSHCH", kShchSql);
    dsSHCH = new db::DataSource(QSHCH, this);
    QAccountC = dataSet("QAccountC", kAccountSql);
    // Starts with no query; below it is registered as the report's detail dataset, Rpt_Detail.
    Qprint = dataSet("Qprint", QString());
    grpt = new report::Report(this);
    grpt->setObjectName(QStringLiteral("grpt"));
    // Printing goes without the print dialog.
    grpt->showPrintDialog = false;
    printing_ = std::make_unique<NotePrinting>(*this);

    QMaster->setObjectName(QStringLiteral("QMaster"));
    QMaster->setSql(masterSql);
    // The window opens at the newest note: the notes are read newest first by their id, and the
    // older ones come in front while the user works. A search reads its own order from the start.
    QMaster->setReadInSlices(kFirstNotes);
    QMaster->setReadBackwards(QStringLiteral("fID"));
    // All four customer lookups go from fCustomerID to QCustomer.fID, so one customer change
    // updates the code, name, address and phone shown.
    QMaster->addLookupField(QStringLiteral("sCustomerCode"), QCustomer, QStringLiteral("fCustomerID"),
                            QStringLiteral("fID"), QStringLiteral("fCode"));
    QMaster->addLookupField(QStringLiteral("sCustomerName"), QCustomer, QStringLiteral("fCustomerID"),
                            QStringLiteral("fID"), QStringLiteral("fName"));
    QMaster->addLookupField(QStringLiteral("Sadd"), QCustomer, QStringLiteral("fCustomerID"), QStringLiteral("fID"),
                            QStringLiteral("fAddress"));
    QMaster->addLookupField(QStringLiteral("stel"), QCustomer, QStringLiteral("fCustomerID"), QStringLiteral("fID"),
                            QStringLiteral("fTel"));
    // addLookupField returns the new field, so its label, used in messages, can be set in the same
    // statement.
    QMaster->addLookupField(QStringLiteral("sOutDepotName"), QStorage, QStringLiteral("fOutDepot"),
                            QStringLiteral("fID"), QStringLiteral("fName"))
        .displayLabel = QStringLiteral("出货仓库");
    QMaster->addLookupField(QStringLiteral("sSONO"), QSellOrder, QStringLiteral("fSOID"), QStringLiteral("fID"),
                            QStringLiteral("fNO"))
        .displayLabel = QStringLiteral("销售单号");

    QDetail->setObjectName(QStringLiteral("QDetail"));
    QDetail->setSql(kDetailSql);
    // rSumPrice is not stored; QDetailCalcFields fills it for each line.
    QDetail->addCalculatedField(QStringLiteral("rSumPrice"), db::FieldType::Float);
    auto productLookup = [this](const char* name, const char* result) {
        QDetail->addLookupField(QLatin1String(name), QProducts, QStringLiteral("fResID"), QStringLiteral("fID"),
                                QLatin1String(result));
    };
    productLookup("sCode", "fCode");
    productLookup("sName", "fName");
    productLookup("sSpec", "fSpec");
    productLookup("sColor", "fColor");
    productLookup("sUnitsName", "fUnitsName");
    QDetail->beforeInsert = [this](db::DataSet&) { QDetailBeforeInsert(); };
    QDetail->onCalcFields = [this](db::DataSet&) { QDetailCalcFields(); };

    // The datasets that open with the window; a failure here means no window at all.
    for (db::DataSet* set : {QProducts, QCustomer, QStorage, QSellOrder, QMaster, QDetail})
        set->open();
    bindFields();
    // The report sees the printed lines, the current notes and the company data under these names,
    // and it repeats over Rpt_Detail.
    grpt->addDataset(QStringLiteral("Rpt_Detail"), Qprint);
    grpt->addDataset(QStringLiteral("rpt_master"), QMaster);
    grpt->addDataset(QStringLiteral("rmdb_COMPANY"), windowHost().companyInfo());
    grpt->setMainDataset(QStringLiteral("Rpt_Detail"));

    // FormCreate runs last, after the controls exist, because its failure path deletes the window.
    buildHeader();
    buildLines();
    FormCreate();
}

TfrmCustomerOut::~TfrmCustomerOut() = default;

// Field hooks and labels are set here, after the datasets have been opened by the constructor.
void TfrmCustomerOut::bindFields()
{
    QMaster->field(QStringLiteral("fCustomerID")).onValidate = [this](db::Field&) { QMasterfCustomerIDValidate(); };
    QMaster->field(QStringLiteral("fSOID")).onValidate = [this](db::Field&) { QMasterfSOIDValidate(); };
    // Messages about what the user typed name the boxes as the window labels them.
    QMaster->field(QStringLiteral("fRemarks")).displayLabel = QStringLiteral("备注");
    QMaster->field(QStringLiteral("fHandWorkNO")).displayLabel = QStringLiteral("订单号");

    auto label = [this](const char* name, const QString& text, const QString& format = {}, bool visible = true) {
        db::Field& f = QDetail->field(QLatin1String(name));
        f.displayLabel = text;
        f.displayFormat = format;
        f.visible = visible;
    };
    // The key columns, fMoney, fSOQty and fPrePrice are hidden; the grid shows the computed
    // rSumPrice as 金额 instead.
    label("fID", QString(), {}, false);
    label("fResID", QString(), {}, false);
    label("fQty", QStringLiteral("数量"));
    label("fUnitPrice", QStringLiteral("单价"), QStringLiteral("0.00"));
    label("fMoney", QStringLiteral("金额"), {}, false);
    label("rSumPrice", QStringLiteral("金额"), QStringLiteral("0.00"));
    label("fSOQty", QStringLiteral("用友数量"), {}, false);
    label("fPrePrice", QStringLiteral("成本单价"), {}, false);
    // A price change rewrites the stored amount at once, not only when the line is posted.
    QDetail->field(QStringLiteral("fUnitPrice")).onChange = [this](db::Field&) { QDetailfUnitPriceChange(); };
}

void TfrmCustomerOut::buildHeader()
{
    lblBillCaption->setText(kCaption);
    // This assumes pnlTop already has a grid layout. The note's boxes go in a nested grid in its
    // row 1, across three columns.
    auto* top = static_cast<QGridLayout*>(pnlTop->layout());
    auto* body = new QGridLayout;
    body->setHorizontalSpacing(6);
    body->setVerticalSpacing(6);
    top->addLayout(body, 1, 0, 1, 3);

    auto combo = [this](const char* name, const QString& field) {
        auto* box = new ui::LookupCombo(pnlTop);
        box->setObjectName(QLatin1String(name));
        box->setDataSource(dsMaster, field);
        return box;
    };
    auto edit = [this](const char* name, const QString& field, bool tabStop = true) {
        auto* box = new ui::DbEdit(dsMaster, field, pnlTop);
        box->setObjectName(QLatin1String(name));
        if (!tabStop)
            box->setFocusPolicy(Qt::ClickFocus);
        return box;
    };

    // The customer box stores fID and shows fCode. It accepts only listed codes and has no clear
    // key, and unknown text is reported with kUnknownCustomer.
    wwDBLookupCombo2 = combo("wwDBLookupCombo2", QStringLiteral("fCustomerID"));
    wwDBLookupCombo2->setLookupSource(dsCustomer);
    wwDBLookupCombo2->setLookupField(QStringLiteral("fID"));
    wwDBLookupCombo2->setDisplayField(QStringLiteral("fCode"));
    wwDBLookupCombo2->setColumns({{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                                  {QStringLiteral("fName"), QStringLiteral("名称"), 200}});
    wwDBLookupCombo2->setListOnly(true);
    wwDBLookupCombo2->setAllowClearKey(false);
    wwDBLookupCombo2->setUnknownText(kUnknownCustomer);

    // The depot box stores the depot's fID but shows its name; like the customer box, it accepts
    // only listed values.
    wwDBLookupCombo3 = combo("wwDBLookupCombo3", QStringLiteral("fOutDepot"));
    wwDBLookupCombo3->setLookupSource(dsStorage);
    wwDBLookupCombo3->setLookupField(QStringLiteral("fID"));
    wwDBLookupCombo3->setDisplayField(QStringLiteral("fName"));
    wwDBLookupCombo3->setColumns({{QStringLiteral("fName"), QStringLiteral("仓库名称"), 150},
                                  {QStringLiteral("fCode"), QStringLiteral("仓库编码"), 80}});
    wwDBLookupCombo3->setListOnly(true);
    wwDBLookupCombo3->setAllowClearKey(false);
    wwDBLookupCombo3->setUnknownText(kUnknownDepot);

    // The seller box drops down by itself, accepts text not in the list and can be cleared. The
    // fseller field is written separately in DBLK_SELLERCloseUp.
    DBLK_SELLER = combo("DBLK_SELLER", QStringLiteral("fsellercode"));
    DBLK_SELLER->setLookupSource(dsSeller);
    DBLK_SELLER->setLookupField(QStringLiteral("fName"));
    DBLK_SELLER->setDisplayField(QStringLiteral("fName"));
    DBLK_SELLER->setColumns({{QStringLiteral("fCode"), QStringLiteral("编号"), 60},
                             {QStringLiteral("fName"), QStringLiteral("姓名"), 100}});
    DBLK_SELLER->setShowTitles(false);
    DBLK_SELLER->setListOnly(false);
    DBLK_SELLER->setAutoDropDown(true);
    DBLK_SELLER->setAllowClearKey(true);

    wwDBRichEdit1 = new ui::DbMemo(dsMaster, QStringLiteral("fRemarks"), pnlTop);
    wwDBRichEdit1->setObjectName(QStringLiteral("wwDBRichEdit1"));
    wwDBRichEdit1->setProperty("richEdit", true);
    wwDBRichEdit1->setFixedSize(601, 44);

    // The read-only views (customer name, seller, phone, address) take focus only by mouse, so Tab
    // passes them by.
    wwDBEdit1 = edit("wwDBEdit1", QStringLiteral("sCustomerName"), false);
    wwDBEdit2 = edit("wwDBEdit2", QStringLiteral("fHandWorkNO"));
    Button1 = new QPushButton(QStringLiteral("设计"), pnlTop);
    Button1->setObjectName(QStringLiteral("Button1"));
    wwDBEdit3 = edit("wwDBEdit3", QStringLiteral("fseller"), false);

    // The car number is stored as typed; the list only offers the numbers already known.
    wwDBLookupCombo4 = combo("wwDBLookupCombo4", QStringLiteral("fShch"));
    wwDBLookupCombo4->setLookupSource(dsSHCH);
    wwDBLookupCombo4->setLookupField(QStringLiteral("fShch"));
    wwDBLookupCombo4->setDisplayField(QStringLiteral("fShch"));
    wwDBLookupCombo4->setColumns({{QStringLiteral("fShch"), QStringLiteral("送货车号"), 150}});
    wwDBLookupCombo4->setListOnly(false);
    wwDBLookupCombo4->setAutoDropDown(true);
    wwDBLookupCombo4->setAllowClearKey(true);

    wwDBEdit4 = edit("wwDBEdit4", QStringLiteral("stel"), false);
    wwDBEdit5 = edit("wwDBEdit5", QStringLiteral("Sadd"), false);
    CheckBox1 = new QCheckBox(QStringLiteral("预览"), pnlTop);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(false);

    // The seller list and the seller name share the one grid cell, half each.
    auto* seller = new QHBoxLayout;
    seller->setSpacing(4);
    seller->addWidget(DBLK_SELLER, 1);
    seller->addWidget(wwDBEdit3, 1);

    body->addWidget(caption(QStringLiteral("客户编号："), pnlTop), 0, 0);
    body->addWidget(wwDBLookupCombo2, 0, 1);
    body->addWidget(caption(QStringLiteral("客户名称："), pnlTop), 0, 2);
    body->addWidget(wwDBEdit1, 0, 3);
    body->addWidget(caption(QStringLiteral("联系电话："), pnlTop), 0, 4);
    body->addWidget(wwDBEdit4, 0, 5);
    body->addWidget(caption(QStringLiteral("出货仓库："), pnlTop), 1, 0);
    body->addWidget(wwDBLookupCombo3, 1, 1);
    body->addWidget(caption(QStringLiteral("地址："), pnlTop), 1, 2);
    body->addWidget(wwDBEdit5, 1, 3, 1, 3);
    body->addWidget(caption(QStringLiteral("业务员："), pnlTop), 2, 0);
    body->addLayout(seller, 2, 1);
    body->addWidget(caption(QStringLiteral("订单号："), pnlTop), 2, 2);
    body->addWidget(wwDBEdit2, 2, 3);
    body->addWidget(caption(QStringLiteral("送货车号："), pnlTop), 2, 4);
    body->addWidget(wwDBLookupCombo4, 2, 5);
    body->addWidget(caption(QStringLiteral("备　　注："), pnlTop), 3, 0);
    // The remarks box keeps its fixed 601×44 size, aligned left across three columns.
    body->addWidget(wwDBRichEdit1, 3, 1, 1, 3, Qt::AlignLeft);
    auto* extras = new QHBoxLayout;
    extras->addStretch(1);
    extras->addWidget(CheckBox1);
    extras->addWidget(Button1);
    body->addLayout(extras, 3, 4, 1, 2);
    // Only the control columns stretch, so the captions keep their natural width.
    body->setColumnStretch(1, 2);
    body->setColumnStretch(3, 2);
    body->setColumnStretch(5, 2);

    // The tab chain follows the order of entry, not the grid layout.
    QWidget::setTabOrder(wwDBLookupCombo2, wwDBLookupCombo3);
    QWidget::setTabOrder(wwDBLookupCombo3, DBLK_SELLER);
    QWidget::setTabOrder(DBLK_SELLER, wwDBRichEdit1);
    QWidget::setTabOrder(wwDBRichEdit1, wwDBEdit2);
    QWidget::setTabOrder(wwDBEdit2, Button1);
    QWidget::setTabOrder(Button1, wwDBLookupCombo4);
    QWidget::setTabOrder(wwDBLookupCombo4, CheckBox1);

    // Each handler runs through run(), like the base window's actions.
    connect(wwDBLookupCombo2, &ui::LookupCombo::doubleClicked, this,
            [this] { run([this] { wwDBLookupCombo2DblClick(); }); });
    connect(DBLK_SELLER, &ui::LookupCombo::closedUp, this, [this] { run([this] { DBLK_SELLERCloseUp(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { run([this] { Button1Click(); }); });

    // The bottom panel shows the maker beside the date; the divider after 引入 goes.
    lblMaker->setVisible(true);
    wwDBEdtMaker->setVisible(true);
    // The action is found by its object name, so this line depends on the base tool bar keeping
    // that name.
    for (QAction* a : ToolBar->actions())
        if (a->objectName() == QLatin1String("ToolButton3"))
            a->setVisible(false);
}

void TfrmCustomerOut::buildLines()
{
    QFont font = wwDGDetail->font();
    font.setPixelSize(16);
    wwDGDetail->setFont(font);
    wwDGDetail->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Widths count in digit widths of the 16 px font, with 8 px of padding. Example: with a 9 px
    // '0', the code column is 15 × 9 + 8 = 143 px.
    const int unit = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    auto column = [unit](const char* field, const QString& title, int chars) {
        ui::GridColumn c;
        c.field = QLatin1String(field);
        c.title = title;
        c.width = chars * unit + 8;
        return c;
    };
    wwDGDetail->setColumns({column("sCode", QStringLiteral("产品代码"), 15),
                            column("sName", QStringLiteral("产品名称"), 20),
                            column("sSpec", QStringLiteral("规格"), 10),
                            column("sColor", QStringLiteral("颜色"), 8),
                            column("sUnitsName", QStringLiteral("单位"), 13),
                            column("fQty", QStringLiteral("数量"), 11),
                            column("fUnitPrice", QStringLiteral("单价"), 11),
                            column("rSumPrice", QStringLiteral("金额"), 12)});

    // The drop-down's headers are the product columns' own captions.
    wwDBLKProductCode.columns = {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 15 * unit},
                                 {QStringLiteral("fName"), QStringLiteral("产品名称"), 20 * unit},
                                 {QStringLiteral("fColor"), QStringLiteral("颜色"), 10 * unit},
                                 {QStringLiteral("fSpec"), QStringLiteral("规格"), 10 * unit}};
    // Column 0, the product code, edits through the product drop-down defined just above.
    wwDGDetail->setColumnLookup(0, wwDBLKProductCode);

    dxDGSumFooter->setCaption(0, QStringLiteral("合计："));
    // Indexes 5 and 7 are the 数量 and 金额 columns in the order set above. The money sum reads the
    // stored fMoney, not the calculated rSumPrice.
    dxDGSumFooter->setSum(5, QStringLiteral("fQty"), QStringLiteral("0.00"));
    dxDGSumFooter->setSum(7, QStringLiteral("fMoney"), QStringLiteral("0.00"));
}

void TfrmCustomerOut::FormCreate()
{
    // The base class runs first, so FBillType set here is not overwritten by it.
    TfrmBillBase::FormCreate();
    FBillType = kBillType;
    try {
        if (!QStorage->isActive())
            QStorage->open();
        if (!Qseller->isActive())
            Qseller->open();
        reread(QSHCH);
        // Moves to the last row of the master, not the first.
        QMaster->last();
    } catch (const std::exception& e) {
        ui::Messages::instance().dialog(this, kOpenFailed + QStringLiteral("\r\n") + ui::errorText(e), ui::Icon::Error,
                                        ui::Button::Ok);
        // The constructor still returns normally, so failed_ is how showTopLevel later learns not
        // to show anything.
        failed_ = true;
        releaseWindowSlot(QStringLiteral("frmCustomerOut"), this);
        frameHost().showMainToolBar();
        // Deferred, so the object stays valid until the constructor and its caller have returned.
        deleteLater();
    }
}

void TfrmCustomerOut::showTopLevel()
{
    // A window that failed in FormCreate is already on its way to deletion.
    if (failed_)
        return;
    // The older notes wait for the first screen to be painted.
    if (!QMaster->isComplete()) {
        // Reading of further slices pauses while the first screen is built, and event() releases
        // the pause.
        QMaster->holdSlices(true);
        slicesHeld_ = true;
    }
    // Maximized as it is shown: laid out and painted once, not first at its own size.
    setWindowState(windowState() | Qt::WindowMaximized);
    TfrmBillBase::showTopLevel();
    showMaximized();
}

bool TfrmCustomerOut::event(QEvent* e)
{
    // The window paints before its children; the read goes on once the whole screen is done.
    if (slicesHeld_ && (e->type() == QEvent::Paint || e->type() == QEvent::Hide)) {
        slicesHeld_ = false;
        QMaster->holdSlices(false);
    }
    return TfrmBillBase::event(e);
}

void TfrmCustomerOut::FormClose(CloseAction& action)
{
    // After the base close, the window's named slot is freed, so the next open creates a new
    // window.
    TfrmBillBase::FormClose(action);
    releaseWindowSlot(QStringLiteral("frmCustomerOut"), this);
    // The next 查找, from any note window, creates a new search; one owned by this window goes with it.
    frmLookupCustomerOut = nullptr;
}

void TfrmCustomerOut::acNewExecute()
{
    TfrmBillBase::acNewExecute();
    // New car numbers saved with the previous note show in the list of the next one.
    reread(QSHCH);
}

void TfrmCustomerOut::acFindExecute()
{
    // Created once, as a child of this window, and reused on every later 查找.
    if (!frmLookupCustomerOut)
        frmLookupCustomerOut = new TfrmLookupCustomerOut(this);
    frmLookupCustomerOut->showForm();
}

void TfrmCustomerOut::acImportExecute()
{
    // The import window is modal, and its reference is kept in the main window's slot under
    // frmImportSellOut.
    ShowModalForm(&TfrmImportSellOut::create, this, windowHost().windowSlot(QStringLiteral("frmImportSellOut")));
}

void TfrmCustomerOut::acPrintExecute()
{
    // Printing and report design are both handed to NotePrinting.
    printing_->print();
}

void TfrmCustomerOut::Button1Click()
{
    printing_->design();
}

void TfrmCustomerOut::QMasterAfterInsert()
{
    TfrmBillBase::QMasterAfterInsert();
    // The base defaults are set first; then every new note gets out type "1" and the default
    // depot.
    QMaster->field(QStringLiteral("fOutType")).setValue(QStringLiteral("1"));
    QMaster->field(QStringLiteral("fOutDepot")).setValue(kDefaultDepot);
}

void TfrmCustomerOut::QMasterBeforePost()
{
    // Both checks come before the base rules, and throwing stops the post with the named message.
    if (QMaster->field(QStringLiteral("fCustomerID")).isNull())
        throw db::Exception(kNoCustomer);
    if (QMaster->field(QStringLiteral("fOutDepot")).isNull())
        throw db::Exception(kNoDepot);
    TfrmBillBase::QMasterBeforePost();
}

// The customer box is the control returned as this window's first field.
QWidget* TfrmCustomerOut::FirstField()
{
    return wwDBLookupCombo2;
}

// The limit holds for the lines as stored: another window may have added lines to this note.
void TfrmCustomerOut::QMasterBeforeCommit()
{
    // The count runs on the master's connection before the commit ends. Example: 6 stored lines
    // pass, and 7 throw, so the commit does not go through.
    TfrmBillBase::QMasterBeforeCommit();
    const int stored = QMaster->connection()
                           ->scalar(kStoredLinesSql, {{"id", QMaster->field(QStringLiteral("fID")).value()}})
                           .toInt();
    if (stored > kMaxLines)
        throw db::Exception(kTooManyLines);
}

void TfrmCustomerOut::QMasterfCustomerIDValidate()
{
    // The account of the newly chosen customer is read. A customer without an account row gets 0
    // for both the amount paid and the balance.
    QAccountC->param(QStringLiteral("CustomerID")).value = QMaster->field(QStringLiteral("fCustomerID")).value();
    reread(QAccountC);
    const bool found = !QAccountC->isEmpty();
    QMaster->field(QStringLiteral("fPaySum")).setValue(found ? QAccountC->field(QStringLiteral("fPaySum")).asFloat() : 0.0);
    QMaster->field(QStringLiteral("fRemain")).setValue(found ? QAccountC->field(QStringLiteral("fRemain")).asFloat() : 0.0);
}

void TfrmCustomerOut::QMasterfSOIDValidate()
{
    const QVariant order = QMaster->field(QStringLiteral("fSOID")).value();
    // The result holds both named fields, fID first, so element 1 is the customer of the order.
    const QVariant customer =
        QSellOrder->lookup(QStringLiteral("fID"), {order}, QStringLiteral("fID;fCustomerID"));
    // An order id not in vSOWorking throws, so the typed order is refused and the customer stays
    // as it was.
    if (customer.isNull() || !customer.isValid())
        throw db::Exception(kNoSellOrder);
    QMaster->field(QStringLiteral("fCustomerID")).setValue(customer.toList().value(1));
}

void TfrmCustomerOut::wwDBLookupCombo2DblClick()
{
    // The filter is offered only while the note is being edited.
    if (!QMaster->isEditing())
        return;
    if (!frmCustomerFilter)
        frmCustomerFilter = new TfrmCustomerFilter(this);
    frameHost().runModal(*frmCustomerFilter);
    // A SelectedID above zero after the dialog becomes the note's customer; zero or less changes
    // nothing.
    if (SelectedID > 0)
        QMaster->field(QStringLiteral("fCustomerID")).setValue(SelectedID);
}

void TfrmCustomerOut::DBLK_SELLERCloseUp()
{
    // Without an edit in progress the box cannot have changed anything.
    if (!QMaster->isEditing())
        return;
    db::Field& seller = QMaster->field(QStringLiteral("fseller"));
    // The name comes from the current row of Qseller, the row the list closed on.
    if (!DBLK_SELLER->text().isEmpty())
        seller.setValue(Qseller->field(QStringLiteral("fName")).asString());
    else
        seller.setValue(QStringLiteral("")); // empty, not null
}

void TfrmCustomerOut::QDetailBeforeInsert()
{
    // The test comes before the insert. Example: with 6 lines in memory a seventh is refused and
    // no new row is made.
    if (QDetail->recordCount() >= kMaxLines)
        throw db::Exception(kTooManyLines);
}

void TfrmCustomerOut::QDetailBeforePost()
{
    TfrmBillBase::QDetailBeforePost();
    // The amount is stored when the line is posted, so fMoney holds the price change and any other
    // edit made to the line.
    QDetail->field(QStringLiteral("fMoney")).setValue(lineAmount(*QDetail));
}

void TfrmCustomerOut::QDetailCalcFields()
{
    // The displayed amount uses the same lineAmount as the stored fMoney, so the two agree for
    // lines as they are read.
    QDetail->field(QStringLiteral("rSumPrice")).setValue(lineAmount(*QDetail));
}

void TfrmCustomerOut::QDetailfUnitPriceChange()
{
    QDetail->field(QStringLiteral("fMoney")).setValue(lineAmount(*QDetail));
}
