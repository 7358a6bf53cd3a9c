/*
 * Builds a barcode lookup window over view_scsj: a panel of criteria above a grid that S_rkmx
 * binds to the data set Qrkmx. The 查询 button (ToolButton6) builds one filtered statement from
 * every box, the date range and the stock-state combo. Enter in 条码, 箱码 or 生产单号, caught by
 * eventFilter, instead runs an exact-match statement on that one box. Both paths close Qrkmx, give
 * it new SQL and parameters, then open it through runStatement, which shows a message when no row
 * comes back.
 */
#include "DateBox.h"
#include "Tmcx.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DbControls.h"
#include "EnterMovesOn.h"
#include "ListGrid.h"
#include "Messages.h"
#include "WindowHost.h"
#include "PickDialog.h"
#include "Texts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Exact-match statements for the single-code lookups; the stored column is right-trimmed, so
// trailing padding still matches the trimmed text bound to :code.
const QString kByBarcode = QStringLiteral("select * from view_scsj where rtrim(fbarcode) = :code order by fDate");
const QString kByBox = QStringLiteral("select * from view_scsj where rtrim(fboxno) = :code order by fDate");
const QString kByOrder = QStringLiteral("select * from view_scsj where rtrim(fscpo) = :code order by fDate");
// Typed criteria are bound prefixes with their wildcards escaped.
const QString kSearch = QStringLiteral(
    "select * from view_scsj where rtrim(fbarcode) like :barcode ESCAPE '!' and rtrim(fboxno) like :box ESCAPE '!'"
    " and rtrim(fscpo) like :order ESCAPE '!' and rtrim(fCode) like :product ESCAPE '!'"
    " and fDate >= :fromDay and fDate < :afterDay");
// Appended before kOrder when the combo reads 未入库条码 or 入库条码; the NOT IN form skips null barcodes
// of tcptmrk, since one null in a NOT IN list makes the test unknown for every row.
const QString kNotInStock = QStringLiteral(" and rtrim(fbarcode) not in (select rtrim(fbarcode) from tcptmrk where fbarcode is not null)");
const QString kInStock = QStringLiteral(" and rtrim(fbarcode) in (select rtrim(fbarcode) from tcptmrk)");
const QString kOrder = QStringLiteral(" order by fDate");

// ToolButton6Click compares the trimmed, editable combo text with these, so any other text adds no
// stock condition, just as 全部条码 does.
const QString kAll = QStringLiteral("全部条码");
const QString kNotStocked = QStringLiteral("未入库条码");
const QString kStocked = QStringLiteral("入库条码");
const QString& kNothingFound = texts::nothingFound;

// Grid column: the field name read as UTF-8, its title, its width and an optional display format.
ui::GridColumn column(const char* field, const QString& title, int width, const QString& format = {})
{
    return {QString::fromUtf8(field), title, width, format};
}

// Bound value for a LIKE criterion: the trimmed text passed through likeLiteral, then '%'; an
// empty box gives just "%", which matches every non-null value.
QString prefix(const QLineEdit* box)
{
    return likeLiteral(box->text().trimmed()) + u'%';
}

} // namespace

// Qrkmx reads through the host's list connection in slices of ui::firstScreenRows rows; toolbar
// buttons 1, 2, 3 and 5 are hidden, and ToolButton6 runs the search through ui::guarded.
Ttmcxform::Ttmcxform(QWidget* owner)
    : Tbaseform(QStringLiteral("tmcxform"), owner), Qrkmx(new db::DataSet(windowHost().listConnection(), this)),
      S_rkmx(new db::DataSource(Qrkmx, this)), Panel2(new QWidget(Panel1))
{
    setWindowTitle(QStringLiteral("条码信息查询"));
    Qrkmx->setReadInSlices(ui::firstScreenRows);
    setButtonShown(ToolButton1, false);
    setButtonShown(ToolButton2, false);
    setButtonShown(ToolButton3, false);
    setButtonShown(ToolButton5, false);
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton6Click(); }); });
    Qrkmx->setObjectName(QStringLiteral("Qrkmx"));
    S_rkmx->setAutoEdit(false);

    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(88);
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(Panel2);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(120);
        return e;
    };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit4 = edit("Edit4");
    Edit3 = edit("Edit3");
    // Only 条码, 箱码 and 生产单号 get the Enter filter; Enter in 产品编码 is not handled here.
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->installEventFilter(this);
    ui::limitToColumns({{Edit1, "tPacking", "fbarcode"}, {Edit2, "tPacking", "fboxno"}, {Edit3, "tPacking", "fscpo"},
                        {Edit4, "tProduct", "fCode"}});
    dt1 = new ui::DateBox(Panel2);
    dt2 = new ui::DateBox(Panel2);
    for (ui::DateBox* d : {dt1, dt2}) {
        d->setKeepsUnreadableText(true);
        d->setDate(QDate::currentDate());
    }
    dt1->setObjectName(QStringLiteral("dt1"));
    dt2->setObjectName(QStringLiteral("dt2"));
    cb1 = new QComboBox(Panel2);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setEditable(true);
    cb1->addItems({kAll, kNotStocked, kStocked});
    cb1->setCurrentText(kAll);
    auto* hint = new QLabel(QStringLiteral("输入箱码或产品条码按回车可单独查询。"), Panel2);
    hint->setObjectName(QStringLiteral("Label9"));
    hint->setStyleSheet(QStringLiteral("color: red"));

    grid->addWidget(new QLabel(QStringLiteral("条码:"), Panel2), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("箱码:"), Panel2), 0, 2);
    grid->addWidget(Edit2, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("产品编码:"), Panel2), 0, 4);
    grid->addWidget(Edit4, 0, 5);
    grid->addWidget(hint, 0, 6, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("生产单号:"), Panel2), 1, 0);
    grid->addWidget(Edit3, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期:"), Panel2), 1, 2);
    grid->addWidget(dt1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("到"), Panel2), 1, 4);
    grid->addWidget(dt2, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("状态:"), Panel2), 1, 6);
    grid->addWidget(cb1, 1, 7);
    // The empty column 9 takes all spare width, so the fields stay packed at the left.
    grid->setColumnStretch(9, 1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, dt1);
    setTabOrder(dt1, dt2);
    setTabOrder(dt2, cb1);
    // Panel2 goes first in Panel1's layout, above the grid; the cast relies on that layout being a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, Panel2);

    dxDBGrid1->setColumns({column("fscpo", QStringLiteral("生产订单号"), 100), column("fboxno", QStringLiteral("箱码"), 100),
                           column("fbarcode", QStringLiteral("条码"), 120),
                           column("fDate", QStringLiteral("包装时间"), 140, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           column("FCPCODE", QStringLiteral("产品编码"), 90), column("fName", QStringLiteral("产品名称"), 140),
                           column("fSpec", QStringLiteral("规格"), 80), column("fUnitsName", QStringLiteral("单位"), 50),
                           column("fxs", QStringLiteral("包装系数"), 70), column("fnumer", QStringLiteral("数量"), 70)});
    // The footer under 数量 sums fCurNum, which the view gives as the same quantity.
    dxDBGrid1->setSummed(QStringLiteral("fnumer"));
    dxDBGrid1->setDataSource(S_rkmx);
    keepAcrossReconnect(windowHost().listConnection(), {Qrkmx});
}

// Each time the window is shown, both dates go back to today, whatever range was used before.
void Ttmcxform::FormShow()
{
    Edit1->setFocus();
    dt1->setDate(QDate::currentDate());
    dt2->setDate(QDate::currentDate());
}

bool Ttmcxform::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the Enter, so it goes no further than this lookup; every other event
    // falls through to Tbaseform.
    if (ui::isEnterPress(event)) {
        if (watched == Edit1) {
            ui::guarded(this, [this] { Edit1KeyPress(); });
            return true;
        }
        if (watched == Edit2) {
            ui::guarded(this, [this] { Edit2KeyPress(); });
            return true;
        }
        if (watched == Edit3) {
            ui::guarded(this, [this] { Edit3KeyPress(); });
            return true;
        }
    }
    return Tbaseform::eventFilter(watched, event);
}

// Opens Qrkmx with the SQL and parameters already set; an empty result shows texts::nothingFound
// and returns false.
bool Ttmcxform::runStatement()
{
    Qrkmx->open();
    if (!Qrkmx->isEmpty())
        return true;
    ui::Messages::instance().plain(this, kNothingFound);
    return false;
}

// Closes first so that the new SQL and :code apply on the next open; on a hit the text stays in
// the box, on a miss the box is emptied and refocused.
void Ttmcxform::singleCode(const QString& sql, QLineEdit* box)
{
    Qrkmx->close();
    Qrkmx->setSql(sql);
    Qrkmx->param(QStringLiteral("code")).value = box->text().trimmed();
    if (!runStatement()) {
        // Ready for the next scan.
        box->clear();
        box->setFocus();
    }
}

void Ttmcxform::Edit1KeyPress()
{
    singleCode(kByBarcode, Edit1);
}

void Ttmcxform::Edit2KeyPress()
{
    singleCode(kByBox, Edit2);
}

void Ttmcxform::Edit3KeyPress()
{
    singleCode(kByOrder, Edit3);
}

void Ttmcxform::ToolButton6Click()
{
    // A date typed wrong stops the query before the rows shown are dropped.
    const QDate from = dt1->settledDate();
    const QDate to = dt2->settledDate();
    const QString state = cb1->currentText().trimmed();
    QString sql = kSearch;
    // An editable combo could hold other text; only the two exact labels add a condition, e.g.
    // "入库条码" appends kInStock.
    if (state == kNotStocked)
        sql += kNotInStock;
    else if (state == kStocked)
        sql += kInStock;
    sql += kOrder;
    Qrkmx->close();
    Qrkmx->setSql(sql);
    Qrkmx->param(QStringLiteral("barcode")).value = prefix(Edit1);
    Qrkmx->param(QStringLiteral("box")).value = prefix(Edit2);
    Qrkmx->param(QStringLiteral("order")).value = prefix(Edit3);
    Qrkmx->param(QStringLiteral("product")).value = prefix(Edit4);
    // Bounds run from midnight of dt1's day up to, not including, midnight after dt2's day, so
    // both days count whole; with both on one day the range is that day's 24 hours, and dt2 before
    // dt1 gives an empty range.
    Qrkmx->param(QStringLiteral("fromDay")).value = QDateTime(from, QTime(0, 0));
    Qrkmx->param(QStringLiteral("afterDay")).value = QDateTime(to.addDays(1), QTime(0, 0));
    // The result is not needed here: an empty search only shows the message and leaves the boxes
    // as typed.
    runStatement();
}

void Ttmcxform::FormClose(CloseAction& action)
{
    Tbaseform::FormClose(action);
    // After the base close, the host's slot for tmcxform no longer points at this window.
    windowHost().windowSlot(QStringLiteral("tmcxform")) = nullptr;
}
