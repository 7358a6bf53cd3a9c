/*
 * Builds the product pick dialog (产品检索) from a PickDialog setup. The type tree is read from
 * tProductType, and the product list is read from vProduct with fTypeCode as the tree column. The
 * constructor stores the base's tree and list datasets and tree box under the names this class
 * exposes, then styles the grid and calls FormCreate. FormCreate opens the product list unless it
 * is already open, and on closing the dialog frees itself.
 */
#include "ProductFilter.h"

#include "DataSetModel.h"
#include "LookupTreeView.h"

#include <QHeaderView>

QPointer<TfrmProductFilter> frmProductFilter;

namespace {

PickDialog::Setup productSetup()
{
    PickDialog::Setup s;
    s.formName = QStringLiteral("frmProductFilter");
    s.caption = QStringLiteral("产品检索");
    s.clientSize = QSize(630, 442);
    s.treeCaption = QStringLiteral("类　　别：");
    s.treeSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType");
    s.codeCaption = QStringLiteral("产品代码：");
    s.listSql = QStringLiteral("Select fID,fCode,fTypeCode,fName,fSpec,fColor,fUnitsName from vProduct");
    s.treeColumn = QStringLiteral("fTypeCode");
    s.listTable = QStringLiteral("tProduct");
    s.treeSetName = QStringLiteral("QProductType");
    s.listSetName = QStringLiteral("QProducts");
    s.treeBoxName = QStringLiteral("lktvTypeCode");
    // Each entry gives a field, its header text and a third number, such as 169 for fName.
    s.columns = {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 91},
                 {QStringLiteral("fName"), QStringLiteral("产品名称"), 169},
                 {QStringLiteral("fSpec"), QStringLiteral("规格"), 91},
                 {QStringLiteral("fColor"), QStringLiteral("颜色"), 74},
                 {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 90}};
    return s;
}

} // namespace

TfrmProductFilter::TfrmProductFilter(QWidget* owner) : PickDialog(productSetup(), owner)
{
    // The base builds these from the setup; the members only give them this class's names.
    QProductType = treeSet();
    QProducts = listSet();
    lktvTypeCode = treeBox;
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid1->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #808000; color: white; }"));
    QFont font = DBGrid1->font();
    // Qt tries the families in order, so a later one is used where an earlier font is missing.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    DBGrid1->setFont(font);
    FormCreate();
}

void TfrmProductFilter::FormCreate()
{
    PickDialog::FormCreate();
    if (!QProducts->isActive())
        QProducts->open();
}

void TfrmProductFilter::FormClose(CloseAction& action)
{
    // The global may name a newer dialog by now, so it is emptied only when it still names this
    // one.
    if (frmProductFilter == this)
        frmProductFilter = nullptr;
    action = CloseAction::Free;
}
