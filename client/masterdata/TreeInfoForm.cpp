/*
 * Shared behaviour of the tree-based master-data windows. A search replaces the list's statement
 * only after any pending edit is settled, and the filter action brings the window's search dialog
 * to the front. Helpers build the code edit, field edits and node picker, all bound to dsBaseInfo.
 */
#include "TreeInfoForm.h"

#include "DbControls.h"
#include "DbLookupTree.h"
#include "FormLayout.h"
#include "SearchDialog.h"
#include "PickDialog.h"

bool TreeInfoForm::showSearch(const QString& sql, const db::Params& params)
{
    // A false result from CheckSaved means the user kept the edit, so the search is dropped and
    // the caller is told so.
    if (!CheckSaved())
        return false;
    openSearch(*QBaseInfo, sql, params);
    return true;
}

bool TreeInfoForm::dxDBLookupTreeView1DropDown()
{
    // The node picker drops its list down only while the save action is enabled.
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

void TreeInfoForm::buildCodeEdit(QWidget* panel)
{
    DBEdit1 = new ui::DbEdit(dsBaseInfo, QStringLiteral("fCode"), panel);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // Codes are typed in upper case.
    DBEdit1->setUpperCase(true);
}

ui::DbEdit* TreeInfoForm::edit(const char* field, QWidget* panel)
{
    return fieldEdit(dsBaseInfo, field, panel);
}

void TreeInfoForm::buildNodePicker(const QString& field, db::DataSource* nodes, QWidget* panel)
{
    dxDBLookupTreeView1 = new DbLookupTree(dsBaseInfo, field, panel);
    dxDBLookupTreeView1->setObjectName(QStringLiteral("dxDBLookupTreeView1"));
    setUpCodeTree(dxDBLookupTreeView1, nodes);
    dxDBLookupTreeView1->onDropDown = [this] { return dxDBLookupTreeView1DropDown(); };
}
