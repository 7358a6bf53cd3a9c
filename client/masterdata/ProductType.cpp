#include "ProductType.h"

namespace {

CodeTreeKind productTypeKind()
{
    CodeTreeKind k;
    k.formName = QStringLiteral("frmBaseProductType");
    k.caption = QStringLiteral("产品类型基础资料");
    k.sql = QStringLiteral("Select * from tProductType\nOrder by fCode");
    k.uniqueSql = QStringLiteral("select fID from tProductType where fCode =:code");
    k.codeLabel = QStringLiteral("类型代码：");
    k.nameLabel = QStringLiteral("类型名称：");
    k.codeCaption = QStringLiteral("类型代码");
    k.nameCaption = QStringLiteral("类型名称");
    k.showParentCode = true;
    // A child's code only has to begin with its parent's code; the pre-filled dash may go.
    k.childParentSuffix = QString();
    // The parent's code alone is taken (by the parent), so a sibling below a parent starts from
    // the parent's code and a dash, as a child does.
    k.siblingSuffix = QStringLiteral("-");
    k.emptyCode = QStringLiteral("产品类别编号不能为空，请重新输入！");
    k.emptyName = QStringLiteral("产品类别名称不能为空，请重新输入！");
    k.duplicateCode = QStringLiteral("产品类别编码重复，请重新输入");
    k.panelFixed = false;
    k.fixedWidth = 361;
    return k;
}

} // namespace

TfrmBaseProductType::TfrmBaseProductType(QWidget* owner) : CodeTreeForm(productTypeKind(), owner)
{
    FormCreate();
}
