/*
 * A window that imports ERP delivery data and browses what was copied. The constructor builds a
 * criteria panel and two tabs over datasets on the list connection. Qrkmx holds the lines, shown
 * both by the base grid and the 明细 tab through S_rkmx. Qsjql holds vouchers for cleanup under
 * 掌机数据清理. ToolButton6 fills Qrkmx and Button2 fills Qsjql from the same typed criteria and dates.
 * A click in the 清理否 column saves the flipped ftag1 at once. Button1 runs ErpImport over the
 * chosen dates, advancing pb1.
 */
#include "Ufckmx.h"

#include "DateBox.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DbControls.h"
#include "ErpImport.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "WindowHost.h"
#include "PickDialog.h"
#include "Texts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This is Qsjql's first query, opened by the constructor before any search.
const QString kNoCleanupRows = QStringLiteral("select * from view_rdrecord2 WHERE id=0");
// Typed criteria are matched literally: bound, with their wildcards escaped.
const QString kLines = QStringLiteral(
    "select * from view_yyfhd where rtrim(fName) like :customer ESCAPE '!' and rtrim(cinvcode) like :product ESCAPE '!'"
    " and rtrim(ccode) like :number ESCAPE '!' and ddate >= :fromDay and ddate < :afterDay order by ccode, autoid");
// A NULL ftag1 counts as FALSE, so an unset voucher is listed as not cleaned.
const QString kCleanup = QStringLiteral(
    "select * from view_rdrecord2 where rtrim(fName) like :customer ESCAPE '!' and rtrim(ccode) like :number ESCAPE '!'"
    " and ddate >= :fromDay and ddate < :afterDay and COALESCE(ftag1, FALSE) = :cleaned order by ddate, id");

const QString& kNothingFound = texts::nothingFound;
const QString kImported = QStringLiteral("导入成功!");

// A width of 0 is passed through to the grid as it is.
ui::GridColumn column(const char* field, const QString& title, int width = 0)
{
    return {QString::fromUtf8(field), title, width};
}

// The families are tried in order, so the panel falls back when the first font is absent.
QFont songFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    return font;
}

} // namespace

Tufckmxform::Tufckmxform(QWidget* owner)
    : Tbaseform(QStringLiteral("ufckmxform"), owner), Qrkmx(new db::DataSet(windowHost().listConnection(), this)),
      S_rkmx(new db::DataSource(Qrkmx, this)), Qsjql(new db::DataSet(windowHost().listConnection(), this)),
      S_sjql(new db::DataSource(Qsjql, this)), qgys(new db::DataSet(windowHost().listConnection(), this)),
      Qproduct(new db::DataSet(windowHost().listConnection(), this)), Panel2(new QWidget(Panel1))
{
    setWindowTitle(QStringLiteral("用友发货数据导入"));
    Qrkmx->setReadInSlices(ui::firstScreenRows);
    setButtonShown(ToolButton1, false);
    setButtonShown(ToolButton2, false);
    setButtonShown(ToolButton3, false);
    setButtonShown(ToolButton5, false);
    // Every handler here runs through ui::guarded, so an exception from it ends in ui::guarded
    // rather than escaping the slot.
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton6Click(); }); });

    Qrkmx->setObjectName(QStringLiteral("Qrkmx"));
    Qsjql->setObjectName(QStringLiteral("Qsjql"));
    // Only the SQL is set here; FormShow reads both lists through readLists.
    qgys->setSql(customerListSql());
    Qproduct->setSql(productListSql());
    S_rkmx->setAutoEdit(false);
    S_sjql->setAutoEdit(false);

    buildCriteria();
    buildPages();
    keepAcrossReconnect(windowHost().listConnection(), {Qrkmx, Qsjql, qgys, Qproduct});
    Qsjql->setSql(kNoCleanupRows);
    Qsjql->open();
}

void Tufckmxform::buildCriteria()
{
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFont(songFont());
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);

    // Both boxes are keyed on fCode. The shown field differs: the customer box shows fName and the
    // product box shows fCode, and that shown text is what the searches match.
    auto combo = [this](const char* name, db::DataSet* rows, const QString& shown, const QList<ui::GridColumn>& columns) {
        ui::LookupCombo* c = criteriaCombo(Panel2, name, rows, QStringLiteral("fCode"), shown, columns);
        c->setMinimumWidth(130);
        return c;
    };
    dblk1 = combo("dblk1", qgys, QStringLiteral("fName"), {column("fName", QStringLiteral("名称"), 350)});
    dblk2 = combo("dblk2", Qproduct, QStringLiteral("fCode"),
                  {column("fCode", QStringLiteral("编码"), 120), column("fName", QStringLiteral("名称"), 160),
                   column("fSpec", QStringLiteral("规格"), 120)});
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(Panel2);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(110);
        return e;
    };
    Edit5 = edit("Edit5");
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    ui::limitToColumns({{dblk1, "tcustomer", "fName"}, {dblk2, "tProduct", "fCode"}, {Edit5, "rdrecord", "ccode"}});
    dt1 = new ui::DateBox(Panel2);
    dt2 = new ui::DateBox(Panel2);
    // Both dates start at today; FormShow resets them each time the window is shown.
    for (QDateEdit* d : {dt1, dt2}) {
        d->setDate(QDate::currentDate());
    }
    dt1->setObjectName(QStringLiteral("dt1"));
    dt2->setObjectName(QStringLiteral("dt2"));
    Button1 = new QPushButton(QStringLiteral("导入"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    CheckBox1 = new QCheckBox(QStringLiteral("审核单据"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Button2 = new QPushButton(QStringLiteral("查询数据"), Panel2);
    Button2->setObjectName(QStringLiteral("Button2"));
    CheckBox2 = new QCheckBox(QStringLiteral("清理没发货的数据"), Panel2);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    pb1 = new QProgressBar(Panel2);
    pb1->setObjectName(QStringLiteral("pb1"));
    // advance steps through this range and wraps to 0, so the bar cycles instead of showing a
    // fraction.
    pb1->setRange(0, 100);
    pb1->setValue(0);

    grid->addWidget(new QLabel(QStringLiteral("客户:"), Panel2), 0, 0);
    grid->addWidget(dblk1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("发货单号:"), Panel2), 0, 2);
    grid->addWidget(Edit5, 0, 3);
    grid->addWidget(Button1, 0, 4);
    grid->addWidget(CheckBox1, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("品名:"), Panel2), 1, 0);
    grid->addWidget(dblk2, 1, 1);
    grid->addWidget(Edit1, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("规  格:"), Panel2), 1, 4);
    grid->addWidget(Edit2, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("日期:"), Panel2), 2, 0);
    grid->addWidget(dt1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), Panel2), 2, 2);
    grid->addWidget(dt2, 2, 3);
    grid->addWidget(Button2, 2, 4);
    grid->addWidget(CheckBox2, 2, 5);
    grid->addWidget(pb1, 3, 0, 1, 6);
    grid->setColumnStretch(6, 1);
    setTabOrder(dblk1, Edit5);
    setTabOrder(Edit5, dblk2);
    setTabOrder(dblk2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, dt1);
    setTabOrder(dt1, dt2);

    // This turns a member handler into a slot that calls it through ui::guarded.
    auto guardedCall = [this](void (Tufckmxform::*handler)()) {
        return [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(dblk2, &ui::LookupCombo::closedUp, this, guardedCall(&Tufckmxform::dblk2CloseUp));
    connect(Button1, &QPushButton::clicked, this, guardedCall(&Tufckmxform::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardedCall(&Tufckmxform::Button2Click));

    // Index 0 puts the criteria above everything else already in Panel1.
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, Panel2);
}

void Tufckmxform::buildPages()
{
    // The base grid and the 明细 tab share these columns and both show Qrkmx.
    const QList<ui::GridColumn> lines = {
        column("ccode", QStringLiteral("发货单号"), 110), {QStringLiteral("ddate"), QStringLiteral("日期"), 90, QStringLiteral("yyyy-MM-dd")},
        column("ccuscode", QStringLiteral("客户编码"), 80),  column("fName", QStringLiteral("客户名称"), 120),
        column("cinvcode", QStringLiteral("产品编码"), 90),  column("fcpmc", QStringLiteral("产品名称"), 140),
        column("fSpec", QStringLiteral("规格"), 80),         column("fUnitsName", QStringLiteral("单位"), 50),
        column("inum", QStringLiteral("件数"), 70),          column("iquantity", QStringLiteral("台数"), 70),
    };
    // The base grid is the one "导出EXCEL" writes: it carries the 明细 rows under the pages.
    dxDBGrid1->setColumns(lines);
    dxDBGrid1->setSummed(QStringLiteral("inum"));
    dxDBGrid1->setSummed(QStringLiteral("iquantity"));
    dxDBGrid1->setDataSource(S_rkmx);
    // The base grid stays configured while Panel3 is hidden.
    Panel3->hide();

    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    dxDBGrid2 = new ui::ListGrid(PageControl1);
    dxDBGrid2->setObjectName(QStringLiteral("dxDBGrid2"));
    dxDBGrid2->setColumns(lines);
    dxDBGrid2->setSummed(QStringLiteral("inum"));
    dxDBGrid2->setSummed(QStringLiteral("iquantity"));
    dxDBGrid2->setHeaderSorting(true);
    dxDBGrid2->setDataSource(S_rkmx);

    wwDBGrid1 = new ui::DataGrid(PageControl1);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    // Column index 6 of this list is the one the click handler below tests.
    ui::GridColumn cleaned = column("ftag1", QStringLiteral("清理否"), 70);
    cleaned.checkBox = true;
    wwDBGrid1->setColumns({column("ccode", QStringLiteral("单号"), 110),
                           {QStringLiteral("ddate"), QStringLiteral("日期"), 120, QStringLiteral("yyyy-MM-dd")},
                           column("ccuscode", QStringLiteral("客户编码"), 100), column("fFullName", QStringLiteral("名称"), 160),
                           column("fRelation", QStringLiteral("联系人"), 80), column("cmemo", QStringLiteral("备注"), 160),
                           cleaned});
    wwDBGrid1->setRowSelect(true);
    wwDBGrid1->setDataSource(S_sjql);
    // A click on 清理否 (or Space on the row) ticks or clears it and saves it at once.
    connect(wwDBGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Index 6 is 清理否, the seventh column of wwDBGrid1; this test must change if the columns
        // are reordered.
        if (index.column() == 6)
            ui::guarded(this, [this] { toggleCleanup(); });
    });

    PageControl1->addTab(dxDBGrid2, QStringLiteral("明细"));
    PageControl1->addTab(wwDBGrid1, QStringLiteral("掌机数据清理"));
    // The cleanup tab is shown first; each search then switches to its own tab.
    PageControl1->setCurrentWidget(wwDBGrid1);
    static_cast<QVBoxLayout*>(Panel1->layout())->addWidget(PageControl1, 1);
}

void Tufckmxform::FormShow()
{
    dt1->setDate(QDate::currentDate());
    dt2->setDate(QDate::currentDate());
    // The lookup lists are read again on every show, so codes added since are offered.
    readLists({qgys, Qproduct});
}

void Tufckmxform::dblk2CloseUp()
{
    // This fills Edit1 and Edit2 from the product picked in dblk2.
    showPickedProduct(dblk2, Qproduct, Edit1, Edit2);
}

void Tufckmxform::ToolButton6Click()
{
    Qrkmx->close();
    Qrkmx->setSql(kLines);
    // The typed text is escaped by likeLiteral, so a typed % or _ matches itself. The customer and
    // product must begin with the text.
    Qrkmx->param(QStringLiteral("customer")).value = likeLiteral(dblk1->text().trimmed()) + u'%';
    Qrkmx->param(QStringLiteral("product")).value = likeLiteral(dblk2->text().trimmed()) + u'%';
    // The number may appear anywhere in ccode; an empty box gives "%%" and matches every voucher.
    Qrkmx->param(QStringLiteral("number")).value = u'%' + likeLiteral(Edit5->text().trimmed()) + u'%';
    Qrkmx->param(QStringLiteral("fromDay")).value = QDateTime(dt1->date(), QTime(0, 0));
    // The end is midnight after dt2, so every time on the dt2 day is included.
    Qrkmx->param(QStringLiteral("afterDay")).value = QDateTime(dt2->date().addDays(1), QTime(0, 0));
    Qrkmx->open();
    PageControl1->setCurrentWidget(dxDBGrid2);
    if (Qrkmx->isEmpty())
        ui::Messages::instance().plain(this, kNothingFound);
}

void Tufckmxform::Button2Click()
{
    Qsjql->close();
    Qsjql->setSql(kCleanup);
    Qsjql->param(QStringLiteral("customer")).value = likeLiteral(dblk1->text().trimmed()) + u'%';
    Qsjql->param(QStringLiteral("number")).value = u'%' + likeLiteral(Edit5->text().trimmed()) + u'%';
    Qsjql->param(QStringLiteral("fromDay")).value = QDateTime(dt1->date(), QTime(0, 0));
    Qsjql->param(QStringLiteral("afterDay")).value = QDateTime(dt2->date().addDays(1), QTime(0, 0));
    // 清理没发货的数据 lists the vouchers not cleaned yet.
    Qsjql->param(QStringLiteral("cleaned")).value = !CheckBox2->isChecked();
    Qsjql->open();
    PageControl1->setCurrentWidget(wwDBGrid1);
    if (Qsjql->isEmpty())
        ui::Messages::instance().plain(this, kNothingFound);
}

void Tufckmxform::toggleCleanup()
{
    // Nothing happens when no search has opened Qsjql or it holds no rows.
    if (!Qsjql->isActive() || Qsjql->isEmpty())
        return;
    db::Field& flag = Qsjql->field(QStringLiteral("ftag1"));
    // The flag is read before edit(), and the saved value is its opposite.
    const bool ticked = flag.asBoolean();
    Qsjql->edit();
    try {
        flag.setValue(!ticked);
        Qsjql->post();
    } catch (...) {
        Qsjql->cancel();
        throw;
    }
}

void Tufckmxform::advance()
{
    // This adds 1 per step and wraps at 100. For example, 57 becomes 58 and 100 becomes 0.
    pb1->setValue(pb1->value() >= 100 ? 0 : pb1->value() + 1);
}

void Tufckmxform::Button1Click()
{
    pb1->show();
    pb1->setValue(0);
    // A missing or unreachable ERP database stops here, before anything is written.
    db::Connection* erp = windowHost().reconnectErp();
    // The ERP data goes into the list connection, the same one this window's datasets read.
    ErpImport import(*erp, *windowHost().listConnection());
    import.onStep = [this] { advance(); };
    import.run(dt1->date(), dt2->date(), CheckBox1->isChecked());
    // This line and the message are reached only when run returns. A throw goes to ui::guarded
    // with the bar still shown.
    pb1->hide();
    ui::Messages::instance().plain(this, kImported);
}

void Tufckmxform::FormClose(CloseAction& action)
{
    Tbaseform::FormClose(action);
    // Emptying the slot lets the next open of this window build a new one.
    windowHost().windowSlot(QStringLiteral("ufckmxform")) = nullptr;
}
