/*
 * A search dialog for delivery notes: it fills the customer and warehouse look-ups, turns the
 * filled boxes into one query over vCustomerOut with every value passed as a parameter, and
 * reopens the owning note's header with that query. buildSearch collects the conditions in
 * condition_ and their values in a Search. bitbtnOkClick refuses while the header is being edited,
 * then closes the header, sets its SQL and parameters and opens it. The two date ranges work the
 * same way: a new start is copied into its end, and a changed end is checked against its start,
 * with checkingRange_ stopping a second check while the error box is up.
 */
#include "LookupCustomerOut.h"

#include <QScopedValueRollback>

#include "DbControls.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "FrameHost.h"
#include "CustomerOut.h"
#include "BillBase.h"
#include "SqlText.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// QPointer turns this into null by itself once the dialog is destroyed.
QPointer<TfrmLookupCustomerOut> frmLookupCustomerOut;

namespace {

const QString kCustomersSql = QStringLiteral("Select fID,fCode,fName from tCustomer");
const QString kStoragesSql = QStringLiteral("select fID,fCode,fName from tStorage Order by fCode");

// The search's SQL, one condition at a time; every value is a parameter.
const QString kSearchSql = QStringLiteral("Select * from vCustomerOut where fID>=0");
const QString kByNumber = QStringLiteral(" and fNO like :fNO escape '!'");
const QString kByOrderNumber = QStringLiteral(" and fHandWorkNO like :fHandWorkNO escape '!'");
const QString kByCustomer = QStringLiteral(" and fCustomerID=:fCustomerID");
const QString kByStorage = QStringLiteral(" and fOutDepot=:fOutDepot");
const QString kByDate = QStringLiteral(" and fDate>=:fDateBegin and fDate<=:fDateEnd");
const QString kBySubmitDate = QStringLiteral(" and fSubmitDate>=:fSubmitDateBegin and fSubmitDate<=:fSubmitDateEnd");
const QString kByMaker = QStringLiteral(" and fMaker=:fMaker");
const QString kBySubmitUser = QStringLiteral(" and fSubmitUser=:fSubmitUser");
const QString kOrder = QStringLiteral(" order by fDate,fID");

const QString kEndBeforeStart = QStringLiteral("不能小于起始日期！");
const QString kSaveFirst = QStringLiteral("请先保存或取消当前单据！");

// A prefix pattern that matches the typed text literally: '%' and '_' in it are no wildcards.
QString prefixPattern(const QString& typed)
{
    // kByNumber and kByOrderNumber declare '!' as their escape character, so the escaping done
    // here and those clauses must agree.
    return db::sql::likeLiteral(typed) + QLatin1Char('%');
}

bool shows(const QLineEdit* box)
{
    // Text made only of spaces counts as empty, so it adds no condition.
    return !box->text().trimmed().isEmpty();
}

} // namespace

// Both look-up datasets use the frame host's connection and are owned by the dialog. note_ is the
// bill window whose header the search reopens.
TfrmLookupCustomerOut::TfrmLookupCustomerOut(TfrmBillBase* owner)
    : TfrmLookupBase(QStringLiteral("frmLookupCustomerOut"), owner),
      QCustomer(new db::DataSet(frameHost().connection(), this)),
      QStorage(new db::DataSet(frameHost().connection(), this)),
      note_(owner)
{
    setWindowTitle(QStringLiteral("查询"));
    setMdiChild(false);
    QCustomer->setSql(kCustomersSql);
    QStorage->setSql(kStoragesSql);
    buildLayout();

    connect(edtDateBegin, &QDateEdit::dateChanged, this, [this] { edtDateBeginDateChange(); });
    connect(edtDateEnd, &QDateEdit::dateChanged, this, [this] { edtDateEndDateChange(); });
    connect(edtSubmitDateBegin, &QDateEdit::dateChanged, this, [this] { edtSubmitDateBeginDateChange(); });
    connect(edtSubmitDateEnd, &QDateEdit::dateChanged, this, [this] { edtSubmitDateEndDateChange(); });

    FormCreate();
}

void TfrmLookupCustomerOut::buildLayout()
{
    // The column widths below are given in characters: each becomes width times the pixel width of
    // a '0', plus 8. For example, 10 characters with a 7-pixel digit gives 78 pixels.
    const int digit = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    auto* grid = new QGridLayout(Panel1);
    int row = 0;
    // Each caption goes right-aligned in column 0 and is the buddy label of its control. A range
    // puts both boxes in one cell with equal stretch and the "至" label between them.
    auto addRow = [&](const QString& caption, QWidget* control, QWidget* toLabel = nullptr, QWidget* second = nullptr) {
        auto* label = new QLabel(caption, Panel1);
        label->setBuddy(control);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        if (second) {
            auto* range = new QHBoxLayout;
            range->addWidget(control, 1);
            range->addWidget(toLabel);
            range->addWidget(second, 1);
            grid->addLayout(range, row, 1);
        } else {
            grid->addWidget(control, row, 1);
        }
        ++row;
    };
    auto edit = [this](const QString& name) {
        auto* box = new QLineEdit(Panel1);
        box->setObjectName(name);
        return box;
    };
    auto dateBox = [this](const QString& name) {
        auto* box = new OptionalDateEdit(Panel1);
        box->setObjectName(name);
        return box;
    };
    auto lookup = [this, digit](const QString& name, db::DataSet* rows, const QString& key,
                                const QList<ui::GridColumn>& columns) {
        auto* box = new ui::LookupCombo(Panel1);
        box->setObjectName(name);
        box->setLookupDataSet(rows);
        box->setLookupField(key);
        QList<ui::GridColumn> list = columns;
        for (ui::GridColumn& c : list)
            c.width = c.width * digit + 8;
        box->setColumns(list);
        // The box shows the first column of its list.
        box->setDisplayField(list.first().field);
        box->setAutoDropDown(true);
        box->setShowButton(true);
        box->setAllowClearKey(false);
        return box;
    };

    edtNO = edit(QStringLiteral("edtNO"));
    edtHandNO = edit(QStringLiteral("edtHandNO"));
    lkcbCustomerCode = lookup(QStringLiteral("lkcbCustomerCode"), QCustomer, QStringLiteral("fID"),
                              {{QStringLiteral("fCode"), {}, 10}, {QStringLiteral("fName"), {}, 30}});
    lkcbStorage = lookup(QStringLiteral("lkcbStorage"), QStorage, QStringLiteral("fID"),
                         {{QStringLiteral("fName"), {}, 20}, {QStringLiteral("fCode"), {}, 10}});
    edtDateBegin = dateBox(QStringLiteral("edtDateBegin"));
    edtDateEnd = dateBox(QStringLiteral("edtDateEnd"));
    edtMaker = edit(QStringLiteral("edtMaker"));
    edtSubmitDateBegin = dateBox(QStringLiteral("edtSubmitDateBegin"));
    edtSubmitDateEnd = dateBox(QStringLiteral("edtSubmitDateEnd"));
    edtSubmitUser = edit(QStringLiteral("edtSubmitUser"));
    ui::limitToColumns({{edtNO, "tSellOut", "fNO"}, {edtHandNO, "tSellOut", "fHandWorkNO"},
                        {edtMaker, "tSellOut", "fMaker"}, {edtSubmitUser, "tSellOut", "fSubmitUser"},
                        {lkcbCustomerCode, "tcustomer", "fCode"}, {lkcbStorage, "tStorage", "fName"}});

    addRow(QStringLiteral("单　　号："), edtNO);
    addRow(QStringLiteral("订单号："), edtHandNO);
    addRow(QStringLiteral("客户编码："), lkcbCustomerCode);
    addRow(QStringLiteral("出货仓库："), lkcbStorage);
    addRow(QStringLiteral("制单日期："), edtDateBegin, new QLabel(QStringLiteral("至"), Panel1), edtDateEnd);
    addRow(QStringLiteral("制 单 人："), edtMaker);
    addRow(QStringLiteral("审核日期："), edtSubmitDateBegin, new QLabel(QStringLiteral("至"), Panel1),
           edtSubmitDateEnd);
    addRow(QStringLiteral("审 核 人："), edtSubmitUser);
    grid->setColumnStretch(1, 1);

    // The tab chain starts at the clear button and follows this array, not the row order:
    // edtHandNO comes last although its row is second.
    QWidget* order[] = {bitbtnClear, edtNO,        lkcbCustomerCode,   lkcbStorage,      edtDateBegin, edtDateEnd,
                        edtMaker,    edtSubmitDateBegin, edtSubmitDateEnd, edtSubmitUser, edtHandNO};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    resize(460, 330);
}

void TfrmLookupCustomerOut::FormCreate()
{
    if (!QCustomer->isActive())
        QCustomer->open();
    if (!QStorage->isActive())
        QStorage->open();
}

TfrmLookupCustomerOut::Search TfrmLookupCustomerOut::buildSearch()
{
    condition_.clear();
    Search search;
    db::Params& p = search.params;

    // The number and order-number conditions are always added, with the trimmed text used as a
    // literal prefix.
    condition_ += kByNumber;
    p[QStringLiteral("fNO")].value = prefixPattern(edtNO->text().trimmed());
    condition_ += kByOrderNumber;
    p[QStringLiteral("fHandWorkNO")].value = prefixPattern(edtHandNO->text().trimmed());
    // A box whose text names no row leaves a null key, which no note has: nothing is found.
    if (shows(lkcbCustomerCode)) {
        condition_ += kByCustomer;
        p[QStringLiteral("fCustomerID")].value = lkcbCustomerCode->value();
    }
    if (shows(lkcbStorage)) {
        condition_ += kByStorage;
        p[QStringLiteral("fOutDepot")].value = lkcbStorage->value();
    }
    // The created-date range is added only when its start is set. Its end is then set too, because
    // checkRangeEnd puts the start into an empty end.
    if (!edtDateBegin->isNull()) {
        condition_ += kByDate;
        p[QStringLiteral("fDateBegin")].value = edtDateBegin->value();
        p[QStringLiteral("fDateEnd")].value = edtDateEnd->value();
    }
    if (!edtSubmitDateBegin->isNull()) {
        condition_ += kBySubmitDate;
        p[QStringLiteral("fSubmitDateBegin")].value = edtSubmitDateBegin->value();
        p[QStringLiteral("fSubmitDateEnd")].value = edtSubmitDateEnd->value();
    }
    if (shows(edtMaker)) {
        condition_ += kByMaker;
        p[QStringLiteral("fMaker")].value = edtMaker->text().trimmed();
    }
    if (shows(edtSubmitUser)) {
        condition_ += kBySubmitUser;
        p[QStringLiteral("fSubmitUser")].value = edtSubmitUser->text().trimmed();
    }
    // The ordering goes last, after every condition.
    condition_ += kOrder;
    // condition_ is emptied at the start of each build, so a search never keeps conditions from
    // the one before.
    search.sql = kSearchSql + condition_;
    return search;
}

void TfrmLookupCustomerOut::bitbtnOkClick()
{
    if (!note_)
        return;
    // Reopening the header under a note being entered would drop it without the cancel steps.
    if (note_->QMaster->isEditing()) {
        ui::Messages::instance().plain(this, kSaveFirst);
        return;
    }
    const Search search = buildSearch();
    db::DataSet& master = *note_->QMaster;
    // The header is closed before its SQL changes. Each parameter is then copied into it by name
    // before it is opened.
    master.close();
    master.setSql(search.sql);
    for (const db::Param& p : search.params.list())
        master.param(p.name).value = p.value;
    // A failure leaves the header closed and this dialog open.
    master.open();
    close();
}

void TfrmLookupCustomerOut::bitbtnClearClick()
{
    edtNO->clear();
    edtHandNO->clear();
    // Both the key and the text are cleared, so shows() is false and no null key is left in the
    // box.
    lkcbCustomerCode->setValue({});
    lkcbCustomerCode->clear();
    lkcbStorage->setValue({});
    lkcbStorage->clear();
    // Each start first: emptying it empties its end, which is then no refused change.
    edtDateBegin->clear();
    edtDateEnd->clear();
    edtSubmitDateBegin->clear();
    edtSubmitDateEnd->clear();
    edtMaker->clear();
    edtSubmitUser->clear();
}

void TfrmLookupCustomerOut::edtDateBeginDateChange()
{
    // Picking a start moves the end to the same day, a one-day range. That change runs the end
    // check, which passes because the two dates are equal.
    edtDateEnd->setValue(edtDateBegin->value());
}

void TfrmLookupCustomerOut::edtDateEndDateChange()
{
    checkRangeEnd(edtDateBegin, edtDateEnd);
}

void TfrmLookupCustomerOut::edtSubmitDateBeginDateChange()
{
    edtSubmitDateEnd->setValue(edtSubmitDateBegin->value());
}

void TfrmLookupCustomerOut::edtSubmitDateEndDateChange()
{
    checkRangeEnd(edtSubmitDateBegin, edtSubmitDateEnd);
}

// A start with no date accepts any end. An empty end after a set start, or an end earlier than the
// start, shows the error and takes the start's date.
void TfrmLookupCustomerOut::checkRangeEnd(OptionalDateEdit* begin, OptionalDateEdit* end)
{
    // While the box is up the calendar pop-up closes and reports the same date again: one box.
    if (checkingRange_)
        return;
    // An empty date is earlier than every date.
    if (begin->isNull() || (!end->isNull() && end->date() >= begin->date()))
        return;
    // The flag stays true until the function returns, and the rollback then resets it to false.
    QScopedValueRollback<bool> checking(checkingRange_, true);
    ui::Messages::instance().dialog(this, kEndBeforeStart, ui::Icon::Error, ui::Button::Ok);
    // Setting the end fires its dateChanged again. That call returns at once, because
    // checkingRange_ is still true.
    end->setValue(begin->value());
}
