#include "LookupProduct.h"

#include "BaseProduct.h"
#include "LookupTreeView.h"
#include "SearchText.h"
#include "app/Globals.h"

#include <QLineEdit>

namespace {

const QString kSearchSql = QStringLiteral("select * from tproduct ");

SearchDialog::Setup setup()
{
    SearchDialog::Setup s;
    s.formName = QStringLiteral("frmLookupProduct");
    s.clientSize = QSize(390, 202);
    s.treeCaption = QStringLiteral("类　　别：");
    s.treeSetName = QStringLiteral("QProductType");
    s.treeSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType");
    s.treeBoxName = QStringLiteral("lktvTypeCode");
    return s;
}

} // namespace

TfrmLookupProduct::TfrmLookupProduct(QWidget* owner) : SearchDialog(setup(), owner)
{
    QProductType = treeSet();
    dsProductType = treeSource();
    lktvTypeCode = treeBox;
    FormCreate();
}

void TfrmLookupProduct::btOkClick()
{
    QStringList conditions;
    db::Params params;
    if (!lktvTypeCode->text().trimmed().isEmpty() && QProductType->isActive() && !QProductType->isEmpty()) {
        conditions << QStringLiteral(" fTypeCode like :typeCode escape '!'");
        params[QStringLiteral("typeCode")].value =
            likeLiteral(QProductType->field(QStringLiteral("fCode")).asString()) + u'%';
    }
    // Without "%" the text must match exactly; with it, it is the pattern as typed.
    auto typed = [&](QLineEdit* edit, const char* column, const char* param) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            return;
        const QString name = QLatin1String(param);
        conditions << QStringLiteral(" %1 %2 :%3").arg(QLatin1String(column), text.contains(u'%') ? QStringLiteral("like") : QStringLiteral("="), name);
        params[name].value = text;
    };
    typed(edtCode, "fCode", "code");
    typed(edtName, "fName", "name");
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" Where") + conditions.join(QStringLiteral(" and"));
    auto* window = qobject_cast<TfrmBaseProduct*>(frmBaseProduct.data());
    if (!window)
        window = qobject_cast<TfrmBaseProduct*>(owner());
    if (window)
        window->showSearch(kSearchSql + where, params);
    close();
}
