/*
 * Shows returned finished-goods rows from the procedure RPT_tmtkmx, with a criteria panel above
 * the base window's grid. Every criterion goes to the procedure as a text parameter. 查询, or Enter
 * in a date, sends the whole panel with @tag1 1. Enter in the box-code or barcode edit sends just
 * that code with @tag1 2 or 3 and leaves the other parameters as last set. Each search closes the
 * procedure, sets its parameters, reopens it and reports when nothing came back.
 */
#include "DateBox.h"
#include "Tkmx.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DbControls.h"
#include "EnterMovesOn.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "StoredProc.h"
#include "WindowHost.h"
#include "DeliveryReport.h"
#include "Texts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString& kNothingFound = texts::nothingFound;

ui::GridColumn column(const char* field, const QString& title, int width, const QString& format = {})
{
    return {QString::fromUtf8(field), title, width, format};
}

} // namespace

// The procedure and both lists use the window host's list connection. Panel2 is created inside
// Panel1 and is later placed above Panel1's grid.
Ttkmxform::Ttkmxform(QWidget* owner)
    : Tbaseform(QStringLiteral("tkmxform"), owner), qrkmx(new db::StoredProc(windowHost().listConnection(), this)),
      S_rkmx(new db::DataSource(qrkmx, this)), qgys(new db::DataSet(windowHost().listConnection(), this)),
      Qproduct(new db::DataSet(windowHost().listConnection(), this)), Panel2(new QWidget(Panel1))
{
    setWindowTitle(QStringLiteral("成品退库明细"));
    // Rows are read in slices the size of a first screen.
    qrkmx->setReadInSlices(ui::firstScreenRows);
    // The base's tool buttons 1, 2, 3 and 5 are hidden; button 6 runs 查询.
    setButtonShown(ToolButton1, false);
    setButtonShown(ToolButton2, false);
    setButtonShown(ToolButton3, false);
    setButtonShown(ToolButton5, false);
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton6Click(); }); });

    qrkmx->setObjectName(QStringLiteral("qrkmx"));
    // One procedure serves three searches, told apart by @tag1: 1 after 查询, 2 for a box code and 3
    // for a barcode.
    qrkmx->setProcedureName(QStringLiteral("RPT_tmtkmx;1"));
    // Customers and products fill the two lookup combos and are read again on every show.
    qgys->setSql(customerListSql());
    Qproduct->setSql(productListSql());
    S_rkmx->setAutoEdit(false);
    // The values held until the first query.
    setText("@tag1", QStringLiteral("1"));
    for (const char* p : {"@fKH", "@fscpo", "@fpm", "@fxm", "@ftm"})
        setText(p, QStringLiteral(" "));
    setText("@startday", QStringLiteral("2008-10-01"));
    setText("@Endday", QStringLiteral("2008-12-31"));

    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(112);
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);
    // Each combo looks up and shows its list's fName.
    auto combo = [this](const char* name, db::DataSet* rows, const QList<ui::GridColumn>& columns) {
        ui::LookupCombo* c = criteriaCombo(Panel2, name, rows, QStringLiteral("fName"), QStringLiteral("fName"), columns);
        c->setMinimumWidth(130);
        return c;
    };
    dblk1 = combo("dblk1", qgys, {column("fName", QStringLiteral("名称"), 350)});
    dblk2 = combo("dblk2", Qproduct,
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
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    ui::limitToColumns({{dblk1, "tcustomer", "fName"}, {Edit5, "tPacking", "fscpo"},
                        {dblk2, "tProduct", "fName"}, {Edit1, "tProduct", "fName"},
                        {Edit2, "tProduct", "fSpec"}, {Edit3, "tPacking", "fboxno"},
                        {Edit4, "tStockReturn", "fbarcode"}});
    dt1 = new ui::DateBox(Panel2);
    dt2 = new ui::DateBox(Panel2);
    // Both dates start at today. Their Enter goes to eventFilter, where it runs 查询.
    for (ui::DateBox* d : {dt1, dt2}) {
        d->setKeepsUnreadableText(true);
        d->setDate(QDate::currentDate());
        d->installEventFilter(this);
    }
    dt1->setObjectName(QStringLiteral("dt1"));
    dt2->setObjectName(QStringLiteral("dt2"));
    // Enter in the box-code or barcode edit runs a search on that one code.
    Edit3->installEventFilter(this);
    Edit4->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("输入箱码或产品条码按回车可单独查询。"), Panel2);
    hint->setStyleSheet(QStringLiteral("color: red"));

    grid->addWidget(new QLabel(QStringLiteral("客户:"), Panel2), 0, 0);
    grid->addWidget(dblk1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("生产单号:"), Panel2), 0, 2);
    grid->addWidget(Edit5, 0, 3);
    grid->addWidget(hint, 0, 4, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("品名:"), Panel2), 1, 0);
    grid->addWidget(dblk2, 1, 1);
    grid->addWidget(Edit1, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("规  格:"), Panel2), 1, 4);
    grid->addWidget(Edit2, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("日期:"), Panel2), 2, 0);
    grid->addWidget(dt1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), Panel2), 2, 2);
    grid->addWidget(dt2, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("箱码:"), Panel2), 2, 4);
    grid->addWidget(Edit3, 2, 5);
    grid->addWidget(new QLabel(QStringLiteral("条码:"), Panel2), 2, 6);
    grid->addWidget(Edit4, 2, 7);
    grid->setColumnStretch(8, 1);
    // Tab moves customer, order number, product, name, spec, both dates, box code, then barcode.
    setTabOrder(dblk1, Edit5);
    setTabOrder(Edit5, dblk2);
    setTabOrder(dblk2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, dt1);
    setTabOrder(dt1, dt2);
    setTabOrder(dt2, Edit3);
    setTabOrder(Edit3, Edit4);
    // Closing the product list fills the name and spec edits from the picked product; blanking the
    // product empties them.
    connect(dblk2, &ui::LookupCombo::closedUp, this, [this] { ui::guarded(this, [this] { dblk2CloseUp(); }); });
    connect(dblk2, &ui::LookupCombo::changed, this, [this] { ui::guarded(this, [this] { dblk2Change(); }); });
    // Panel2 goes first in Panel1's vertical layout, above the grid.
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, Panel2);

    dxDBGrid1->setColumns({column("fscpo", QStringLiteral("生产单号"), 70), column("fboxno", QStringLiteral("箱码"), 77),
                           column("fbarcode", QStringLiteral("条码"), 76), column("fDate", QStringLiteral("生产日期"), 109),
                           column("fmc", QStringLiteral("客户"), 47),
                           column("ftkrq", QStringLiteral("退库日期"), 0, QStringLiteral("yyyy-MM-dd")),
                           column("fRemarks", QStringLiteral("备注"), 47), column("ftkno", QStringLiteral("退库单号"), 96),
                           column("FCPCODE", QStringLiteral("编码"), 80), column("fName", QStringLiteral("品名"), 111),
                           column("fxs", QStringLiteral("系数"), 37), column("fQty", QStringLiteral("数量"), 55, QStringLiteral("0"))});
    // Only the quantity column is totalled.
    dxDBGrid1->setSummed(QStringLiteral("fQty"));
    dxDBGrid1->setDataSource(S_rkmx);
    keepAcrossReconnect(windowHost().listConnection(), {qrkmx, qgys, Qproduct});
}

// Every procedure parameter is sent as text; this sets one of them by name.
void Ttkmxform::setText(const char* param, const QString& value)
{
    qrkmx->param(QLatin1String(param)).value = value;
}

// Dates reset to today, and the customer and product lists are read again on each show.
void Ttkmxform::FormShow()
{
    dt1->setDate(QDate::currentDate());
    dt2->setDate(QDate::currentDate());
    readLists({qgys, Qproduct});
}

bool Ttkmxform::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in either date runs 查询; in the box-code or barcode edit it runs that single-code
    // search. Returning true consumes the Enter, and every other event goes to the base.
    if (ui::isEnterPress(event)) {
        if (watched == dt1 || watched == dt2) {
            ui::guarded(this, [this] { ToolButton6Click(); });
            return true;
        }
        if (watched == Edit3) {
            ui::guarded(this, [this] { Edit3KeyPress(); });
            return true;
        }
        if (watched == Edit4) {
            ui::guarded(this, [this] { Edit4KeyPress(); });
            return true;
        }
    }
    return Tbaseform::eventFilter(watched, event);
}

// Opens with the parameters as they stand and tells the user when no row came back.
void Ttkmxform::runQuery()
{
    qrkmx->open();
    if (qrkmx->isEmpty())
        ui::Messages::instance().plain(this, kNothingFound);
}

void Ttkmxform::ToolButton6Click()
{
    // A date typed wrong stops the query before the rows shown are dropped.
    const QDate from = dt1->settledDate();
    const QDate to = dt2->settledDate();
    // The old rows are dropped only once both dates have proved readable.
    qrkmx->close();
    // Every parameter the constructor set is rewritten here, so values left by a single-code
    // search are replaced.
    setText("@tag1", QStringLiteral("1"));
    // The customer goes by the combo's shown text, trimmed.
    setText("@fKH", dblk1->text().trimmed());
    // The product name comes from Edit1, which a product pick fills and a blank product empties.
    setText("@fpm", Edit1->text().trimmed());
    setText("@fxm", Edit3->text().trimmed());
    setText("@ftm", Edit4->text().trimmed());
    setText("@fscpo", Edit5->text().trimmed());
    setText("@startday", TDeliveryReport::dateText(from));
    setText("@Endday", TDeliveryReport::dateText(to));
    runQuery();
}

// Box-code search: @tag1 becomes 2 and only @fxm is updated; the other parameters keep their last
// values or the constructor's.
void Ttkmxform::Edit3KeyPress()
{
    qrkmx->close();
    setText("@tag1", QStringLiteral("2"));
    setText("@fxm", Edit3->text().trimmed());
    runQuery();
}

// Barcode search, the same way with @tag1 3 and @ftm.
void Ttkmxform::Edit4KeyPress()
{
    qrkmx->close();
    setText("@tag1", QStringLiteral("3"));
    setText("@ftm", Edit4->text().trimmed());
    runQuery();
}

void Ttkmxform::dblk2CloseUp()
{
    // Fills Edit1 and Edit2 from the product picked in Qproduct.
    showPickedProduct(dblk2, Qproduct, Edit1, Edit2);
}

void Ttkmxform::dblk2Change()
{
    // Only a blank product clears them; a new pick refills them at close-up.
    if (dblk2->text().trimmed().isEmpty()) {
        Edit1->clear();
        Edit2->clear();
    }
}

void Ttkmxform::FormClose(CloseAction& action)
{
    Tbaseform::FormClose(action);
    // Empties the main window's reference kept under tkmxform once the base has closed the window.
    windowHost().windowSlot(QStringLiteral("tkmxform")) = nullptr;
}
