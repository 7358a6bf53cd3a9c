/*
 * Fills a CodeTreeKind with the area table's queries, labels and messages and hands it to
 * CodeTreeForm, which the constructor then finishes with FormCreate. The uniqueness check looks up
 * fID by :Code. The parent code is not shown, and the panel is fixed at a width of 316.
 */
#include "Area.h"

namespace {

CodeTreeKind areaKind()
{
    CodeTreeKind k;
    k.formName = QStringLiteral("frmBaseArea");
    k.caption = QStringLiteral("地区基础资料");
    k.sql = QStringLiteral("Select * from tArea\nOrder by fCode");
    k.uniqueSql = QStringLiteral("select fID from tArea where fCode=:Code");
    k.codeLabel = QStringLiteral("地区编号：");
    k.nameLabel = QStringLiteral("地区名称：");
    k.codeCaption = QStringLiteral("编号");
    k.nameCaption = QStringLiteral("名称");
    k.showParentCode = false;
    // A child's code begins with its parent's code and a dash.
    k.childParentSuffix = QStringLiteral("-");
    k.emptyCode = QStringLiteral("地区编码不能为空，请重新输入！");
    k.emptyName = QStringLiteral("地区名称不能为空，请重新输入！");
    k.duplicateCode = QStringLiteral("地区编码重复，请重新输入");
    k.panelFixed = true;
    k.fixedWidth = 316;
    return k;
}

} // namespace

TfrmBaseArea::TfrmBaseArea(QWidget* owner) : CodeTreeForm(areaKind(), owner)
{
    FormCreate();
}
