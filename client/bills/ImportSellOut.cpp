/*
 * Lists the open sales orders with their customers in QMaster and the current order's lines in
 * QDetail, where each line gets its product code and name from QProducts through fResID and an
 * amount calculated per line. The constructor sets the SQL, look-ups and grid columns, runs
 * FormCreate, then centres the window over its owner's window. FormCreate decides whether
 * importing is allowed at all. acImportExecute copies the chosen order into the owner bill's
 * header and lines and closes the window, and FormClose then releases the frmImportSellOut slot.
 */
#include "ImportSellOut.h"

#include "ActionList.h"
#include "DataSetModel.h"
#include "WindowHost.h"
#include "CustomerOut.h"
#include "BillBase.h"

#include <QScreen>

namespace {

// The flags compare with TRUE and FALSE: PostgreSQL has no boolean = integer.
const QString kOrdersSql = QStringLiteral(
    "select a.fID,a.fNO,a.fCustomerID,b.fCode,b.fName,a.fDate,a.fShipDate\n"
    "from tSellOrder a,tCustomer b\n"
    "Where a.fSubmitFlag=TRUE and a.fCancelFlag=FALSE and a.fFinishFlag=FALSE\n"
    "  and a.fCustomerID = b.fID\n"
    "Order by fNO desc");
const QString kOrderLinesSql = QStringLiteral("select * from tSellOrdersub where fID=:fid");
const QString kProductsSql = QStringLiteral("Select fID,fCode,fName,fSpec,fColor,fUnitsName From tProduct");

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

TfrmImportSellOut::TfrmImportSellOut(QWidget* owner)
    : TfrmImportBase(QStringLiteral("frmImportSellOut"), owner), target_(qobject_cast<TfrmBillBase*>(owner))
{
    setWindowTitle(QStringLiteral("导入出仓单"));
    // A window of its own above the bill it serves, and gone with it.
    if (owner)
        setParent(owner->window(), Qt::Window);

    QMaster->setSql(kOrdersSql);
    QProducts->setSql(kProductsSql);
    QDetail->setSql(kOrderLinesSql);
    // Both look-ups join the line's fResID to tProduct's fID, so QProducts must hold rows for
    // sCode and sName to show anything.
    QDetail->addLookupField(QStringLiteral("sCode"), QProducts, QStringLiteral("fResID"), QStringLiteral("fID"),
                            QStringLiteral("fCode"));
    QDetail->addLookupField(QStringLiteral("sName"), QProducts, QStringLiteral("fResID"), QStringLiteral("fID"),
                            QStringLiteral("fName"));
    // rSumPrice is not read from the table: onCalcFields fills it for each line, and it is shown
    // with two decimals.
    QDetail->addCalculatedField(QStringLiteral("rSumPrice"), db::FieldType::Float).displayFormat =
        QStringLiteral("0.00");
    QDetail->onCalcFields = [this](db::DataSet&) { QDetailCalcFields(); };

    wwDGMaster->setColumns({
        {QStringLiteral("fNO"), QStringLiteral("订单编号"), charsWide(14)},
        {QStringLiteral("fCode"), QStringLiteral("供应商编码"), charsWide(10)},
        {QStringLiteral("fName"), QStringLiteral("供应商名称"), charsWide(28)},
        {QStringLiteral("fDate"), QStringLiteral("制单日期"), charsWide(12), kDateFormat},
        {QStringLiteral("fShipDate"), QStringLiteral("交付日期"), charsWide(12), kDateFormat},
    });
    wwDGDetail->setColumns({
        {QStringLiteral("sCode"), QStringLiteral("产品编号"), charsWide(20)},
        {QStringLiteral("sName"), QStringLiteral("产品名称"), charsWide(20)},
        {QStringLiteral("fPQty"), QStringLiteral("匹数"), charsWide(9)},
        {QStringLiteral("fQty"), QStringLiteral("订单数量"), charsWide(9)},
        {QStringLiteral("fOutQty"), QStringLiteral("出货数量"), charsWide(9)},
        {QStringLiteral("fBackQty"), QStringLiteral("退货数量"), charsWide(9)},
        {QStringLiteral("fUnitPrice"), QStringLiteral("单价"), charsWide(9)},
        {QStringLiteral("rSumPrice"), QStringLiteral("金额"), charsWide(11)},
    });

    FormCreate();
    // Centres the frame on the owner's window. Without an owner the window keeps its default
    // position.
    if (QWidget* over = owner ? owner->window() : nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(over->frameGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmImportSellOut::FormCreate()
{
    // QProducts is opened only when it is closed, and before the base step, so the product
    // look-ups have rows to read.
    if (!QProducts->isActive())
        QProducts->open();
    TfrmImportBase::FormCreate();
    // Import is offered only while the owner bill still exists, its header is being inserted and
    // at least one order is listed. target_ is null when the owner was no TfrmBillBase or is gone.
    acImport->setEnabled(target_ && target_->QMaster->state() == db::DataSetState::Insert && !QMaster->isEmpty());
}

void TfrmImportSellOut::QDetailCalcFields()
{
    QDetail->field(QStringLiteral("rSumPrice")).setValue(TfrmBillBase::lineAmount(*QDetail));
}

TfrmBillBase* TfrmImportSellOut::target() const
{
    return target_.data();
}

void TfrmImportSellOut::acImportExecute()
{
    // When the bill is not inserting, nothing is copied, but the window still closes.
    if (target_ && target_->QMaster->state() == db::DataSetState::Insert) {
        db::DataSet& header = *target_->QMaster;
        header.field(QStringLiteral("fCustomerID")).setValue(QMaster->field(QStringLiteral("fCustomerID")).value());
        // The bill checks the order and takes its customer again here.
        header.field(QStringLiteral("fSOID")).setValue(QMaster->field(QStringLiteral("fID")).value());

        // Each append posts the line before it; a bill that takes no more lines refuses the append,
        // and the failure leaves this window open with the lines taken so far in the bill.
        db::DataSet& lines = *target_->QDetail;
        for (QDetail->first(); !QDetail->eof(); QDetail->next()) {
            lines.append();
            lines.field(QStringLiteral("fResID")).setValue(QDetail->field(QStringLiteral("fResID")).value());
            // The order's quantity goes into the bill's fSOQty, not into the quantity shipped.
            // fOutQty and fBackQty are shown here but not copied.
            lines.field(QStringLiteral("fSOQty")).setValue(QDetail->field(QStringLiteral("fQty")).value());
            lines.field(QStringLiteral("fUnitPrice")).setValue(QDetail->field(QStringLiteral("fUnitPrice")).value());
        }
        // The last appended line is still being inserted, since only the next append would post
        // it, so it is posted here.
        if (lines.state() == db::DataSetState::Insert)
            lines.post();
    }
    close();
}

void TfrmImportSellOut::FormClose(CloseAction& action)
{
    TfrmImportBase::FormClose(action);
    releaseWindowSlot(QStringLiteral("frmImportSellOut"), this);
}
