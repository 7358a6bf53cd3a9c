/*
 * Base window of the bill windows: a header data set, QMaster, and its lines, QDetail, which
 * follow the current header through dsMaster and hold their changes in a batch until the header is
 * saved. dsMasterStateChange sets each action, the grid's read-only state and the status marks
 * from the edit state, BillStatus and the right flags. A save runs QMasterBeforePost, which
 * prepares write_, numbers a new header, detaches the lines and begins write_. It then runs
 * QMasterAfterPost, which applies the lines and checks the stored header in one step, commits and
 * reattaches the lines. Signing, voiding and finishing reread the stored header through
 * storedStillAllows and write through stampAndPost.
 */
#include "BillBase.h"
#include "FrameHost.h"

#include "AdoErrors.h"

#include "ActionList.h"
#include "BillStatus.h"
#include "DataGrid.h"
#include "GridFooter.h"
#include "DbControls.h"
#include "Decimal.h"
#include "Hourglass.h"
#include "Messages.h"
#include "ProductFilter.h"
#include "Texts.h"

#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("所有单据管理的基类");
const QString kProductsSql = QStringLiteral("select fID,fCode,fName,fSpec,fColor,fUnitsName from vProduct");
const QString kInNumberProc = QStringLiteral("pGetInNumber;1");
const QString kOutNumberProc = QStringLiteral("pGetOutNumber;1");

const QString kNewFailed = QStringLiteral("新增单据失败！");
const QString kNumberFailed = QStringLiteral("取单据号失败！");
const QString& kLinesSaveFailed = texts::linesSaveFailed;
const QString kActionFailed = QStringLiteral("操作失败！");
const QString kAskDelete = QStringLiteral("您确定要删除当前单据吗?");
const QString kAskConfirm = QStringLiteral("你确定要审核当前单据吗?");
const QString kAskUnconfirm = QStringLiteral("你确定要弃审当前单据吗?");
const QString kAskVoid = QStringLiteral("你确定要作废当前单据吗?");
const QString kAskFinish = QStringLiteral("你确定要结算当前单据吗?");
const QString kConfirm = QStringLiteral("签回");
const QString kUnconfirm = QStringLiteral("反签回");
const QString kVoided = QStringLiteral("*已冲销*");
const QString kCrLf = QStringLiteral("\r\n");
const QString kBillGone = QStringLiteral("该单据已被其他用户删除，请重新查询！");
const QString kBillChanged = QStringLiteral("该单据已被其他用户修改（签回或作废），请查看后再操作！");
const QString kUnknownProduct = QStringLiteral("产品代码“%1”不存在，请重新输入或双击选择产品。");

// Tool-bar images of the actions that have no standard picture.
enum ExtraImage { ConfirmImage = 6, VoidImage = 7, FinishImage = 12, ImportImage = 13, AddLineImage = 18, DelLineImage = 19 };

// Midnight of the current date, so the stamped dates carry a zero time.
QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// False for a closed data set or a missing field, so a header without fBeCancel counts as not
// having it set.
bool flag(const db::DataSet* set, const char* name)
{
    if (!set->isActive())
        return false;
    const db::Field* f = set->findField(QLatin1String(name));
    return f && f->asBoolean();
}

// An invalid colour, which is the default, leaves the palette as it is.
QLabel* makeLabel(const QString& text, QWidget* parent, const QColor& colour = {}, bool bold = false,
                  bool underline = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(bold);
    font.setUnderline(underline);
    label->setFont(font);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

} // namespace

// The data sets come before buildActions, buildLayout and bindEvents because the controls bind to
// dsMaster and dsDetail, and the events need the actions and the grid.
TfrmBillBase::TfrmBillBase(const QString& formName, QWidget* owner) : TfrmBase(formName, owner)
{
    setMdiChild(false);
    setWindowTitle(kCaption);

    db::Connection* connection = frameHost().connection();
    QMaster = new db::DataSet(connection, this);
    dsMaster = new db::DataSource(QMaster, this);
    dsMaster->setAutoEdit(false);
    QDetail = new db::DataSet(connection, this);
    // Line changes stay local until applyBatch in QMasterAfterPost writes them or cancelBatch
    // drops them.
    QDetail->setBatchMode(true);
    dsDetail = new db::DataSource(QDetail, this);
    QProducts = new db::DataSet(connection, this);
    QProducts->setSql(kProductsSql);
    dsProducts = new db::DataSource(QProducts, this);
    spGetInNumber = new db::StoredProc(connection, this);
    spGetInNumber->setProcedureName(kInNumberProc);
    spGetOutNumber = new db::StoredProc(connection, this);
    spGetOutNumber->setProcedureName(kOutNumberProc);
    // Once linked, the lines show the rows of whichever header is current.
    QDetail->setMasterSource(dsMaster);
    // An edit of a bill that another user signed back or voided meanwhile must not pass.
    QMaster->setUpdateCheckFields({QStringLiteral("fSubmitFlag"), QStringLiteral("fCancelFlag")});

    buildActions();
    buildLayout();
    bindEvents();
}

TfrmBillBase::~TfrmBillBase()
{
    // The lines must not follow a header that is going away with the window.
    QDetail->setMasterSource(nullptr);
}

void TfrmBillBase::buildActions()
{
    ALToolbar = new ui::ActionList(this);
    ALToolbar->setObjectName(QStringLiteral("ALToolbar"));
    auto add = [this](const char* name, const QString& caption, const QKeySequence& key, int image,
                      const QString& hint, void (TfrmBillBase::*handler)()) {
        ui::Action* action = ALToolbar->add(QLatin1String(name), caption, key, image, hint);
        // A null handler, as for acBegin, leaves the action without one; each given handler runs
        // through run, so ui::guarded with this window as owner wraps it.
        if (handler)
            action->setHandler([this, handler] { run([this, handler] { (this->*handler)(); }); });
        return action;
    };
    using I = ui::ImageList;
    acNew = add("acNew", QStringLiteral("新建"), QKeySequence(Qt::CTRL | Qt::Key_Insert), I::New,
                QStringLiteral("新建单据"), &TfrmBillBase::acNewExecute);
    acModify = add("acModify", QStringLiteral("编辑"), QKeySequence(Qt::CTRL | Qt::Key_E), I::Edit,
                   QStringLiteral("编辑"), &TfrmBillBase::acModifyExecute);
    acDelete = add("acDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_Delete), I::Delete,
                   QStringLiteral("删除单据"), &TfrmBillBase::acDeleteExecute);
    acFirst = add("acFirst", QStringLiteral("首张"), QKeySequence(Qt::Key_F2), I::First, QStringLiteral("首张"),
                  &TfrmBillBase::acFirstExecute);
    acPrior = add("acPrior", QStringLiteral("上张"), QKeySequence(Qt::Key_F3), I::Prior, QStringLiteral("上张"),
                  &TfrmBillBase::acPriorExecute);
    acNext = add("acNext", QStringLiteral("下张"), QKeySequence(Qt::Key_F4), I::Next, QStringLiteral("下张"),
                 &TfrmBillBase::acNextExecute);
    acLast = add("acLast", QStringLiteral("末张"), QKeySequence(Qt::Key_F5), I::Last, QStringLiteral("末张"),
                 &TfrmBillBase::acLastExecute);
    acConfirm = add("acConfirm", QStringLiteral("审核"), {}, ConfirmImage, QStringLiteral("审核"),
                    &TfrmBillBase::acConfirmExecute);
    acCounteract = add("acCounteract", QStringLiteral("冲销"), {}, VoidImage, QStringLiteral("冲销"),
                       &TfrmBillBase::acCounteractExecute);
    // 启动 has no handler, no image and no hint, and is hidden below.
    acBegin = add("acBegin", QStringLiteral("启动"), {}, -1, {}, nullptr);
    acFinish = add("acFinish", QStringLiteral("结单"), {}, FinishImage, QStringLiteral("结单"),
                   &TfrmBillBase::acFinishExecute);
    acImport = add("acImport", QStringLiteral("引入"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), ImportImage,
                   QStringLiteral("引入"), &TfrmBillBase::acImportExecute);
    acAddLine = add("acAddLine", QStringLiteral("增加"), QKeySequence(Qt::CTRL | Qt::Key_I), AddLineImage,
                    QStringLiteral("增加明细"), &TfrmBillBase::acAddLineExecute);
    acDelLine = add("acDelLine", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), DelLineImage,
                    QStringLiteral("删除明细"), &TfrmBillBase::acDelLineExecute);
    acSave = add("acSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), I::Save, QStringLiteral("保存"),
                 &TfrmBillBase::acSaveExecute);
    acCancel = add("acCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace), I::Cancel,
                   QStringLiteral("取消"), &TfrmBillBase::acCancelExecute);
    acPrint = add("acPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), I::Print,
                  QStringLiteral("打印"), &TfrmBillBase::acPrintExecute);
    acFind = add("acFind", QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F), I::Find, QStringLiteral("查找"),
                 &TfrmBillBase::acFindExecute);
    acExit = add("acExit", QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), I::Close,
                 QStringLiteral("关闭"), &TfrmBillBase::acExitExecute);
    // What is typed into a cell goes with the bill unless the line or the bill goes itself.
    for (ui::Action* a : {acDelete, acDelLine, acCancel})
        a->setDropsCellEdits(true);
    acBegin->setVisible(false);
    acFinish->setVisible(false);
    acImport->setVisible(false);
    // The button reads 作废 while the action's caption and hint stay 冲销.
    ALToolbar->setButtonText(QStringLiteral("acCounteract"), QStringLiteral("作废"));
}

void TfrmBillBase::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = ALToolbar->buildToolBar(this, {"acNew",     "acModify", "acDelete",  "-",       "acFirst",
                                             "acPrior",   "acNext",   "acLast",    "-",       "acConfirm",
                                             "acCounteract", "acBegin", "acFinish", "-",      "acImport",
                                             "-",         "acAddLine", "acDelLine", "-",      "acSave",
                                             "acCancel",  "acPrint",  "acFind",    "-",       "acExit"});
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Dividers by place, so that a descendant can hide one by name.
    int divider = 0;
    const char* dividerNames[] = {"ToolButton1", "ToolButton2", "ToolButton4", "ToolButton3", "ToolButton5",
                                  "ToolButton6"};
    // The list above has six dividers, so each one gets a name; the names follow their place on
    // the bar, not their numbers.
    for (QAction* a : ToolBar->actions())
        if (a->isSeparator() && divider < 6)
            a->setObjectName(QLatin1String(dividerNames[divider++]));
    layout->addWidget(ToolBar);

    SplitterCenter = new QSplitter(Qt::Vertical, this);
    SplitterCenter->setObjectName(QStringLiteral("SplitterCenter"));
    // Neither the header panel nor the lines can be dragged shut.
    SplitterCenter->setChildrenCollapsible(false);
    layout->addWidget(SplitterCenter, 1);

    pnlTop = new QWidget(SplitterCenter);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QGridLayout(pnlTop);
    top->setContentsMargins(8, 6, 8, 6);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(6);

    lblCancel = makeLabel(kVoided, pnlTop, Qt::red, true);
    lblCancel->setObjectName(QStringLiteral("lblCancel"));
    lblSubmit = makeLabel(QStringLiteral("*已审核*"), pnlTop, Qt::blue, true);
    lblSubmit->setObjectName(QStringLiteral("lblSubmit"));
    lblFinish = makeLabel(QStringLiteral("*已完成*"), pnlTop, Qt::darkGreen, true);
    lblFinish->setObjectName(QStringLiteral("lblFinish"));
    lblCancelInfo = makeLabel(QString(), pnlTop);
    lblCancelInfo->setObjectName(QStringLiteral("lblCancelInfo"));
    lblBillCaption = makeLabel(QStringLiteral("单 据 名"), pnlTop, QColor(128, 0, 0), true, true);
    lblBillCaption->setObjectName(QStringLiteral("lblBillCaption"));
    lblBillCaption->setAlignment(Qt::AlignCenter);
    {
        QFont font = lblBillCaption->font();
        font.setPixelSize(24);
        lblBillCaption->setFont(font);
    }
    lblNO = makeLabel(QStringLiteral("单号："), pnlTop);
    lblNO->setObjectName(QStringLiteral("lblNO"));
    dbtxtNo = new ui::DbText(dsMaster, QStringLiteral("fNO"), pnlTop);
    dbtxtNo->setObjectName(QStringLiteral("dbtxtNo"));
    {
        QFont font = dbtxtNo->font();
        font.setBold(true);
        font.setUnderline(true);
        dbtxtNo->setFont(font);
        QPalette palette = dbtxtNo->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
        dbtxtNo->setPalette(palette);
        dbtxtNo->setMinimumWidth(150);
    }

    auto* marks = new QHBoxLayout;
    marks->addWidget(lblSubmit);
    marks->addWidget(lblCancel);
    marks->addWidget(lblFinish);
    marks->addWidget(lblCancelInfo);
    marks->addStretch(1);
    auto* number = new QHBoxLayout;
    number->addStretch(1);
    number->addWidget(lblNO);
    number->addWidget(dbtxtNo);
    top->addLayout(marks, 0, 0);
    top->addWidget(lblBillCaption, 0, 1);
    top->addLayout(number, 0, 2);
    // Columns 0 and 2 stretch equally, so the title in column 1 stays centred whatever the widths
    // of the marks and the number.
    top->setColumnStretch(0, 1);
    top->setColumnStretch(2, 1);

    pnlClient = new QWidget(SplitterCenter);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto* client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    wwDGDetail = new ui::DataGrid(pnlClient);
    wwDGDetail->setObjectName(QStringLiteral("wwDGDetail"));
    wwDGDetail->setDataSource(dsDetail);
    // Read-only until dsMasterStateChange follows the header into edit; rows may then be inserted
    // and deleted in the grid.
    wwDGDetail->setReadOnly(true);
    wwDGDetail->setRowsInsertable(true);
    wwDGDetail->setRowsDeletable(true);
    client->addWidget(wwDGDetail, 1);
    dxDGSumFooter = new ui::GridFooter(wwDGDetail, pnlClient);
    dxDGSumFooter->setObjectName(QStringLiteral("dxDGSumFooter"));
    client->addWidget(dxDGSumFooter);
    SplitterCenter->addWidget(pnlTop);
    SplitterCenter->addWidget(pnlClient);
    SplitterCenter->setStretchFactor(0, 0);
    SplitterCenter->setStretchFactor(1, 1);

    // Describes the product look-up of a line: a line's fResID is matched against fID in QProducts
    // and shown by its fCode.
    wwDBLKProductCode.source = dsProducts;
    wwDBLKProductCode.lookupField = QStringLiteral("fID");
    wwDBLKProductCode.displayField = QStringLiteral("fCode");
    wwDBLKProductCode.dataField = QStringLiteral("fResID");
    wwDBLKProductCode.autoDropDown = true;
    wwDBLKProductCode.allowClearKey = true;
    wwDBLKProductCode.unknownText = kUnknownProduct;

    // Outside the splitter, so the stamps row keeps its height under both panes.
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottom = new QGridLayout(pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    // The label goes in column 2c and the value in 2c+1, so columns 0 to 2 give grid columns 0 to
    // 5, and column 6 takes the slack.
    auto pair = [&](int row, int column, const QString& caption, const char* labelName, QWidget* value) {
        QLabel* label = makeLabel(caption, pnlBottom);
        label->setObjectName(QLatin1String(labelName));
        bottom->addWidget(label, row, column * 2);
        bottom->addWidget(value, row, column * 2 + 1);
        return label;
    };
    // Stamp fields are read-only and never take focus; QMasterAfterInsert and the stamp actions
    // write them, not the user.
    auto stamp = [&](const char* name, const QString& field) {
        auto* edit = new ui::DbEdit(dsMaster, field, pnlBottom);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        return edit;
    };
    wwPKDate = new ui::DbDateEdit(dsMaster, QStringLiteral("fDate"), pnlBottom);
    wwPKDate->setObjectName(QStringLiteral("wwPKDate"));
    edtSubmitDate = stamp("edtSubmitDate", QStringLiteral("fSubmitDate"));
    edtCancelDate = stamp("edtCancelDate", QStringLiteral("fCancelDate"));
    wwDBEdtMaker = stamp("wwDBEdtMaker", QStringLiteral("fMaker"));
    edtSubmitUser = stamp("edtSubmitUser", QStringLiteral("fSubmitUser"));
    edtCancelUser = stamp("edtCancelUser", QStringLiteral("fCancelUser"));
    lblDate = pair(0, 0, QStringLiteral("制单日期："), "lblDate", wwPKDate);
    lblSubmitDate = pair(0, 1, QStringLiteral("审核日期："), "lblSubmitDate", edtSubmitDate);
    lblCancelDate = pair(0, 2, QStringLiteral("冲销日期："), "lblCancelDate", edtCancelDate);
    lblMaker = pair(1, 0, QStringLiteral("制 单 人："), "lblMaker", wwDBEdtMaker);
    lblSubmitUser = pair(1, 1, QStringLiteral("审 核 人："), "lblSubmitUser", edtSubmitUser);
    lblCancelUser = pair(1, 2, QStringLiteral("冲 销 人："), "lblCancelUser", edtCancelUser);
    bottom->setColumnStretch(6, 1);
    // Only the bill date and its label stay visible here.
    for (QWidget* w : std::initializer_list<QWidget*>{lblSubmitDate, edtSubmitDate, lblCancelDate,
                                                      edtCancelDate, lblMaker, wwDBEdtMaker, lblSubmitUser,
                                                      edtSubmitUser, lblCancelUser, edtCancelUser})
        w->setVisible(false);
    layout->addWidget(pnlBottom);
}

void TfrmBillBase::bindEvents()
{
    // Each data-set hook forwards to a member, so the save, cancel and delete steps below run in
    // the data set's own order.
    QMaster->afterInsert = [this](db::DataSet&) { QMasterAfterInsert(); };
    QMaster->beforePost = [this](db::DataSet&) { QMasterBeforePost(); };
    QMaster->afterPost = [this](db::DataSet&) { QMasterAfterPost(); };
    QMaster->beforeCancel = [this](db::DataSet&) { QMasterBeforeCancel(); };
    QMaster->afterCancel = [this](db::DataSet&) { QMasterAfterCancel(); };
    QMaster->beforeDelete = [this](db::DataSet&) { QMasterBeforeDelete(); };
    QMaster->afterDelete = [this](db::DataSet&) { QMasterAfterDelete(); };
    QMaster->onPostError = [this](db::DataSet&, const db::DatabaseError& e, db::ErrorAction& a) {
        QMasterPostError(e, a);
    };
    QMaster->onDeleteError = [this](db::DataSet&, const db::DatabaseError& e, db::ErrorAction& a) {
        QMasterDeleteError(e, a);
    };
    QDetail->afterInsert = [this](db::DataSet&) { QDetailAfterInsert(); };
    QDetail->beforePost = [this](db::DataSet&) { QDetailBeforePost(); };
    // Any field change recomputes the whole action state, just as a state change does.
    connect(dsMaster, &db::DataSource::stateChanged, this, [this] { dsMasterStateChange(); });
    connect(dsMaster, &db::DataSource::dataChanged, this, [this](db::Field*) { dsMasterDataChange(); });
    // Notes still being read count for the moves: 末张 is offered until the last one is in.
    connect(dsMaster, &db::DataSource::rowsAppended, this, [this] { enableMoves(); });
    connect(dsMaster, &db::DataSource::readFinished, this, [this] { enableMoves(); });
    // A double-click on a look-up cell of the grid opens the product filter; the column index is
    // ignored.
    connect(wwDGDetail, &ui::DataGrid::lookupDoubleClicked, this, [this](int) {
        run([this] { wwDBLKProductCodeDblClick(); });
    });
}

void TfrmBillBase::run(const std::function<void()>& handler)
{
    ui::guarded(this, handler);
}

// SetRights comes first so that the right flags are set before the action state reads them. An
// open header gets its state computed here; a closed one is opened.
void TfrmBillBase::FormCreate()
{
    SetRights();
    if (QMaster->isActive())
        dsMasterStateChange();
    else
        QMaster->open();
    if (!QDetail->isActive())
        QDetail->open();
}

void TfrmBillBase::SetRights()
{
    // All rights are switched on first, so each flag below takes the same value.
    frameHost().setAllRights(true);
    FCanNew = frameHost().allRights();
    FCanModify = frameHost().allRights();
    FCanDelete = frameHost().allRights();
    FCanPrint = frameHost().allRights();
    FCanConfirm = frameHost().allRights();
    FCanCounteract = frameHost().allRights();
}

// Makes the window a top-level one and centres its frame, borders included, on the main frame, or
// on the primary screen's free area when the main frame's geometry is empty.
void TfrmBillBase::showTopLevel()
{
    setParent(nullptr, Qt::Window);
    QRect within = frameHost().mainFrameGeometry();
    if (within.isEmpty() && QGuiApplication::primaryScreen())
        within = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(within.center());
    move(frame.topLeft());
    show();
}

void TfrmBillBase::dsMasterStateChange()
{
    const bool edit = QMaster->isEditing();
    const BillStatus status = BillStatus::of(*QMaster);
    const bool submitted = status.submitted();
    const bool cancelled = status.cancelled();
    const db::Field* id = QMaster->isActive() ? QMaster->findField(QStringLiteral("fID")) : nullptr;
    const bool hasId = id && !id->isNull();
    // Without a bill (none stored, or a search that found none) there is nothing to edit or delete.
    const bool hasBill = QMaster->isActive() && !QMaster->isEmpty();

    acSave->setEnabled(edit);
    acNew->setEnabled(FCanNew && !edit);
    acModify->setEnabled(FCanModify && !edit && hasBill && status.allowsChange());
    acCancel->setEnabled(edit);
    acDelete->setEnabled(FCanDelete && hasBill && status.allowsChange());
    acPrint->setEnabled(FCanPrint);
    acAddLine->setEnabled(edit);
    acDelLine->setEnabled(edit);
    wwDGDetail->setReadOnly(!edit);
    acConfirm->setEnabled(FCanConfirm && hasId && status.allowsSigning() && !edit);
    acCounteract->setEnabled(FCanCounteract && status.allowsVoid());
    acFind->setEnabled(!edit);
    // acConfirmExecute reads this caption to choose between signing and signing back, so it must
    // stay in step with the flag.
    acConfirm->setCaption(submitted ? kUnconfirm : kConfirm);
    lblSubmit->setVisible(submitted);
    lblCancel->setVisible(cancelled);
    lblCancel->setText(kVoided);
    lblCancelInfo->setVisible(cancelled);
    if (cancelled) {
        const QString number = QMaster->field(QStringLiteral("fCancelNO")).asString().trimmed();
        // With fBeCancel set the mark reads 被 N单 冲销, otherwise 冲销 N单, where N is fCancelNO
        // trimmed; for fCancelNO "A01 " with fBeCancel set it reads 被 A01单 冲销.
        lblCancelInfo->setText(flag(QMaster, "fBeCancel") ? QStringLiteral("被 ") + number + QStringLiteral("单 冲销")
                                                          : QStringLiteral("冲销 ") + number + QStringLiteral("单"));
    }
    // The finish mark is hidden whatever the header holds.
    lblFinish->setVisible(false);
    // Plain edits of the header follow the editing state; the look-up boxes rely on AutoEdit
    // being off, and a box that stands in for a rich edit is left alone.
    for (auto* e : pnlTop->findChildren<ui::DbEdit*>())
        if (!e->property("richEdit").toBool())
            e->setReadOnly(!edit);
    for (auto* m : pnlTop->findChildren<ui::DbMemo*>())
        if (!m->property("richEdit").toBool())
            m->setReadOnly(!edit);
    enableMoves();
}

void TfrmBillBase::enableMoves()
{
    const bool edit = QMaster->isEditing();
    // Prior and next follow first and last, so at the first header both backward moves are off.
    acFirst->setEnabled(canMoveBack(*QMaster) && !edit);
    acLast->setEnabled(canMoveOn(*QMaster) && !edit);
    acPrior->setEnabled(acFirst->isEnabled() && !edit);
    acNext->setEnabled(acLast->isEnabled() && !edit);
}

void TfrmBillBase::dsMasterDataChange()
{
    dsMasterStateChange();
}

void TfrmBillBase::acNewExecute()
{
    // Appending runs QMasterAfterInsert, which numbers the header and stamps the maker and the
    // date before the focus moves.
    QMaster->append();
    FocusFirstField();
}

void TfrmBillBase::acModifyExecute()
{
    if (!QMaster->isActive() || QMaster->isEmpty())
        return;
    if (!storedStillAllows(&BillStatus::allowsChange))
        return;
    QMaster->edit();
    FocusFirstField();
}

void TfrmBillBase::acDeleteExecute()
{
    if (QMaster->isEmpty())
        return;
    if (!askOkCancel(this, kAskDelete))
        return;
    // The stored header is reread only after the user has answered, so a change made while the
    // question was open is still caught.
    if (!storedStillAllows(&BillStatus::allowsChange))
        return;
    // Deleting runs QMasterBeforeDelete and QMasterAfterDelete, which wrap the delete in write_.
    QMaster->remove();
}

// Rereads the stored header and tests it with the given rule; an edited or empty header passes
// without a reread. A header that is gone shows kBillGone, and one whose stored status fails the
// rule shows kBillChanged; both return false.
bool TfrmBillBase::storedStillAllows(const std::function<bool(const BillStatus&)>& allowed)
{
    if (QMaster->isEditing() || QMaster->isEmpty())
        return true;
    if (!QMaster->refreshCurrent()) {
        showErrorBox(this, kBillGone);
        return false;
    }
    if (!allowed(BillStatus::of(*QMaster))) {
        showErrorBox(this, kBillChanged);
        return false;
    }
    return true;
}

void TfrmBillBase::acFirstExecute()
{
    QMaster->first();
}

void TfrmBillBase::acPriorExecute()
{
    QMaster->prior();
}

void TfrmBillBase::acNextExecute()
{
    QMaster->next();
}

void TfrmBillBase::acLastExecute()
{
    QMaster->last();
}

void TfrmBillBase::acConfirmExecute()
{
    // The caption, set by dsMasterStateChange, decides the direction: 签回 signs, and 反签回 signs
    // back.
    const bool signing = acConfirm->caption() == kConfirm;
    if (!askOkCancel(this, signing ? kAskConfirm : kAskUnconfirm))
        return;
    if (!storedStillAllows([signing](const BillStatus& stored) { return stored.allowsSigning(signing); }))
        return;
    stampAndPost([this, signing] {
        // Signing back also stamps the date and the user, with the flag set to false.
        QMaster->field(QStringLiteral("fSubmitFlag")).setValue(signing);
        QMaster->field(QStringLiteral("fSubmitDate")).setValue(today());
        QMaster->field(QStringLiteral("fSubmitUser")).setValue(frameHost().operatorName());
    });
}

void TfrmBillBase::acCounteractExecute()
{
    if (!askOkCancel(this, kAskVoid))
        return;
    if (!storedStillAllows(&BillStatus::allowsVoid))
        return;
    // The id is kept before the post so that, after the requery, the same header can be found
    // again.
    const QVariant id = QMaster->field(QStringLiteral("fID")).value();
    const bool posted = stampAndPost([this] {
        QMaster->field(QStringLiteral("fCancelFlag")).setValue(true);
        QMaster->field(QStringLiteral("fCancelDate")).setValue(today());
        QMaster->field(QStringLiteral("fCancelUser")).setValue(frameHost().operatorName());
        QMaster->field(QStringLiteral("fCancelNO")).setValue(QStringLiteral("")); // empty, not null
        QMaster->field(QStringLiteral("fBeCancel")).setValue(true);
    });
    if (!posted)
        return;
    Hourglass wait;
    QMaster->requery();
    // The voided bill stays the current one.
    QMaster->locate(QStringLiteral("fID"), id);
}

void TfrmBillBase::acFinishExecute()
{
    if (!askOkCancel(this, kAskFinish))
        return;
    stampAndPost([this] {
        QMaster->field(QStringLiteral("fFinishFlag")).setValue(true);
        QMaster->field(QStringLiteral("fFinishDate")).setValue(today());
        QMaster->field(QStringLiteral("fFinishUser")).setValue(frameHost().operatorName());
    });
}

// Edits the current header, applies the stamp and posts it, returning true when the post goes
// through. A db::Abort means the save path has already shown its box. Any other exception is shown
// here under kActionFailed with a line break. On any failure the edit is cancelled and the header
// is reread.
bool TfrmBillBase::stampAndPost(const std::function<void()>& stamp)
{
    Hourglass wait;
    try {
        QMaster->edit();
        stamp();
        QMaster->post();
        return true;
    } catch (const db::Abort&) {
        // The save has shown its own box already.
    } catch (const std::exception& e) {
        // The normal cursor comes back before the box appears.
        wait.restore();
        showWriteFailure(this, describeStepFailure(kActionFailed, kCrLf, e));
    }
    // Nothing of the stamp is stored: the bill as it is stored now, another workstation's
    // sign-back or void included, instead of stamps that only the screen holds.
    if (QMaster->isEditing())
        QMaster->cancel();
    run([this] { QMaster->refreshCurrent(); });
    return false;
}

void TfrmBillBase::acImportExecute()
{
}

void TfrmBillBase::acAddLineExecute()
{
    // The grid takes the focus, and QDetailAfterInsert has already put it on the first column.
    QDetail->append();
    wwDGDetail->setFocus(Qt::OtherFocusReason);
}

void TfrmBillBase::acDelLineExecute()
{
    // A line that is being inserted can be removed even when no other line exists.
    if (QDetail->isActive() && (!QDetail->isEmpty() || QDetail->state() == db::DataSetState::Insert))
        QDetail->remove();
}

void TfrmBillBase::acSaveExecute()
{
    // A post runs the save path of QMasterBeforePost and QMasterAfterPost.
    if (QMaster->isEditing())
        QMaster->post();
}

void TfrmBillBase::acCancelExecute()
{
    if (!askOkCancel(this, texts::confirmCancel))
        return;
    // Cancelling runs QMasterBeforeCancel, which drops the batched line changes, and
    // QMasterAfterCancel, which clears write_ and reattaches the lines.
    QMaster->cancel();
}

void TfrmBillBase::acPrintExecute()
{
}

void TfrmBillBase::acFindExecute()
{
}

void TfrmBillBase::acExitExecute()
{
    close();
}

// Numbers a newly appended header: pGetInNumber, given FBillType, returns InNumber, which becomes
// fID, and then the maker and date are stamped. A failure is shown under kNewFailed, with the
// engine's words as details for a known error, and is handed to db::abortSilently.
void TfrmBillBase::QMasterAfterInsert()
{
    try {
        spGetInNumber->param(QStringLiteral("BillType")).value = FBillType;
        spGetInNumber->execProc();
    } catch (const std::exception& e) {
        showWriteFailure(this, describeStepFailure(kNewFailed, kCrLf, e));
        db::abortSilently();
    }
    // Only fID is set here; the bill number fNO is fetched in QMasterBeforePost, so a number is
    // taken only when a new header is saved.
    QMaster->field(QStringLiteral("fID")).setValue(spGetInNumber->param(QStringLiteral("InNumber")).value);
    QMaster->field(QStringLiteral("fMaker")).setValue(frameHost().operatorName());
    QMaster->field(QStringLiteral("fDate")).setValue(today());
    // The lines stay detached from here until QMasterAfterPost or QMasterAfterCancel attaches them
    // again.
    detachDetail();
}

void TfrmBillBase::QMasterBeforePost()
{
    // What the window shows before the save, so that any failure up to the commit puts it back.
    write_.prepare({QMaster, QDetail}, texts::saveFailed);
    // Only a new header fetches a number from pGetOutNumber; a failure clears write_ before the
    // box, since write_ has not begun yet.
    if (QMaster->state() == db::DataSetState::Insert) {
        try {
            spGetOutNumber->param(QStringLiteral("BillType")).value = FBillType;
            spGetOutNumber->execProc();
        } catch (const std::exception& e) {
            write_.clear();
            showWriteFailure(this, describeStepFailure(kNumberFailed, kCrLf, e));
            db::abortSilently();
        }
        QMaster->field(QStringLiteral("fNO")).setValue(spGetOutNumber->param(QStringLiteral("OutNumber")).asString().trimmed());
    }
    // The lines are detached while the header is written and are attached again by
    // QMasterAfterPost.
    detachDetail();
    // begin comes only after the number is fetched, so a numbering failure before it needs nothing
    // more than write_.clear().
    write_.begin();
}

void TfrmBillBase::QMasterPostError(const db::DatabaseError& error, db::ErrorAction& action)
{
    write_.refused(error, action);
}

void TfrmBillBase::QMasterAfterPost()
{
    // The lines and the header check run in one step, so a failure of either is reported under
    // kLinesSaveFailed with a line break; the check comes after the lines are written and before
    // the commit.
    write_.step(
        [this] {
            QDetail->applyBatch();
            QMasterBeforeCommit();
        },
        kLinesSaveFailed, kCrLf);
    write_.commit();
    attachDetail();
}

void TfrmBillBase::QMasterBeforeCommit()
{
    // The stored header is locked for the rest of the save, and the flags the rules rest on must
    // still be what this window wrote: a bill signed back or voided meanwhile is not changed.
    // One statement locks the row and checks its flags; only when it finds nothing is it asked why.
    const QVariant id = QMaster->field(QStringLiteral("fID")).value();
    db::Connection& connection = *QMaster->connection();
    const QString relation = QMaster->updateRelation();
    // A true result means the row is locked with its flags unchanged, and the save goes on.
    if (BillStatus::of(*QMaster).lockIfUnchanged(connection, relation, id))
        return;
    // Otherwise a count of rows with this fID chooses the message: one or more means the flags
    // changed (kBillChanged), and none means the header is gone (kBillGone); the thrown exception
    // reaches write_.step.
    const bool stored =
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE fID = :id").arg(relation), {{"id", id}}).toInt() > 0;
    throw db::Exception(stored ? kBillChanged : kBillGone);
}

void TfrmBillBase::QMasterBeforeCancel()
{
    // Runs before the header's own cancel, so unsaved line changes are dropped along with it.
    QDetail->cancelBatch();
}

void TfrmBillBase::QMasterAfterCancel()
{
    // A save that QMasterBeforePost prepared ends here when the edit is cancelled.
    write_.clear();
    attachDetail();
}

void TfrmBillBase::QMasterBeforeDelete()
{
    // A delete is prepared and begun in one go, with texts::deleteFailed as its message.
    write_.prepare({QMaster, QDetail}, texts::deleteFailed);
    write_.begin();
}

void TfrmBillBase::QMasterAfterDelete()
{
    write_.commit();
    // Unsaved line changes of a deleted bill go with it.
    QDetail->cancelBatch();
    // The lines follow the header again, now showing whichever header became current.
    attachDetail();
}

void TfrmBillBase::QMasterDeleteError(const db::DatabaseError& error, db::ErrorAction& action)
{
    write_.refused(error, action);
}

void TfrmBillBase::QDetailAfterInsert()
{
    wwDGDetail->setCurrentColumn(0);
}

void TfrmBillBase::QDetailBeforePost()
{
    // Only new lines take the header's fID as their link; existing lines keep theirs.
    if (QDetail->state() == db::DataSetState::Insert)
        QDetail->field(QStringLiteral("fID")).setValue(QMaster->field(QStringLiteral("fID")).value());
}

// Amount of the current line: fQty times fUnitPrice, rounded to fMoney's scale, or to 2 places
// when there is no fMoney or its scale is negative. A quantity or price that does not convert
// gives 0.0. A product that the decimal type cannot form falls back to the double product. For 3 ×
// 1.25 with scale 2, the result is the text of 3.75.
QVariant TfrmBillBase::lineAmount(const db::DataSet& lines)
{
    const db::Field& qty = lines.field(QStringLiteral("fQty"));
    const db::Field& price = lines.field(QStringLiteral("fUnitPrice"));
    const auto q = db::Decimal::fromVariant(qty.value());
    const auto p = db::Decimal::fromVariant(price.value());
    if (!q || !p)
        return 0.0;
    const db::Field* money = lines.findField(QStringLiteral("fMoney"));
    const int scale = money && money->scale() >= 0 ? money->scale() : 2;
    // As exact text: the amount field refuses what it cannot hold instead of taking a near double.
    if (const auto amount = q->times(*p))
        return amount->rounded(scale).toString();
    return qty.asFloat() * price.asFloat();
}

void TfrmBillBase::wwDBLKProductCodeDblClick()
{
    // Ignored unless the header is being edited, since the current line is changed below.
    if (!QMaster->isEditing())
        return;
    // The filter dialog is created on first use and reused afterwards.
    if (!frmProductFilter)
        frmProductFilter = new TfrmProductFilter(this);
    frameHost().runModal(*frmProductFilter);
    // A SelectedID above zero counts as a chosen product; zero or below leaves the line untouched.
    if (SelectedID > 0) {
        // The dialog reads the products afresh; one added since this window opened must be known
        // here too, or its line would show no code and name.
        if (QProducts->isActive() && QProducts->lookup(QStringLiteral("fID"), {SelectedID}, QStringLiteral("fID")).isNull())
            QProducts->requery();
        // A line already in insert or edit is not put into edit again.
        if (!QDetail->isEditing())
            QDetail->edit();
        QDetail->field(QStringLiteral("fResID")).setValue(SelectedID);
    }
}

void TfrmBillBase::attachDetail()
{
    QDetail->setMasterSource(dsMaster);
}

void TfrmBillBase::detachDetail()
{
    QDetail->setMasterSource(nullptr);
}

// Asks about a header that is being edited: Yes posts, No cancels, and Cancel returns false. It
// returns true only when the header ends in Browse, so after a failed post CloseQuery also returns
// false.
bool TfrmBillBase::CheckSaved()
{
    if (!QMaster->isEditing())
        return true;
    const ui::Button answer = ui::Messages::instance().dialog(this, texts::askSaveChanges, ui::Icon::Warning,
                                                              ui::Button::Yes | ui::Button::No | ui::Button::Cancel);
    if (answer == ui::Button::Yes)
        ui::guarded(this, [this] { QMaster->post(); });
    else if (answer == ui::Button::No)
        ui::guarded(this, [this] { QMaster->cancel(); });
    else
        return false;
    return QMaster->state() == db::DataSetState::Browse;
}

bool TfrmBillBase::CloseQuery()
{
    return CheckSaved();
}

void TfrmBillBase::FormClose(CloseAction& action)
{
    // The base close runs first, and the main tool bar is shown again afterwards.
    TfrmBase::FormClose(action);
    frameHost().showMainToolBar();
}
