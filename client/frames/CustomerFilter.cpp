/*
 * Sets up the customer pick dialog from a PickDialog setup: an area tree read from tArea, a
 * customer list read from vCustomer with fAreaCode named as the tree column, and three list
 * columns. The constructor hands the base's datasets and tree box to the dialog's own members and
 * then runs FormCreate.
 */
#include "CustomerFilter.h"

#include "DataSetModel.h"
#include "LookupTreeView.h"

QPointer<TfrmCustomerFilter> frmCustomerFilter;

namespace {

PickDialog::Setup customerSetup()
{
    PickDialog::Setup s;
    s.formName = QStringLiteral("frmCustomerFilter");
    s.caption = QStringLiteral("客户检索");
    s.clientSize = QSize(478, 385);
    s.treeCaption = QStringLiteral("地　　区：");
    s.treeSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName\nfrom tArea");
    s.codeCaption = QStringLiteral("客户代码：");
    s.listSql = QStringLiteral("Select fID,fCode,fAreaCode,fName from vCustomer");
    s.treeColumn = QStringLiteral("fAreaCode");
    s.listTable = QStringLiteral("tcustomer");
    s.treeSetName = QStringLiteral("QArea");
    s.listSetName = QStringLiteral("QCustomer");
    s.treeBoxName = QStringLiteral("lktvArea");
    s.columns = {{QStringLiteral("fCode"), QStringLiteral("代码"), 67},
                 {QStringLiteral("fAreaCode"), QStringLiteral("地区码"), 60},
                 {QStringLiteral("fName"), QStringLiteral("名称"), 297}};
    return s;
}

} // namespace

TfrmCustomerFilter::TfrmCustomerFilter(QWidget* owner) : PickDialog(customerSetup(), owner)
{
    // FormCreate runs only after these three members point at the base's tree dataset, list
    // dataset and tree box.
    QArea = treeSet();
    QCustomer = listSet();
    lktvArea = treeBox;
    FormCreate();
}

void TfrmCustomerFilter::FormClose(CloseAction& action)
{
    // A different dialog stored in the global is left in place. Only this dialog's own entry is
    // cleared.
    if (frmCustomerFilter == this)
        frmCustomerFilter = nullptr;
    // Hidden; it goes with its owner.
    action = CloseAction::Hide;
}
