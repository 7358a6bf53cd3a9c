/*
 * The product search dialog. On OK it builds a WHERE clause from the picked type and the typed
 * code and name, with one bound parameter per condition. It appends that clause to a bare select
 * from tproduct and hands it to the product window, which may refuse and keep the dialog open.
 */
#include "LookupProduct.h"

#include "BaseProduct.h"
#include "LookupTreeView.h"
#include "WindowHost.h"
#include "PickDialog.h"

#include <QLineEdit>

namespace {

// The trailing space lets a " Where" clause be appended directly.
const QString kSearchSql = QStringLiteral("select * from tproduct ");

const SearchDialog::Setup kSetup{
    .formName = QStringLiteral("frmLookupProduct"),
    .clientSize = QSize(390, 202),
    .treeCaption = QStringLiteral("类　　别："),
    .treeSetName = QStringLiteral("QProductType"),
    .treeSql = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType"),
    .treeBoxName = QStringLiteral("lktvTypeCode"),
    .listTable = QStringLiteral("tProduct"),
};

} // namespace

TfrmLookupProduct::TfrmLookupProduct(QWidget* owner) : SearchDialog(kSetup, owner)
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
    // The type condition is added only while the tree shows text; an empty tree does not limit by
    // type even when the type list has a current row.
    if (!lktvTypeCode->text().trimmed().isEmpty() && QProductType->isActive() && !QProductType->isEmpty()) {
        // Prefix match on the type code takes in the type and everything below it. Example: type
        // "03" matches "03" and "0301".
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
        // Example: "AB%" gives " rtrim(fCode) like :code" with value "AB%" unchanged; "AB" gives "
        // rtrim(fCode) = :code".
        conditions << QStringLiteral(" %1 %2 :%3").arg(QLatin1String(column), text.contains(u'%') ? QStringLiteral("like") : QStringLiteral("="), name);
        params[name].value = text;
    };
    // Trailing blanks are no part of a code.
    typed(edtCode, "rtrim(fCode)", "code");
    typed(edtName, "fName", "name");
    // Conditions are joined by " and" after " Where". Example: type and code give " Where
    // fTypeCode like :typeCode escape '!' and rtrim(fCode) = :code". With no conditions the
    // statement stays bare and lists every product.
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" Where") + conditions.join(QStringLiteral(" and"));
    // The dialog stays up when the user keeps an edit of the window.
    if (auto* window = searchedWindow<TfrmBaseProduct>(windowHost().windowSlot(QStringLiteral("frmBaseProduct"))))
        if (!window->showSearch(kSearchSql + where, params))
            return;
    close();
}
