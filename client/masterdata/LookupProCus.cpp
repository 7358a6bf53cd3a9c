/*
 * The customer search dialog. Its area tree and list come from SearchDialog's setup. On OK it
 * builds three LIKE patterns and hands the search to the customer window, if one is open. The
 * window may refuse, and the dialog then stays open.
 */
#include "LookupProCus.h"

#include "BaseCustomer.h"
#include "WindowHost.h"
#include "PickDialog.h"

#include <QLineEdit>

namespace {

const QString kSearchSql = QStringLiteral(
    " Select * from tcustomer Where fAreaCode like :areaCode escape '!'"
    " and rtrim(fCode) like :code escape '!' and rtrim(fName) like :name escape '!'");

const SearchDialog::Setup kSetup{
    .formName = QStringLiteral("frmLookupProCus"),
    .clientSize = QSize(390, 200),
    .treeCaption = QStringLiteral("地　　区："),
    .treeSetName = QStringLiteral("QArea"),
    .treeSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName\nfrom tArea"),
    .treeBoxName = QStringLiteral("lktvArea"),
    .listTable = QStringLiteral("tcustomer"),
};

} // namespace

TfrmLookupProCus::TfrmLookupProCus(QWidget* owner) : SearchDialog(kSetup, owner)
{
    QArea = treeSet();
    dsArea = treeSource();
    lktvArea = treeBox;
    FormCreate();
}

void TfrmLookupProCus::btOkClick()
{
    QString area;
    // With the area list closed or empty the area stays empty, so its pattern is just "%" and
    // matches every area code.
    if (QArea->isActive() && !QArea->isEmpty())
        area = QArea->field(QStringLiteral("fCode")).asString();
    // The area matches as a prefix and the code and name as contained text, each escaped by
    // likeLiteral for the statement's escape '!'. Example: typed code "A1" gives "%A1%".
    db::Params params{{QStringLiteral("areaCode"), likeLiteral(area) + u'%'},
                      {QStringLiteral("code"), u'%' + likeLiteral(edtCode->text().trimmed()) + u'%'},
                      {QStringLiteral("name"), u'%' + likeLiteral(edtName->text().trimmed()) + u'%'}};
    // The dialog stays up when the user keeps an edit of the window.
    if (auto* window = searchedWindow<TfrmBaseCustomer>(windowHost().windowSlot(QStringLiteral("frmBaseCustomer"))))
        if (!window->showSearch(kSearchSql, params))
            return;
    // Also closes when no customer window is open to take the search.
    close();
}
