#include "BaseProduct.h"

#include "DataGrid.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "DbLookupTree.h"
#include "DbTreeList.h"
#include "Errors.h"
#include "FileDialog.h"
#include "FormLayout.h"
#include "FrameHost.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "StoredProc.h"
#include "Texts.h"
#include "ProductFilter.h"
#include "WindowHost.h"
#include "WindowWrite.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

QPointer<TfrmLookupProduct> frmLookupProduct;

PictureFiles::Open PictureFiles::open;
PictureFiles::Save PictureFiles::save;

void PictureFiles::restoreDialogs()
{
    open = [](QWidget* owner, const QString& title, const QString& filter) {
        return ui::FileDialog::openFileName(owner, title, filter);
    };
    save = [](QWidget* owner, const QString& title, const QString& filter, const QString& preset) {
        // The question about an existing file is the window's own.
        return ui::FileDialog::saveFileName(owner, title, filter, false, QStringLiteral("jpg"), preset);
    };
}

namespace {

const QString kProductSql = QStringLiteral("Select * from tProduct");
const QString kTypeFilter = QStringLiteral(" Where fTypeCode like :typeCode escape '!'");
const QString kTypeTreeSql = QStringLiteral("Select fID,fParentID,fCode,fName from tProductType\nOrder by fCode");
const QString kProductTypeSql =
    QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType");
const QString kUnitsSql = QStringLiteral("select * from tUnits");
const QString kBomSql = QStringLiteral("select * from tBOM \nwhere fParentID= :fID");
const QString kProductsSql = QStringLiteral("Select fID,fCode,fName,fColor,fSpec,fUnitsName from vProduct");
const QString kCopyBomSql = QStringLiteral("Select fPartID,fQty from tBOM \nwhere fParentID=:ProductID");
const QString kImageSql = QStringLiteral("Select * from tProductImage\nWhere fProductID=:fID");
const QString kPartCheckProc = QStringLiteral("pBomPartChedk;1");
// What the held lines leave stored, checked inside their transaction: lines written meanwhile by
// another workstation count as well.
const QString kPartTwice = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT fPartID FROM tBOM WHERE fParentID = :id GROUP BY fPartID HAVING COUNT(*) > 1) d");
const QString kInsideItself = QStringLiteral(
    "WITH RECURSIVE ancestors(id) AS ("
    " SELECT fParentID FROM tBOM WHERE fPartID = :id"
    " UNION SELECT b.fParentID FROM tBOM b JOIN ancestors a ON b.fPartID = a.id)"
    " SELECT COUNT(*) FROM ancestors WHERE id = :id");

const QString kEmptyCode = QStringLiteral("产品编号不能为空，请重新输入！");
const QString kEmptyName = QStringLiteral("产品名称不能为空，请重新输入！");
const QString kEmptyType = QStringLiteral("产品类别编号不能为空，请重新输入！");
const QString kEmptyUnits = QStringLiteral("计量单位不能为空，请重新输入！");
const QString kEmptyStatus = QStringLiteral("状态不能为空，请重新输入！");
const QString kEmptyPackage = QStringLiteral("是否组装不能为空，请重新输入！");

const QString kSameAsParent = QStringLiteral("不能与父件相同！");
const QString kPartExists = QStringLiteral("当前子件已经存在！");
const QString kPartIsParent = QStringLiteral("选择的子件是当前产品的父类！");
const QString kLinesSaveFailed = QStringLiteral("存盘失败！");
const QString kAskCancelBom = QStringLiteral("您确定要取消BOM的修改吗?");
const QString kAskDeletePicture = QStringLiteral("您确定要删除当前图片吗?");
const QString kAskOverwrite = QStringLiteral("文件已经存在，是否覆盖？");
const QString kSaveFileFailed = QStringLiteral("保存文件失败！");
const QString kPictureTooBig = QStringLiteral("图片文件太大（不能超过10MB），未载入！");
const QString kNotJpeg = QStringLiteral("所选文件不是JPEG图片，未载入！");
const QString kCannotRead = QStringLiteral("无法读取所选文件！");
const QString kOpenTitle = QStringLiteral("选择图片");
const QString kOpenFilter = QStringLiteral("图片文件(*.jpg *.jpeg)");
const QString kSaveTitle = QStringLiteral("保存图片");
const QString kSaveFilter = QStringLiteral("图片文件(*.jpg)");

bool ask(QWidget* owner, const QString& text)
{
    return ui::Messages::instance().dialog(owner, text, ui::Icon::Warning, ui::Button::Ok | ui::Button::Cancel)
           == ui::Button::Ok;
}

void errorBox(QWidget* owner, const QString& text)
{
    ui::Messages::instance().dialog(owner, text, ui::Icon::Error, ui::Button::Ok);
}

bool isNullValue(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

// The picture, when the bytes read as a JPEG image.
QImage jpegImage(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes, "JPEG"))
        return {};
    return image;
}

} // namespace

TfrmBaseProduct::TfrmBaseProduct(QWidget* owner) : TreeInfoForm(QStringLiteral("frmBaseProduct"), owner)
{
    if (!PictureFiles::open || !PictureFiles::save)
        PictureFiles::restoreDialogs();
    setWindowTitle(QStringLiteral("产品基础资料"));
    db::Connection* connection = QBaseInfo->connection();
    QBaseInfo->setSql(kProductSql);
    QBaseInfo->afterInsert = [this](db::DataSet& set) { QBaseInfoAfterInsert(set); };
    // Whatever ends the edit of a product without saving it (取消, No at the close question, a
    // delete of a new product) discards its held lines and a picture not yet stored.
    QBaseInfo->beforeCancel = [this](db::DataSet&) { discardDetails(); };

    auto dataSet = [this, connection](const char* name, const QString& sql) {
        auto* set = new db::DataSet(connection, this);
        set->setObjectName(QLatin1String(name));
        set->setSql(sql);
        return set;
    };
    QTypeTree = dataSet("QTypeTree", kTypeTreeSql);
    QTypeTree->afterScroll = [this](db::DataSet&) { ui::guarded(this, [this] { dxDBTreeList1ChangeNode(); }); };
    dsTypeTree = new db::DataSource(QTypeTree, this);
    QProductType = dataSet("QProductType", kProductTypeSql);
    dsProductType = new db::DataSource(QProductType, this);
    adoqUnits = dataSet("adoqUnits", kUnitsSql);
    dsUnits = new db::DataSource(adoqUnits, this);
    QProducts = dataSet("QProducts", kProductsSql);
    dsProducts = new db::DataSource(QProducts, this);
    QBOM = dataSet("QBOM", kBomSql);
    QBOM->setBatchMode(true);
    QBOM->setMasterSource(dsBaseInfo);
    auto partLookup = [this](const char* name, const char* result, const char* label) {
        QBOM->addLookupField(QLatin1String(name), QProducts, QStringLiteral("fPartID"), QStringLiteral("fID"),
                             QLatin1String(result))
            .displayLabel = QString::fromUtf8(label);
    };
    partLookup("sPartCode", "fCode", "子产品代码");
    partLookup("sPartName", "fName", "名称");
    partLookup("sPartColor", "fColor", "颜色");
    partLookup("sPartSpec", "fSpec", "规格");
    partLookup("sPartUnitsName", "fUnitsName", "单位");
    QBOM->beforeInsert = [this](db::DataSet& set) { QBOMBeforeInsert(set); };
    QBOM->afterInsert = [this](db::DataSet& set) { QBOMAfterInsert(set); };
    QBOM->afterOpen = [this](db::DataSet& set) {
        set.field(QStringLiteral("fPartID")).onValidate = [this](db::Field& f) { QBOMfPartIDValidate(f); };
        set.field(QStringLiteral("fQty")).displayLabel = QStringLiteral("用量");
        set.field(QStringLiteral("fParentID")).visible = false;
        set.field(QStringLiteral("fPartID")).visible = false;
    };
    // The line grid may change a line as soon as it is not read-only.
    dsBOM = new db::DataSource(QBOM, this);
    spBomPartCheck = new db::StoredProc(connection, this);
    spBomPartCheck->setObjectName(QStringLiteral("spBomPartCheck"));
    spBomPartCheck->setProcedureName(kPartCheckProc);
    QCopyBOM = dataSet("QCopyBOM", kCopyBomSql);
    QProductImage = dataSet("QProductImage", kImageSql);
    QProductImage->setMasterSource(dsBaseInfo);
    QProductImage->afterInsert = [this](db::DataSet& set) { QProductImageAfterInsert(set); };
    dsProductImage = new db::DataSource(QProductImage, this);
    dsProductImage->setAutoEdit(false);
    connect(dsProductImage, &db::DataSource::dataChanged, this, [this] { dsProductImageDataChange(); });
    connect(dsProductImage, &db::DataSource::stateChanged, this, [this] { dsProductImageDataChange(); });

    acFilter->setVisible(true);
    bindAction(acFilter, &TfrmBaseProduct::acFilterExecute);
    acCopy = ALToolbar->add(QStringLiteral("acCopy"), QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_L), 17);
    bindAction(acCopy, &TfrmBaseProduct::acCopyExecute);
    pmCopy = new QMenu(this);
    pmCopy->setObjectName(QStringLiteral("pmCopy"));
    pmCopy->addAction(acCopy);
    if (QToolButton* newButton = ALToolbar->button(QStringLiteral("acNew"))) {
        newButton->setMenu(pmCopy);
        newButton->setPopupMode(QToolButton::MenuButtonPopup);
    }

    acAddLine = ALToolbar->add(QStringLiteral("acAddLine"), QStringLiteral("增加"), {}, 18, QStringLiteral("增加子件"));
    acCopyBom = ALToolbar->add(QStringLiteral("acCopyBom"), QStringLiteral("复制"), {}, 17, QStringLiteral("复制BOM"));
    acDelLine = ALToolbar->add(QStringLiteral("acDelLine"), QStringLiteral("删除"), {}, 19, QStringLiteral("删除子件"));
    acSaveLine = ALToolbar->add(QStringLiteral("acSaveLine"), QStringLiteral("保存"), {}, 4, QStringLiteral("保存BOM"));
    acCancelLine = ALToolbar->add(QStringLiteral("acCancelLine"), QStringLiteral("取消"), {}, 5, QStringLiteral("取消"));
    bindAction(acAddLine, &TfrmBaseProduct::acAddLineExecute);
    bindAction(acCopyBom, &TfrmBaseProduct::acCopyBomExecute);
    bindAction(acDelLine, &TfrmBaseProduct::acDelLineExecute);
    bindAction(acSaveLine, &TfrmBaseProduct::acSaveLineExecute);
    bindAction(acCancelLine, &TfrmBaseProduct::acCancelLineExecute);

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
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({273, 800});

    const int unit = fontMetrics().averageCharWidth();
    wwLookupDlg.Selected = {ui::GridColumn{QStringLiteral("fCode"), QStringLiteral("存货代码"), unit * 15 + 8},
                            ui::GridColumn{QStringLiteral("fName"), QStringLiteral("存货名称"), unit * 25 + 8}};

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
    FieldGrid page1(Panel1, fieldLabels_);
    buildCodeEdit(Panel1);
    page1.place(QStringLiteral("产品代码："), DBEdit1);
    page1.place(QStringLiteral("产品名称："), edit("fName", Panel1));
    page1.place(QStringLiteral("规    格："), edit("fSpec", Panel1));
    page1.place(QStringLiteral("产    地："), edit("fmodel", Panel1));
    page1.place(QStringLiteral("包装系数："), edit("fxs", Panel1));
    auto* notes = new ui::DbMemo(dsBaseInfo, QStringLiteral("fNotes"), Panel1);
    notes->setObjectName(QStringLiteral("DBMemo1"));
    notes->setFixedHeight(DBEdit1->sizeHint().height());
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page1.place(QStringLiteral("备    注："), notes);
    page1.place(QStringLiteral("电磁阀号："), edit("fdcf", Panel1));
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

    Panel3 = page(QStringLiteral("基础资料3"), "Panel3");
    buildBomPage();
    buildPicturePage();
    auto* info = new QWidget(PageControl1);
    info->setObjectName(QStringLiteral("tsInfo"));
    PageControl1->addTab(info, QStringLiteral("产品信息"));
}

void TfrmBaseProduct::buildBomPage()
{
    tsBom = new QWidget(PageControl1);
    tsBom->setObjectName(QStringLiteral("tsBom"));
    auto* layout = new QVBoxLayout(tsBom);
    layout->setContentsMargins(0, 0, 0, 0);
    QToolBar* bar = ALToolbar->buildToolBar(tsBom, {QStringLiteral("acAddLine"), QStringLiteral("acCopyBom"),
                                                    QStringLiteral("acDelLine"), QStringLiteral("-"),
                                                    QStringLiteral("acSaveLine"), QStringLiteral("acCancelLine")});
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1 = bar;
    layout->addWidget(bar);
    wwDGBom = new ui::DataGrid(tsBom);
    wwDGBom->setObjectName(QStringLiteral("wwDGBom"));
    wwDGBom->setDataSource(dsBOM);
    QFont font = wwDGBom->font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    wwDGBom->setFont(font);
    wwDGBom->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int unit = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    auto column = [unit](const char* field, const char* title, int chars) {
        return ui::GridColumn{QLatin1String(field), QString::fromUtf8(title), chars * unit + 8};
    };
    wwDGBom->setColumns({column("sPartCode", "子产品代码", 12), column("sPartName", "名称", 23),
                         column("sPartColor", "颜色", 10), column("fQty", "用量", 9),
                         column("sPartSpec", "规格", 10), column("sPartUnitsName", "单位", 10)});
    ui::LookupSettings part;
    part.source = dsProducts;
    part.lookupField = QStringLiteral("fID");
    part.displayField = QStringLiteral("fCode");
    part.dataField = QStringLiteral("fPartID");
    part.columns = {column("fCode", "编码", 10), column("fName", "名称", 20), column("fColor", "颜色", 10),
                    column("fSpec", "规格", 10), column("fUnitsName", "单位", 10)};
    part.listOnly = true;
    part.autoDropDown = true;
    part.allowClearKey = false;
    wwDGBom->setColumnLookup(0, part);
    wwDGBom->setReadOnly(true);
    layout->addWidget(wwDGBom, 1);
    PageControl1->addTab(tsBom, QStringLiteral("产品BOM"));
}

void TfrmBaseProduct::buildPicturePage()
{
    tsPicture = new QWidget(PageControl1);
    tsPicture->setObjectName(QStringLiteral("tsPicture"));
    auto* layout = new QVBoxLayout(tsPicture);
    auto* scroll = new QScrollArea(tsPicture);
    scroll->setFrameShadow(QFrame::Sunken);
    scroll->setFrameShape(QFrame::Panel);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgProduct = new QLabel(scroll);
    imgProduct->setObjectName(QStringLiteral("imgProduct"));
    imgProduct->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(imgProduct);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    btSelectPic = new QPushButton(QStringLiteral("选择图片[&S]"), tsPicture);
    btSelectPic->setObjectName(QStringLiteral("btSelectPic"));
    btDeletePic = new QPushButton(QStringLiteral("删除图片[&D]"), tsPicture);
    btDeletePic->setObjectName(QStringLiteral("btDeletePic"));
    btPicSaveAs = new QPushButton(QStringLiteral("图片另存[&O]"), tsPicture);
    btPicSaveAs->setObjectName(QStringLiteral("btPicSaveAs"));
    buttons->addStretch(1);
    for (QPushButton* b : {btSelectPic, btDeletePic, btPicSaveAs}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btSelectPic, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btSelectPicClick(); }); });
    connect(btDeletePic, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btDeletePicClick(); }); });
    connect(btPicSaveAs, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btPicSaveAsClick(); }); });
    PageControl1->addTab(tsPicture, QStringLiteral("产品图样"));
}

// ---- opening and closing ---------------------------------------------------------------------

void TfrmBaseProduct::FormCreate()
{
    if (!QTypeTree->isActive())
        QTypeTree->open();
    TfrmBaseInfoBase::FormCreate();
    FBaseSQL = kProductSql;
    for (db::DataSet* set : {QProductType, adoqUnits, QProducts, QBOM, QProductImage})
        if (!set->isActive())
            set->open();
    dxDBTreeList1ChangeNode();
    if (!frmLookupProduct)
        frmLookupProduct = new TfrmLookupProduct(this);
    dsProductImageDataChange();
}

void TfrmBaseProduct::showEvent(QShowEvent* event)
{
    TfrmBaseInfoBase::showEvent(event);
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
    windowHost().windowSlot(QStringLiteral("frmBaseProduct")) = nullptr;
    frmLookupProduct = nullptr;
}

void TfrmBaseProduct::QBaseInfoAfterOpen(db::DataSet& DataSet)
{
    labelFields(DataSet, fieldLabels_);
    if (db::Field* f = DataSet.findField(QStringLiteral("fPrePrice")))
        f->displayFormat = QStringLiteral("0.0000");
}

SearchDialog* TfrmBaseProduct::searchDialog() const
{
    return frmLookupProduct;
}

void TfrmBaseProduct::dxDBTreeList1ChangeNode()
{
    listUnderNode(*QBaseInfo, FBaseSQL + kTypeFilter, QStringLiteral("typeCode"),
                  QTypeTree->isActive() ? QTypeTree->field(QStringLiteral("fCode")).asString() : QString());
}


// ---- the product -----------------------------------------------------------------------------

void TfrmBaseProduct::acNewExecute()
{
    PageControl1->setCurrentIndex(0);
    DBEdit1->setFocus();
    TfrmBaseInfoBase::acNewExecute();
    DBEdit1->setCursorPosition(0);
}

void TfrmBaseProduct::QBaseInfoAfterInsert(db::DataSet& DataSet)
{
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
    if (!QBaseInfo->isEditing())
        return;
    TfrmBaseInfoBase::acSaveExecute();
}

QList<db::DataSet*> TfrmBaseProduct::WriteSets()
{
    return {QBaseInfo, QBOM, QProductImage};
}

void TfrmBaseProduct::WriteWithRow()
{
    writeLines();
    if (QProductImage->isEditing())
        QProductImage->post();
}

void TfrmBaseProduct::QBaseInfoAfterPost(db::DataSet& DataSet)
{
    TfrmBaseInfoBase::QBaseInfoAfterPost(DataSet);
    if (QProducts->isActive())
        QProducts->requery();
    else
        QProducts->open();
}

void TfrmBaseProduct::acCancelExecute()
{
    if (!ask(this, texts::confirmCancel))
        return;
    QBaseInfo->cancel();
}

void TfrmBaseProduct::discardDetails()
{
    if (QBOM->isActive()) {
        QBOM->cancel();
        QBOM->cancelBatch();
    }
    if (QProductImage->isEditing())
        QProductImage->cancel();
}

void TfrmBaseProduct::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    const bool editing = acSave->isEnabled();
    acCopy->setEnabled(FCanNew && !editing);
    dxDBTreeList1->setEnabled(!editing);
    DBGrid1->setEnabled(!editing);
    setPagesReadOnly({Panel1, Panel2, Panel3}, !editing);
    const bool saved = QBaseInfo->isActive() && QBaseInfo->recNo() >= 0
                       && !QBaseInfo->field(QStringLiteral("fID")).isNull();
    const bool lines = editing && saved;
    acAddLine->setEnabled(lines);
    for (ui::Action* a : {acCopyBom, acSaveLine, acCancelLine})
        a->setEnabled(lines);
    btSelectPic->setEnabled(lines);
    btDeletePic->setEnabled(lines);
    acDelLine->setEnabled(editing);
    wwDGBom->setReadOnly(!lines);
}

// ---- the bill of material --------------------------------------------------------------------

bool TfrmBaseProduct::isProductId(const db::Field& field) const
{
    const db::Field& id = QBaseInfo->field(QStringLiteral("fID"));
    return !id.isNull() && !field.isNull() && id.asInteger() == field.asInteger();
}

void TfrmBaseProduct::acAddLineExecute()
{
    QBOM->append();
    wwDGBom->setFocus();
    wwDGBom->setCurrentColumn(0);
}

void TfrmBaseProduct::acDelLineExecute()
{
    QBOM->remove();
}

void TfrmBaseProduct::QBOMBeforeInsert(db::DataSet&)
{
    if (!QBaseInfo->isActive() || QBaseInfo->field(QStringLiteral("fID")).isNull())
        db::abortSilently();
}

void TfrmBaseProduct::QBOMAfterInsert(db::DataSet& DataSet)
{
    DataSet.field(QStringLiteral("fParentID")).setValue(QBaseInfo->field(QStringLiteral("fID")).value());
    DataSet.field(QStringLiteral("fQty")).setValue(1);
}

void TfrmBaseProduct::refuseLine(const QString& text)
{
    errorBox(this, text);
    // A new line whose part was refused goes: no line stays without a part. (The refused value is
    // still in the field while this runs; the line is looked at once it is taken back.)
    if (QBOM->state() == db::DataSetState::Insert) {
        QPointer<db::DataSet> lines = QBOM;
        QTimer::singleShot(0, this, [lines] {
            if (lines && lines->state() == db::DataSetState::Insert && lines->field(QStringLiteral("fPartID")).isNull())
                lines->cancel();
        });
    }
    db::abortSilently();
}

void TfrmBaseProduct::QBOMfPartIDValidate(db::Field& Sender)
{
    if (Sender.isNull())
        return;
    if (isProductId(Sender))
        refuseLine(kSameAsParent);
    // The lines held in the window count as well as the stored ones.
    const int part = Sender.asInteger();
    for (int r = 0; r < QBOM->recordCount(); ++r) {
        if (r == QBOM->recNo())
            continue;
        const QVariant other = QBOM->valueAt(r, Sender.index());
        if (!isNullValue(other) && other.toInt() == part)
            refuseLine(kPartExists);
    }
    spBomPartCheck->param(QStringLiteral("ParentID")).value = QBaseInfo->field(QStringLiteral("fID")).value();
    spBomPartCheck->param(QStringLiteral("PartID")).value = part;
    spBomPartCheck->execProc();
    switch (spBomPartCheck->returnValue()) {
    case 1:
        refuseLine(kPartExists);
    case 2:
        refuseLine(kPartIsParent);
    default:
        break;
    }
}

void TfrmBaseProduct::dropLineWithoutPart()
{
    if (QBOM->state() == db::DataSetState::Insert && QBOM->field(QStringLiteral("fPartID")).isNull())
        QBOM->cancel();
}

void TfrmBaseProduct::writeLines()
{
    if (!QBOM->isActive())
        return;
    dropLineWithoutPart();
    if (!QBOM->isEditing() && !QBOM->hasPendingUpdates())
        return;
    QBOM->applyBatch();
    const db::Params id{{QStringLiteral("id"), QBaseInfo->field(QStringLiteral("fID")).value()}};
    db::Connection& c = *QBOM->connection();
    if (c.scalar(kPartTwice, id).toInt() > 0)
        throw db::Exception(kPartExists);
    if (c.scalar(kInsideItself, id).toInt() > 0)
        throw db::Exception(kPartIsParent);
}

void TfrmBaseProduct::acSaveLineExecute()
{
    WindowWrite(this).run(
        {QBOM}, kLinesSaveFailed,
        [this] {
            // The wait cursor goes before a failure's box shows.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            writeLines();
        },
        kLinesSaveFailed, QStringLiteral("\n"));
}

void TfrmBaseProduct::acCancelLineExecute()
{
    if (!ask(this, kAskCancelBom))
        return;
    QBOM->cancel();
    QBOM->cancelBatch();
}

void TfrmBaseProduct::acCopyBomExecute()
{
    if (!frmProductFilter)
        frmProductFilter = new TfrmProductFilter(this);
    frameHost().runModal(*frmProductFilter);
    if (SelectedID <= 0)
        return;
    QCopyBOM->param(QStringLiteral("ProductID")).value = SelectedID;
    if (QCopyBOM->isActive())
        QCopyBOM->requery();
    else
        QCopyBOM->open();
    for (QCopyBOM->first(); !QCopyBOM->eof(); QCopyBOM->next()) {
        QBOM->append();
        try {
            QBOM->field(QStringLiteral("fPartID")).setValue(QCopyBOM->field(QStringLiteral("fPartID")).value());
        } catch (...) {
            // The refused line goes; those copied before it stay held.
            dropLineWithoutPart();
            throw;
        }
        QBOM->field(QStringLiteral("fQty")).setValue(QCopyBOM->field(QStringLiteral("fQty")).asFloat());
    }
    if (QBOM->isEditing())
        QBOM->post();
}

// ---- the picture -----------------------------------------------------------------------------

void TfrmBaseProduct::QProductImageAfterInsert(db::DataSet& DataSet)
{
    DataSet.field(QStringLiteral("fProductID")).setValue(QBaseInfo->field(QStringLiteral("fID")).value());
}

void TfrmBaseProduct::dsProductImageDataChange()
{
    const db::Field* image = QProductImage->isActive() && QProductImage->recNo() >= 0
                                 ? QProductImage->findField(QStringLiteral("fImage"))
                                 : nullptr;
    const QByteArray bytes = image ? image->asBytes() : QByteArray();
    const QImage picture = jpegImage(bytes);
    if (picture.isNull()) {
        imgProduct->clear();
        pictureShown_.clear();
    } else {
        imgProduct->setPixmap(QPixmap::fromImage(picture));
        pictureShown_ = bytes;
    }
    btPicSaveAs->setEnabled(!picture.isNull());
}

void TfrmBaseProduct::btSelectPicClick()
{
    const QString path = PictureFiles::open(this, kOpenTitle, kOpenFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        errorBox(this, kCannotRead);
        return;
    }
    if (file.size() > kMaxPictureBytes) {
        errorBox(this, kPictureTooBig);
        return;
    }
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    if (bytes.size() > kMaxPictureBytes) {
        errorBox(this, kPictureTooBig);
        return;
    }
    if (jpegImage(bytes).isNull()) {
        errorBox(this, kNotJpeg);
        return;
    }
    if (QProductImage->isEmpty() || QProductImage->field(QStringLiteral("fProductID")).isNull()) {
        if (!QProductImage->isEditing())
            QProductImage->append();
    } else {
        QProductImage->edit();
    }
    QProductImage->field(QStringLiteral("fImage")).setValue(bytes);
}

void TfrmBaseProduct::btDeletePicClick()
{
    if (!QProductImage->isActive() || QProductImage->isEmpty())
        return;
    if (!ask(this, kAskDeletePicture))
        return;
    QProductImage->remove();
}

QString TfrmBaseProduct::pictureFileName(const QString& code)
{
    QString name = code.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name;
}

void TfrmBaseProduct::btPicSaveAsClick()
{
    if (pictureShown_.isEmpty())
        return;
    const QString path = PictureFiles::save(this, kSaveTitle, kSaveFilter,
                                            pictureFileName(QBaseInfo->field(QStringLiteral("fCode")).asString()));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !ask(this, kAskOverwrite))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pictureShown_) != pictureShown_.size() || !file.commit())
        errorBox(this, kSaveFileFailed);
}
