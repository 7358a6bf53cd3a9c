/*
 * Runs one of three delivery reports chosen by Kind: details, statement or statistics. Each has a
 * criteria panel above a grid, a stored procedure whose parameters come from the criteria, and a
 * printable report. The constructor picks the procedure and gives every parameter a value to hold
 * until the first query. It then builds the panel and grid for the kind and, for statistics, opens
 * the procedure at once. ToolButton6Click, or Enter in a date box, copies the criteria into the
 * parameters and reopens the procedure. The customer box keeps customerCode_ and customerKnown_ in
 * step with its text, and the filter dialogs behind double-clicks set them directly. The print and
 * design buttons read every row and hand them to a template, together with the period and customer
 * last asked.
 */
#include "DateBox.h"
#include "DeliveryReport.h"


#include "DataSet.h"
#include "DataSource.h"
#include "EnterMovesOn.h"
#include "Field.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "ReportEngine.h"
#include "StoredProc.h"
#include "FrameHost.h"
#include "WindowHost.h"
#include "Database.h"
#include "DbControls.h"
#include "CustomerFilter.h"
#include "ProductFilter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QStyle>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSellers = QStringLiteral("Select fCode,fName from tseller order by fCode");
const QString kVehicles = QStringLiteral("Select * FROM VIEW_SHCH ORDER BY fShch");
const QString kCustomerById = QStringLiteral("select * from tcustomer where fID = :id");
const QString kProductById = QStringLiteral("select * from tproduct where fID = :id");

const QString kNeedCustomer = QStringLiteral("对帐单客户不能为空");
const QString kNothingFound = QStringLiteral("对不起,无相应数据!");

// The status box's items and the codes the procedures take.
const QList<std::pair<QString, QString>> kStatuses = {
    {QStringLiteral("所有"), QStringLiteral("1")},
    {QStringLiteral("已签回"), QStringLiteral("2")},
    {QStringLiteral("未签回"), QStringLiteral("3")},
    {QStringLiteral("作废"), QStringLiteral("4")},
};

// Several families are given, so a system without 宋体 uses the next one installed. The size is set
// in pixels, not points.
QFont cellFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    return font;
}

// Column helpers: text has no format, number and date add a display format, and tick shows the
// field as a check box.
ui::GridColumn text(const char* field, const QString& title, int width)
{
    return {QString::fromUtf8(field), title, width};
}

ui::GridColumn number(const char* field, const QString& title, int width, const char* format)
{
    return {QString::fromUtf8(field), title, width, QString::fromUtf8(format)};
}

ui::GridColumn date(const char* field, const QString& title, int width)
{
    return {QString::fromUtf8(field), title, width, QStringLiteral("yyyy-MM-dd")};
}

ui::GridColumn tick(const char* field, const QString& title, int width)
{
    ui::GridColumn c{QString::fromUtf8(field), title, width};
    c.checkBox = true;
    return c;
}

} // namespace

// Every date parameter is turned into text through the database layer's short date form.
QString TDeliveryReport::dateText(const QDate& date)
{
    return db::shortDateText(date);
}

// The procedure, customer, product and one-off lookups use the list connection. The seller and
// vehicle lists use the host's connection, and only the first group is registered with
// keepAcrossReconnect.
TDeliveryReport::TDeliveryReport(Kind kind, const QString& formName, QWidget* owner)
    : Tbaseform(formName, owner), qrkmx(new db::StoredProc(windowHost().listConnection(), this)),
      S_rkmx(new db::DataSource(qrkmx, this)), qgys(new db::DataSet(windowHost().listConnection(), this)),
      Qproduct(new db::DataSet(windowHost().listConnection(), this)),
      Qseller(new db::DataSet(frameHost().connection(), this)), QSHCH(new db::DataSet(frameHost().connection(), this)),
      q1(new db::DataSet(windowHost().listConnection(), this)), Panel2(new QWidget(Panel1)), kind_(kind)
{
    // Tool buttons 1, 2, 3 and 5 are hidden; button 6 runs the query.
    setButtonShown(ToolButton1, false);
    setButtonShown(ToolButton2, false);
    setButtonShown(ToolButton3, false);
    setButtonShown(ToolButton5, false);
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton6Click(); }); });

    qrkmx->setObjectName(QStringLiteral("qrkmx"));
    // Statistics has its own procedure, and details and statement share the other one. The kinds
    // then differ in parameters, columns and template.
    qrkmx->setProcedureName(kind == Kind::Statistics ? QStringLiteral("RPT_CPshtj;1") : QStringLiteral("RPT_CPFhmx;1"));
    qgys->setSql(customerListSql());
    Qproduct->setSql(productListSql());
    Qseller->setSql(kSellers);
    QSHCH->setSql(kVehicles);
    S_rkmx->setAutoEdit(false);
    // The grid shows the first rows at once and the rest as they are read.
    qrkmx->setReadInSlices(ui::firstScreenRows);

    // The values held until the first query.
    for (const char* p : {"@ddh", "@tag1", "@fKH", "@fshch", "@fcpcode", "@fcpname", "@fspec", "@fywy"})
        setText(p, QStringLiteral(" "));
    // Details and statement start with status code 1, the 所有 entry. Statistics keeps the blank
    // here and always sends 2 when queried.
    if (kind != Kind::Statistics)
        setText("@tag1", QStringLiteral("1"));
    setText("@startday", kind == Kind::Statistics ? QStringLiteral("2009-12-12") : QStringLiteral("2009-01-01"));
    setText("@Endday", QStringLiteral("2009-12-12"));
    // The asked period matches the start and end parameters, so a print before the first query
    // shows the seeded period.
    askedFrom_ = kind == Kind::Statistics ? QDate(2009, 12, 12) : QDate(2009, 1, 1);
    askedTo_ = QDate(2009, 12, 12);

    buildCriteria();
    buildGrid();
    keepAcrossReconnect(windowHost().listConnection(), {qrkmx, qgys, Qproduct});
    // The statistics start with the result of those values; a failure here keeps the window from opening.
    if (kind == Kind::Statistics)
        qrkmx->open();
}

TDeliveryReport::~TDeliveryReport() = default;

QLabel* TDeliveryReport::label(const QString& text)
{
    // Every criteria label uses the 13-pixel cell font and belongs to Panel2.
    auto* l = new QLabel(text, Panel2);
    l->setFont(cellFont(13));
    return l;
}

void TDeliveryReport::buildCriteria()
{
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(112);
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);

    dt1 = new ui::DateBox(Panel2);
    dt2 = new ui::DateBox(Panel2);
    // Both boxes start on today, and the filter makes Enter in either box run the query (see
    // eventFilter).
    for (ui::DateBox* d : {dt1, dt2}) {
        d->setKeepsUnreadableText(true);
        d->setDate(QDate::currentDate());
        d->installEventFilter(this);
    }
    dt1->setObjectName(QStringLiteral("dt1"));
    dt2->setObjectName(QStringLiteral("dt2"));

    auto combo = [this](const char* name, db::DataSet* rows, const QString& key, const QString& shown,
                        const QList<ui::GridColumn>& columns) {
        return criteriaCombo(Panel2, name, rows, key, shown, columns);
    };
    // The customer box is keyed on fCode but shows fName, so its text is a name and its value the
    // code. The single name column is 50 × 7 = 350 pixels wide. The product, seller and vehicle
    // boxes show their key.
    dblk1 = combo("dblk1", qgys, QStringLiteral("fCode"), QStringLiteral("fName"),
                  {text("fName", QStringLiteral("名称"), 50 * 7)});
    dblk2 = combo("dblk2", Qproduct, QStringLiteral("fCode"), QStringLiteral("fCode"),
                  {text("fCode", QStringLiteral("编码"), 120), text("fName", QStringLiteral("名称"), 160),
                   text("fSpec", QStringLiteral("规格"), 120)});
    DBLK_SELLER = combo("DBLK_SELLER", Qseller, QStringLiteral("fCode"), QStringLiteral("fCode"),
                        {text("fCode", QStringLiteral("编号"), 70), text("fName", QStringLiteral("姓名"), 70)});
    dblk_ch = combo("dblk_ch", QSHCH, QStringLiteral("fShch"), QStringLiteral("fShch"),
                    {text("fShch", QStringLiteral("送货车号"), 120)});

    Edit1 = new QLineEdit(Panel2);
    Edit2 = new QLineEdit(Panel2);
    Edit3 = new QLineEdit(Panel2);
    Edit4 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit4->setObjectName(QStringLiteral("Edit4"));
    cb1 = new QComboBox(Panel2);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setEditable(true);
    for (const auto& s : kStatuses)
        cb1->addItem(s.first);
    // Statement starts on 已签回 and the other kinds on 所有. The box is editable, so ToolButton6Click
    // matches whatever text is typed against kStatuses.
    cb1->setCurrentText(kind_ == Kind::Statement ? QStringLiteral("已签回") : QStringLiteral("所有"));

    // Ties each entry to a table column, e.g. Edit3 to tSellOut.fseller and Edit4 to
    // tSellOut.fHandWorkNO.
    ui::limitToColumns({{dblk1, "tcustomer", "fName"}, {dblk2, "tProduct", "fCode"},
                        {Edit1, "tProduct", "fName"}, {Edit2, "tProduct", "fSpec"},
                        {DBLK_SELLER, "tSellOut", "fseller"}, {Edit3, "tSellOut", "fseller"},
                        {dblk_ch, "tSellOut", "fShch"}, {Edit4, "tSellOut", "fHandWorkNO"}});

    // The grid has three rows and uses columns 0 to 8, with column 9 taking the spare width.
    // Statistics hides status, order number and vehicle, because it never sends them.
    const bool stats = kind_ == Kind::Statistics;
    grid->addWidget(label(QStringLiteral("日期:")), 0, 0);
    grid->addWidget(dt1, 0, 1);
    grid->addWidget(label(QStringLiteral("到")), 0, 2);
    grid->addWidget(dt2, 0, 3);
    grid->addWidget(label(QStringLiteral("客户:")), 0, 4);
    grid->addWidget(dblk1, 0, 5, 1, 2);
    grid->addWidget(label(QStringLiteral("品名:")), 1, 0);
    grid->addWidget(dblk2, 1, 1);
    grid->addWidget(Edit1, 1, 2, 1, 2);
    grid->addWidget(label(QStringLiteral("规  格:")), 1, 4);
    grid->addWidget(Edit2, 1, 5, 1, 2);
    grid->addWidget(label(QStringLiteral("业务员：")), 2, 0);
    grid->addWidget(DBLK_SELLER, 2, 1);
    grid->addWidget(Edit3, 2, 2, 1, 2);
    QLabel* vehicle = label(QStringLiteral("送货车号："));
    grid->addWidget(vehicle, 2, 4);
    grid->addWidget(dblk_ch, 2, 5);
    QLabel* status = label(QStringLiteral("状态:"));
    grid->addWidget(status, 0, 7);
    grid->addWidget(cb1, 0, 8);
    QLabel* order = label(QStringLiteral("订单号："));
    grid->addWidget(order, 1, 7);
    grid->addWidget(Edit4, 1, 8);
    grid->setColumnStretch(9, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{vehicle, dblk_ch, status, cb1, order, Edit4})
        w->setVisible(!stats);
    for (QWidget* w : std::initializer_list<QWidget*>{dt1, dt2, dblk1, dblk2, Edit1, Edit2, DBLK_SELLER, dblk_ch, cb1, Edit3, Edit4})
        w->setMinimumWidth(110);
    // The tab order is set explicitly. It runs seller code, vehicle and status before the seller
    // name edit Edit3, rather than the grid's left-to-right order.
    setTabOrder(dt1, dt2);
    setTabOrder(dt2, dblk1);
    setTabOrder(dblk1, dblk2);
    setTabOrder(dblk2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, DBLK_SELLER);
    setTabOrder(DBLK_SELLER, dblk_ch);
    setTabOrder(dblk_ch, cb1);
    setTabOrder(cb1, Edit3);
    setTabOrder(Edit3, Edit4);

    // Turns a member handler into a slot run through ui::guarded, the same wrapping the tool
    // button and grid get.
    auto guardedCall = [this](void (TDeliveryReport::*handler)()) {
        return [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    // The customer code is worked out again both on each change of the text and when the list
    // closes.
    connect(dblk1, &ui::LookupCombo::changed, this, guardedCall(&TDeliveryReport::dblk1Change));
    connect(dblk1, &ui::LookupCombo::closedUp, this, guardedCall(&TDeliveryReport::dblk1Change));
    connect(dblk1, &ui::LookupCombo::doubleClicked, this, guardedCall(&TDeliveryReport::dblk1DblClick));
    connect(dblk2, &ui::LookupCombo::closedUp, this, guardedCall(&TDeliveryReport::dblk2CloseUp));
    connect(dblk2, &ui::LookupCombo::doubleClicked, this, guardedCall(&TDeliveryReport::dblk2DblClick));
    connect(DBLK_SELLER, &ui::LookupCombo::changed, this, guardedCall(&TDeliveryReport::DBLK_SELLERChange));
    connect(DBLK_SELLER, &ui::LookupCombo::closedUp, this, guardedCall(&TDeliveryReport::DBLK_SELLERChange));

    // Panel2 goes above everything else in Panel1. The cast relies on Panel1's layout being a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, Panel2);
}

void TDeliveryReport::buildGrid()
{
    QList<ui::GridColumn> columns;
    switch (kind_) {
    case Kind::Details:
        columns = {text("fNO", QStringLiteral("送货单号"), 92), text("fkhname", QStringLiteral("客户"), 90),
                   text("fHandWorkNO", QStringLiteral("订单号"), 61), date("fDate", QStringLiteral("日期"), 66),
                   text("fseller", QStringLiteral("业务员"), 54), text("fShch", QStringLiteral("送货车号"), 59),
                   text("fName", QStringLiteral("名称"), 121), text("fSpec", QStringLiteral("规格"), 56),
                   text("fColor", QStringLiteral("颜色"), 62), text("fUnitsName", QStringLiteral("单位"), 45),
                   number("fQty", QStringLiteral("数量"), 53, "0.00"), number("fUnitPrice", QStringLiteral("单价"), 52, "0.0000"),
                   number("fMoney", QStringLiteral("金额"), 85, "0.00"), text("fRemarks", QStringLiteral("备注"), 67),
                   text("fMaker", QStringLiteral("制单人"), 58), tick("fCancelFlag", QStringLiteral("作废"), 38),
                   text("fSubmitUser", QStringLiteral("签回人"), 55), date("fSubmitDate", QStringLiteral("签回日期"), 65),
                   tick("fSubmitFlag", QStringLiteral("签回"), 42), text("fCode", QStringLiteral("产品编码"), 69)};
        break;
    case Kind::Statement:
        columns = {text("fNO", QStringLiteral("送货单号"), 92), text("fHandWorkNO", QStringLiteral("订单号"), 72),
                   date("fDate", QStringLiteral("日期"), 103), text("fName", QStringLiteral("名称"), 157),
                   text("fSpec", QStringLiteral("规格"), 65), text("fColor", QStringLiteral("颜色"), 53),
                   text("fUnitsName", QStringLiteral("单位"), 37), number("fQty", QStringLiteral("数量"), 81, "0.00"),
                   number("fUnitPrice", QStringLiteral("单价"), 74, "0.0000"), number("fMoney", QStringLiteral("金额"), 90, "0.00"),
                   text("fRemarks", QStringLiteral("备注"), 67)};
        break;
    // The statistics columns are named after the procedure's Chinese result columns; fResID is
    // hidden below.
    case Kind::Statistics:
        columns = {text("fResID", QStringLiteral("fresid"), 60), text("客户名称", QStringLiteral("客户名称"), 134),
                   text("品名", QStringLiteral("品名"), 116), text("规格", QStringLiteral("规格"), 112),
                   text("颜色", QStringLiteral("颜色"), 88), text("单位", QStringLiteral("单位"), 106),
                   number("数量", QStringLiteral("数量"), 114, "0.00"), number("单价", QStringLiteral("单价"), 108, "0.0000"),
                   number("金额", QStringLiteral("金额"), 76, "0.00")};
        break;
    }
    // The widths were made for 9-point 宋体, whose figures are 6 pixels wide. The cells' larger
    // font, or another font standing in (宋体 is seldom installed), widens them in proportion,
    // with room for the cell's margins, so that a note number or a date still shows whole.
    const QFont font = cellFont(kind_ == Kind::Statement ? 15 : 13);
    // This is the average advance of the ten digits; e.g. 70 pixels for the string gives 7 per
    // figure and a scale of 7/6 ≈ 1.167.
    const double figure = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0123456789")) / 10;
    // The scale never goes below 1, so a font with figures of 6 pixels or less keeps the designed
    // widths.
    const double scale = std::max(1.0, figure / 6.0);
    QStyle* style = dxDBGrid1->view()->style();
    // The margin is twice the focus-frame margin plus one, plus two. A margin of 1 gives 2 × (1 +
    // 1) + 2 = 6 pixels added to each column.
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dxDBGrid1->view()) + 1) + 2;
    for (ui::GridColumn& c : columns)
        c.width = int(std::ceil(c.width * scale)) + margins;
    dxDBGrid1->setColumns(columns);
    if (kind_ == Kind::Statistics) {
        // Column 0 is fResID, which is kept in the grid but not shown.
        dxDBGrid1->setColumnHidden(0, true);
        // Sums are set by field name, and the names differ between statistics and the other two
        // kinds.
        dxDBGrid1->setSummed(QStringLiteral("数量"));
        dxDBGrid1->setSummed(QStringLiteral("金额"));
    } else {
        dxDBGrid1->setSummed(QStringLiteral("fQty"));
        dxDBGrid1->setSummed(QStringLiteral("fMoney"));
    }
    // Only statistics lets the user sort by clicking a header.
    dxDBGrid1->setHeaderSorting(kind_ == Kind::Statistics);
    dxDBGrid1->setFocusedRowColors(QColor(0xFF, 0xFF, 0x80), Qt::red);
    dxDBGrid1->view()->setFont(font);
    dxDBGrid1->setDataSource(S_rkmx);
    connect(dxDBGrid1, &ui::ListGrid::rowDoubleClicked, this, [this] { ui::guarded(this, [this] { dxDBGrid1DblClick(); }); });
}

void TDeliveryReport::setText(const char* param, const QString& value)
{
    qrkmx->param(QLatin1String(param)).value = value;
}

void TDeliveryReport::FormShow()
{
    // Each showing resets both dates to today and passes the four lookup sets to readLists.
    dt1->setDate(QDate::currentDate());
    dt2->setDate(QDate::currentDate());
    readLists({qgys, Qproduct, Qseller, QSHCH});
}

bool TDeliveryReport::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in either date box runs the query through the same guarded call as tool button 6, and
    // the key goes no further.
    if ((watched == dt1 || watched == dt2) && ui::isEnterPress(event)) {
        ui::guarded(this, [this] { ToolButton6Click(); });
        return true;
    }
    return Tbaseform::eventFilter(watched, event);
}

void TDeliveryReport::ToolButton6Click()
{
    // The statement needs a customer. Only the box's text is checked here; a name no customer
    // bears is caught further down.
    if (kind_ == Kind::Statement && dblk1->text().trimmed().isEmpty()) {
        ui::Messages::instance().plain(this, kNeedCustomer);
        return;
    }
    // A date typed wrong stops the query before the rows shown are dropped.
    const QDate from = dt1->settledDate();
    const QDate to = dt2->settledDate();
    // The procedure is closed before its parameters change. Any return below, such as the
    // unknown-customer case, leaves it closed.
    qrkmx->close();
    if (kind_ == Kind::Statistics) {
        setText("@tag1", QStringLiteral("2"));
    } else {
        const QString status = cb1->currentText().trimmed();
        for (const auto& s : kStatuses)
            if (s.first == status)
                setText("@tag1", s.second);
    }
    // The customer is sent as a code taken from dblk1Change or the customer dialog, never as the
    // box's text.
    setText("@fKH", customerCode_.trimmed());
    // For statistics, vehicle and order number keep the single space the constructor set.
    if (kind_ != Kind::Statistics) {
        setText("@fshch", dblk_ch->text().trimmed());
        setText("@ddh", Edit4->text().trimmed());
    }
    setText("@fcpcode", dblk2->text().trimmed());
    setText("@fcpname", Edit1->text().trimmed());
    setText("@fspec", Edit2->text().trimmed());
    setText("@fywy", Edit3->text().trimmed());
    setText("@startday", dateText(from));
    setText("@Endday", dateText(to));
    // A customer name that no customer bears finds nothing: an empty code would find every customer.
    if (!customerKnown_) {
        ui::Messages::instance().plain(this, kNothingFound);
        return;
    }
    // The asked values are stored only when the procedure is opened, so printing keeps describing
    // the rows held.
    askedFrom_ = from;
    askedTo_ = to;
    // With no customer code the report's customer is blank; otherwise it is the name as it stands
    // in the box.
    askedCustomer_ = customerCode_.trimmed().isEmpty() ? QString() : dblk1->text().trimmed();
    qrkmx->open();
    if (qrkmx->isEmpty())
        ui::Messages::instance().plain(this, kNothingFound);
}

// The code of the customer bearing the name in the box; none when no customer bears it.
void TDeliveryReport::dblk1Change()
{
    const QString name = dblk1->text().trimmed();
    // An empty box means no customer filter, which counts as known.
    if (name.isEmpty()) {
        customerCode_.clear();
        customerKnown_ = true;
    } else {
        // A null value marks the name as one no customer bears, which ToolButton6Click answers
        // with the nothing-found message.
        const QVariant code = dblk1->value();
        customerKnown_ = !code.isNull();
        customerCode_ = customerKnown_ ? code.toString() : QString();
    }
    // The tooltip shows the code in use, or is blank when there is none.
    dblk1->setToolTip(customerCode_);
}

void TDeliveryReport::dblk2CloseUp()
{
    showPickedProduct(dblk2, Qproduct, Edit1, Edit2);
}

void TDeliveryReport::DBLK_SELLERChange()
{
    // The name comes from Qseller's current row, so this relies on that row being the seller just
    // chosen in the box.
    if (!DBLK_SELLER->text().isEmpty() && Qseller->isActive() && !Qseller->isEmpty())
        Edit3->setText(Qseller->field(QStringLiteral("fName")).asString());
    else
        Edit3->clear();
}

void TDeliveryReport::dblk1DblClick()
{
    // The filter dialog is created on first use and then reused.
    if (!frmCustomerFilter)
        frmCustomerFilter = new TfrmCustomerFilter(this);
    // SelectedID is reset before the modal dialog; zero or less afterwards means nothing was
    // picked.
    SelectedID = 0;
    frameHost().runModal(*frmCustomerFilter);
    if (SelectedID <= 0)
        return;
    // q1 serves both the customer and product lookups, so its SQL is set again each time before
    // opening.
    q1->close();
    q1->setSql(kCustomerById);
    q1->param(QStringLiteral("id")).value = SelectedID;
    q1->open();
    const bool found = !q1->isEmpty();
    dblk1->setText(found ? q1->field(QStringLiteral("fName")).asString() : QString());
    // The picked customer's own code, even where another customer bears the same name.
    customerCode_ = found ? q1->field(QStringLiteral("fCode")).asString() : QString();
    customerKnown_ = true;
    dblk1->setToolTip(customerCode_);
}

void TDeliveryReport::dblk2DblClick()
{
    if (!frmProductFilter)
        frmProductFilter = new TfrmProductFilter(this);
    SelectedID = 0;
    frameHost().runModal(*frmProductFilter);
    if (SelectedID <= 0)
        return;
    q1->close();
    q1->setSql(kProductById);
    q1->param(QStringLiteral("id")).value = SelectedID;
    q1->open();
    const bool found = !q1->isEmpty();
    // The code box and both free-text edits are filled from the picked product; if no row is
    // found, all three are cleared.
    dblk2->setText(found ? q1->field(QStringLiteral("fCode")).asString() : QString());
    Edit1->setText(found ? q1->field(QStringLiteral("fName")).asString() : QString());
    Edit2->setText(found ? q1->field(QStringLiteral("fSpec")).asString() : QString());
}

void TDeliveryReport::dxDBGrid1DblClick()
{
    // Statistics rows are totals, so a double-click there opens no note.
    if (kind_ == Kind::Statistics)
        return;
    QString id;
    // With no current row the id stays empty, and showNote is still called with it.
    if (qrkmx->isActive() && !qrkmx->isEmpty())
        id = qrkmx->field(QStringLiteral("fID")).asString().trimmed();
    showNote(id);
}

void TDeliveryReport::showNote(const QString& noteId)
{
    windowHost().showNote(this, noteId);
}

void TDeliveryReport::ToolButton9Click()
{
    Tbaseform::ToolButton9Click();
    // Both this handler and closing show the main toolbar again once the base class's handling has
    // run.
    showMainToolBar(true);
}

void TDeliveryReport::FormClose(CloseAction& action)
{
    Tbaseform::FormClose(action);
    clearReference();
    showMainToolBar(true);
}

QString TDeliveryReport::templatePath() const
{
    // Only the statement has its own template; details and statistics both use the statistics
    // file.
    return windowHost().programFolder()
           + (kind_ == Kind::Statement ? QStringLiteral("/report/dzd.rmf") : QStringLiteral("/report/shtj.rmf"));
}

namespace {

// The report of a statement or statistics window: the rows the grid shows, the company record and
// the data module's empty query, under the names the templates use.
report::Report* makeReport(TDeliveryReport* window)
{
    // The datasets are registered under the names the templates refer to, with rmdb_detail as the
    // main one. The window owns the report.
    auto* r = new report::Report(window);
    r->setObjectName(QStringLiteral("grpt"));
    r->addDataset(QStringLiteral("rmdb_detail"), window->qrkmx);
    r->addDataset(QStringLiteral("rmdb_COMPANY"), windowHost().companyInfo());
    r->addDataset(QStringLiteral("RMDBDataSet2"), windowHost().spareQuery());
    r->setMainDataset(QStringLiteral("rmdb_detail"));
    return r;
}

} // namespace

void TDeliveryReport::ToolButton11Click()
{
    // All rows are read first because the procedure is read in slices. If reading does not
    // complete, nothing is printed. An inactive procedure is passed to the report as it is.
    if (qrkmx->isActive() && !ui::readAllRows(this, *qrkmx))
        return;
    // The report is built on the first print or design and reused afterwards.
    if (!grpt)
        grpt = makeReport(this);
    // The template is loaded from file on every print, so a changed file is used the next time.
    grpt->loadFromFile(templatePath(), this);
    // The period and customer of the rows held, as the procedure was last asked; dates in the
    // form the rows and the print date have on paper.
    const QString onPaper = QStringLiteral("yyyy-MM-dd");
    grpt->setVariable(QStringLiteral("startday"), askedFrom_.toString(onPaper));
    grpt->setVariable(QStringLiteral("endday"), askedTo_.toString(onPaper));
    grpt->setVariable(QStringLiteral("customer"), askedCustomer_);
    grpt->showReport(this);
}

void TDeliveryReport::ToolButton10Click()
{
    // The designer gets the same fully read rows and freshly loaded template as a print.
    if (qrkmx->isActive() && !ui::readAllRows(this, *qrkmx))
        return;
    if (!grpt)
        grpt = makeReport(this);
    grpt->loadFromFile(templatePath(), this);
    grpt->designReport(this);
}
