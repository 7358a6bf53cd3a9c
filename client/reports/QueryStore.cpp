/*
 * Shows per-product stock movement rows from pTotalStorageIO for one warehouse and period, with
 * product names and codes looked up from tProduct. Picking a warehouse reloads QQuery's
 * current-stock query. 查询 sends the warehouse and settled dates to the procedure and reopens it.
 * 过滤 runs the filter dialog, turns its conditions into a set of product ids and hands the set to
 * FilteredProc, whose reader drops other products from every result. Printing reads all remaining
 * slices before exporting the grid to a workbook.
 */
#include "DateBox.h"
#include "QueryStore.h"

#include "DataSet.h"
#include "DataSource.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "RowReader.h"
#include "SaveFile.h"
#include "StoredProc.h"
#include "Workbook.h"
#include "FrameHost.h"
#include "WindowHost.h"
#include "PickDialog.h"
#include "DeliveryReport.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Every warehouse, for the warehouse combo, which stores fID and shows fName.
const QString kStorages = QStringLiteral("select fID,fCode,fName from tStorage");
// Every product; the procedure's lookup fields resolve each row's fProductID against this list's
// fID.
const QString kProducts = QStringLiteral("select fID,fCode,fName,fSpec,fColor,fUnitsName,fPrePrice,fTypeCode from tProduct");
// The current quantity of each product in the warehouse bound to :fID, joined to that product's
// details.
const QString kCurrentStock = QStringLiteral(
    "select a.fID,a.fProductID,b.fCode,b.fTypeCode,b.fName,b.fSpec,b.fColor,b.fUnitsName,\n"
    "       b.fPrePrice,a.fCurQty\n"
    "from tStoragetotal a,tProduct b\n"
    "where a.fStorageID=:fID\n"
    "  and a.fProductID=b.fID");
// The filter's three conditions on the product columns, each a part of the column, bound.
const QString kFilteredProducts = QStringLiteral(
    "select fID from tProduct where fTypeCode like :typeCode ESCAPE '!' and fCode like :code ESCAPE '!'"
    " and fName like :name ESCAPE '!'");

// The procedure's rows, restricted to the products a filter lets through; every new result is
// filtered again.
class FilteredProc : public db::StoredProc {
public:
    using db::StoredProc::StoredProc;
    // An empty optional leaves results unfiltered, which holds until the first 过滤. A set, even an
    // empty one, keeps only rows whose product id is in it, so an empty set yields no rows. The
    // filter takes effect at the next open or requery.
    void setFilter(std::optional<QSet<int>> products) { products_ = std::move(products); }

protected:
    // Wraps the reader of each new result, so the filter holds for every open and requery.
    std::unique_ptr<db::RowReader> runSelect() override
    {
        std::unique_ptr<db::RowReader> rows = db::StoredProc::runSelect();
        if (!products_)
            return rows;
        return std::make_unique<Reader>(std::move(rows), *products_);
    }

private:
    // Passes the inner reader's columns and values through unchanged; only next() skips rows.
    class Reader : public db::RowReader {
    public:
        Reader(std::unique_ptr<db::RowReader> rows, QSet<int> products) : rows_(std::move(rows)), products_(std::move(products))
        {
            // Finds the fProductID column by name, ignoring case; if several match, the last one
            // wins. If none matches, product_ stays -1 and next() lets no row through.
            for (int i = 0; i < rows_->columnCount(); ++i)
                if (rows_->columns().at(i).name.compare(QLatin1String("fProductID"), Qt::CaseInsensitive) == 0)
                    product_ = i;
        }
        const QVector<db::ColumnInfo>& columns() const override { return rows_->columns(); }
        // Reads ahead until a row's product id is in the set. Example: with the set {7} and rows
        // for products 5, 7 and 9, the first call skips 5 and stops on 7. The second call skips 9
        // and returns false.
        bool next() override
        {
            while (rows_->next())
                if (product_ >= 0 && products_.contains(rows_->value(product_).toInt()))
                    return true;
            return false;
        }
        // Reads the inner reader's current row, which next() has left on an accepted row.
        QVariant value(int column) const override { return rows_->value(column); }

    private:
        std::unique_ptr<db::RowReader> rows_;
        QSet<int> products_;
        int product_ = -1;
    };
    std::optional<QSet<int>> products_;
};

// Builds a grid column from a field name given as a UTF-8 literal, a title, a width and an
// optional display format.
ui::GridColumn column(const char* field, const QString& title, int width, const QString& format = {})
{
    return {QString::fromUtf8(field), title, width, format};
}

} // namespace

// All four data objects use the frame host's connection and are owned by the window.
TfrmQueryStore::TfrmQueryStore(QWidget* owner)
    : TfrmBaseInfoQueryBase(QStringLiteral("frmQueryStore"), owner),
      QStorage(new db::DataSet(frameHost().connection(), this)),
      proc_kccx(new FilteredProc(frameHost().connection(), this)), S_kccx(new db::DataSource(proc_kccx, this)),
      QProduct(new db::DataSet(frameHost().connection(), this))
{
    setWindowTitle(QStringLiteral("成品库存报表"));
    // Rows arrive in slices the size of a first screen, so the export must read the rest first.
    proc_kccx->setReadInSlices(ui::firstScreenRows);
    acFind->setText(QStringLiteral("过滤"));
    acFind->setToolTip(QStringLiteral("过滤"));
    QStorage->setSql(kStorages);
    QProduct->setSql(kProducts);
    proc_kccx->setObjectName(QStringLiteral("proc_kccx"));
    // The procedure's rows carry fProductID with the quantities. The six lookup fields below add
    // the product's name, spec, color, units, type code and code by matching fProductID to
    // QProduct's fID.
    proc_kccx->setProcedureName(QStringLiteral("pTotalStorageIO;1"));
    proc_kccx->addLookupField(QStringLiteral("fName"), QProduct, QStringLiteral("fProductID"), QStringLiteral("fID"), QStringLiteral("fName"));
    proc_kccx->addLookupField(QStringLiteral("sspec"), QProduct, QStringLiteral("fProductID"), QStringLiteral("fID"), QStringLiteral("fSpec"));
    proc_kccx->addLookupField(QStringLiteral("scolor"), QProduct, QStringLiteral("fProductID"), QStringLiteral("fID"), QStringLiteral("fColor"));
    proc_kccx->addLookupField(QStringLiteral("sunits"), QProduct, QStringLiteral("fProductID"), QStringLiteral("fID"), QStringLiteral("fUnitsName"));
    proc_kccx->addLookupField(QStringLiteral("fTypeCode"), QProduct, QStringLiteral("fProductID"), QStringLiteral("fID"), QStringLiteral("fTypeCode"));
    proc_kccx->addLookupField(QStringLiteral("fCode"), QProduct, QStringLiteral("fProductID"), QStringLiteral("fID"), QStringLiteral("fCode"));
    S_kccx->setAutoEdit(false);
    QQuery->setSql(kCurrentStock);
    // Warehouse 0 is bound before FormCreate opens QQuery; the warehouse combo rebinds it on
    // close-up.
    QQuery->param(QStringLiteral("fID")).value = 0;

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(43);
    auto* row = new QHBoxLayout(panel);
    auto* storeLabel = new QLabel(QStringLiteral("仓库："), panel);
    QFont big = storeLabel->font();
    big.setPixelSize(16);
    storeLabel->setFont(big);
    wwDBLookupCombo1 = new ui::LookupCombo(panel);
    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupCombo1->setLookupDataSet(QStorage);
    wwDBLookupCombo1->setLookupField(QStringLiteral("fID"));
    wwDBLookupCombo1->setDisplayField(QStringLiteral("fName"));
    wwDBLookupCombo1->setColumns({column("fName", QStringLiteral("fName"), 140), column("fCode", QStringLiteral("fCode"), 70)});
    // List-only with no clear key, so the value is either a listed warehouse or null before the
    // first pick.
    wwDBLookupCombo1->setListOnly(true);
    wwDBLookupCombo1->setAllowClearKey(false);
    wwDBLookupCombo1->setShowButton(true);
    wwDBLookupCombo1->setMinimumWidth(160);
    dt1 = new ui::DateBox(panel);
    dt2 = new ui::DateBox(panel);
    // Both dates start at today. Text that is not a date stays in the box, to be judged by
    // settledDate when 查询 runs.
    for (ui::DateBox* d : {dt1, dt2}) {
        d->setKeepsUnreadableText(true);
        d->setDate(QDate::currentDate());
    }
    dt1->setObjectName(QStringLiteral("dt1"));
    dt2->setObjectName(QStringLiteral("dt2"));
    Button1 = new QPushButton(QStringLiteral("查询"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    row->addWidget(storeLabel);
    row->addWidget(wwDBLookupCombo1);
    row->addWidget(new QLabel(QStringLiteral("起止日期:"), panel));
    row->addWidget(dt1);
    row->addWidget(new QLabel(QStringLiteral("到"), panel));
    row->addWidget(dt2);
    row->addWidget(Button1);
    row->addStretch(1);

    dxDBGrid1 = new ui::ListGrid(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setColumns({column("fName", QStringLiteral("品名"), 125), column("sspec", QStringLiteral("规格"), 92),
                           column("scolor", QStringLiteral("颜色"), 67), column("sunits", QStringLiteral("单位"), 59),
                           column("fBeginQty", QStringLiteral("期初数量"), 73, QStringLiteral("0")),
                           column("fInQty", QStringLiteral("本期入库"), 82, QStringLiteral("0")),
                           column("fyrqty", QStringLiteral("移入数量"), 63), column("fOutQty", QStringLiteral("本期出库"), 74, QStringLiteral("0")),
                           column("fycqty", QStringLiteral("移出数量"), 65), column("fEndQty", QStringLiteral("结存数量"), 94, QStringLiteral("0"))});
    // Only the six quantity columns get totals.
    for (const char* f : {"fBeginQty", "fInQty", "fyrqty", "fOutQty", "fycqty", "fEndQty"})
        dxDBGrid1->setSummed(QLatin1String(f));
    dxDBGrid1->setGroupPanelVisible(false);
    dxDBGrid1->setDataSource(S_kccx);
    // Rows are shown sorted on the first column, 品名.
    dxDBGrid1->model()->sort(0);
    // The base window's layout is a vertical box. The panel goes above the grid, and the grid
    // takes the extra height.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(panel);
    layout->addWidget(dxDBGrid1, 1);

    // Picking a warehouse reloads only the current-stock query; the report itself waits for 查询.
    connect(wwDBLookupCombo1, &ui::LookupCombo::closedUp, this, [this] { ui::guarded(this, [this] { wwDBLookupCombo1CloseUp(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button1Click(); }); });

    // Creation: the warehouses, then the base's (QQuery for warehouse 0).
    if (!QStorage->isActive())
        QStorage->open();
    // Opened before FormCreate, so the lookup fields can resolve product details as soon as the
    // procedure returns rows.
    QProduct->open();
    FormCreate();
}

TfrmQueryStore::~TfrmQueryStore() = default;

void TfrmQueryStore::showEvent(QShowEvent* event)
{
    TfrmBaseInfoQueryBase::showEvent(event);
    // Only the first show maximizes the subwindow and resets the dates; later shows keep what was
    // typed.
    if (!shown_) {
        shown_ = true;
        if (QMdiSubWindow* frame = subWindow())
            frame->showMaximized();
        ui::guarded(this, [this] { FormShow(); });
    }
}

void TfrmQueryStore::FormShow()
{
    dt1->setDate(QDate::currentDate());
    dt2->setDate(QDate::currentDate());
}

void TfrmQueryStore::wwDBLookupCombo1CloseUp()
{
    const QVariant store = wwDBLookupCombo1->value();
    // With no warehouse picked there is nothing to bind.
    if (store.isNull())
        return;
    QQuery->param(QStringLiteral("fID")).value = store.toInt();
    // The first pick opens the query; later picks requery it with the new warehouse.
    if (QQuery->isActive())
        QQuery->requery();
    else
        QQuery->open();
}

void TfrmQueryStore::Button1Click()
{
    // 查询 needs a warehouse; without one it does nothing and leaves the rows shown.
    const QVariant store = wwDBLookupCombo1->value();
    if (store.isNull())
        return;
    // A date typed wrong stops the query before the rows shown are dropped.
    const QDate from = dt1->settledDate();
    const QDate to = dt2->settledDate();
    // Closed before the parameters change; the new rows arrive only at open below.
    proc_kccx->close();
    proc_kccx->param(QStringLiteral("@iStorageID")).value = store.toInt();
    // The dates go as the procedures take them, so 1 Dec 2024 becomes 2024/12/1.
    proc_kccx->param(QStringLiteral("@datBeginDate")).value = TDeliveryReport::dateText(from);
    proc_kccx->param(QStringLiteral("@datEndDate")).value = TDeliveryReport::dateText(to);
    // The product list is read again before the rows, so the lookup fields resolve against its
    // current contents.
    if (QProduct->isActive())
        QProduct->requery();
    else
        QProduct->open();
    // Opening goes through FilteredProc::runSelect, so a filter set by 过滤 still applies to the new
    // warehouse and period.
    proc_kccx->open();
}

void TfrmQueryStore::acFindExecute()
{
    // Created on first use and then kept. Since closing only hides it, the next 过滤 shows the
    // values left in it.
    if (!filterDialog)
        filterDialog = new TfrmStorageFilter(this);
    // 确定 sets 1 and 取消 sets 2; any result but 1 leaves the current filter as it is.
    if (frameHost().runModal(*filterDialog) != 1)
        return;
    const TfrmStorageFilter::Filter& f = filterDialog->filter();
    // Collects the ids of the products that meet all three conditions.
    QSet<int> products;
    // Each value is bound, not spliced into the SQL text. It is wrapped in % on both sides so it
    // matches anywhere in its column, with likeLiteral preparing it for the ESCAPE '!' clause.
    QSqlQuery q = frameHost().connection()->run(kFilteredProducts,
                                               {{"typeCode", u'%' + likeLiteral(f.typeCode) + u'%'},
                                                {"code", u'%' + likeLiteral(f.code) + u'%'},
                                                {"name", u'%' + likeLiteral(f.name) + u'%'}});
    while (q.next())
        products.insert(q.value(0).toInt());
    // The cast holds because the constructor created proc_kccx as a FilteredProc.
    static_cast<FilteredProc*>(proc_kccx)->setFilter(products);
    // If the report is open, its rows are read again through the new filter; otherwise the filter
    // waits for the next 查询.
    if (proc_kccx->isActive())
        proc_kccx->requery();
}

void TfrmQueryStore::acPrintExecute()
{
    // An empty name means the save dialog was cancelled.
    const QString chosen = ui::chooseSaveFile(this, QStringLiteral("*.xls"));
    if (chosen.isEmpty())
        return;
    // Because the procedure reads in slices, all remaining rows are read first so the workbook
    // holds every row. A false return stops the export.
    if (proc_kccx->isActive() && !ui::readAllRows(this, *proc_kccx))
        return;
    // The chosen name goes through withXlsxExtension before the grid is written.
    dxDBGrid1->exportXlsx(xlsx::withXlsxExtension(chosen));
}

void TfrmQueryStore::FormClose(CloseAction& action)
{
    TfrmBaseInfoQueryBase::FormClose(action);
    // Forgets the filter dialog before the main window's reference to this window is emptied.
    filterDialog = nullptr;
    windowHost().windowSlot(QStringLiteral("frmQueryStore")) = nullptr;
}
