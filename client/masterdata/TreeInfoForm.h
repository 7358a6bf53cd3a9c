#pragma once

#include "BaseInfoBase.h"

#include <QHash>

class QSplitter;
class QTabWidget;
class DbLookupTree;
class SearchDialog;

namespace ui {
class DbEdit;
class DbGrid;
class DbTreeList;
class LookupCombo;
} // namespace ui

// What the customer and product windows have in common: a code tree (QTypeTree) narrows the list,
// pages of fields named after their labels, and a search dialog behind 过滤 that puts its
// statement in place of the list's.
class TreeInfoForm : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    using TfrmBaseInfoBase::TfrmBaseInfoBase;

    db::DataSet* QTypeTree;
    db::DataSource* dsTypeTree;

    QSplitter* Splitter1;
    ui::DbTreeList* dxDBTreeList1;
    QTabWidget* PageControl1;
    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    ui::DbEdit* DBEdit1;
    DbLookupTree* dxDBLookupTreeView1;
    ui::LookupCombo* wwDBLookupCombo2;
    ui::DbGrid* DBGrid1;

    // Puts a search's statement in place of the list's once an edit in progress is settled (the
    // window's save question); false when the user kept the edit.
    bool showSearch(const QString& sql, const db::Params& params);

protected:
    // The window's search dialog while it is there.
    virtual SearchDialog* searchDialog() const = 0;
    virtual bool dxDBLookupTreeView1DropDown();
    virtual void acFilterExecute();
    QWidget* FirstField() override;

    // The controls both windows build on their first page: the code edit (DBEdit1), an edit of a
    // field, and the picker of the record's node in a code tree (dxDBLookupTreeView1).
    void buildCodeEdit(QWidget* panel);
    ui::DbEdit* edit(const char* field, QWidget* panel);
    void buildNodePicker(const QString& field, db::DataSource* nodes, QWidget* panel);

    QHash<QString, QString> fieldLabels_; // field -> the caption of its edit
};
