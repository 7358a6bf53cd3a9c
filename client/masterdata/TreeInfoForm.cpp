#include "TreeInfoForm.h"

#include "DbControls.h"
#include "FormLayout.h"
#include "SearchDialog.h"

void TreeInfoForm::showSearch(const QString& sql, const db::Params& params)
{
    openSearch(*QBaseInfo, sql, params);
}

bool TreeInfoForm::dxDBLookupTreeView1DropDown()
{
    return acSave->isEnabled();
}

void TreeInfoForm::acFilterExecute()
{
    if (SearchDialog* dialog = searchDialog())
        dialog->bringUp();
}

QWidget* TreeInfoForm::FirstField()
{
    return DBEdit1;
}
