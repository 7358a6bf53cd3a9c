#include "LookupProCus.h"

#include "BaseCustomer.h"
#include "SearchText.h"
#include "app/Globals.h"

#include <QLineEdit>

namespace {

const QString kSearchSql = QStringLiteral(
    " Select * from tcustomer Where fAreaCode like :areaCode escape '!'"
    " and rtrim(fCode) like :code escape '!' and rtrim(fname) like :name escape '!'");

SearchDialog::Setup setup()
{
    SearchDialog::Setup s;
    s.formName = QStringLiteral("frmLookupProCus");
    s.clientSize = QSize(390, 200);
    s.treeCaption = QStringLiteral("地　　区：");
    s.treeSetName = QStringLiteral("QArea");
    s.treeSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName\nfrom tArea");
    s.treeBoxName = QStringLiteral("lktvArea");
    return s;
}

} // namespace

TfrmLookupProCus::TfrmLookupProCus(QWidget* owner) : SearchDialog(setup(), owner)
{
    QArea = treeSet();
    dsArea = treeSource();
    lktvArea = treeBox;
    FormCreate();
}

void TfrmLookupProCus::btOkClick()
{
    QString area;
    if (QArea->isActive() && !QArea->isEmpty())
        area = QArea->field(QStringLiteral("fCode")).asString();
    db::Params params{{QStringLiteral("areaCode"), likeLiteral(area) + u'%'},
                      {QStringLiteral("code"), u'%' + likeLiteral(edtCode->text().trimmed()) + u'%'},
                      {QStringLiteral("name"), u'%' + likeLiteral(edtName->text().trimmed()) + u'%'}};
    auto* window = qobject_cast<TfrmBaseCustomer*>(frmBaseCustomer.data());
    if (!window)
        window = qobject_cast<TfrmBaseCustomer*>(owner());
    if (window)
        window->showSearch(kSearchSql, params);
    close();
}
