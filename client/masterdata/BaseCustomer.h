#pragma once

#include "LookupProCus.h"
#include "frames/InfoBase.h"

#include <QHash>
#include <QPointer>

class QGroupBox;
class QSplitter;
class QTabWidget;
class DbLookupTree;

namespace ui {
class DbEdit;
class DbGrid;
class DbMemo;
class DbTreeList;
class LookupCombo;
} // namespace ui

// The customers (tcustomer): the area tree narrows the list, four pages of fields, the search
// dialog behind 过滤.
class TfrmBaseCustomer : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    explicit TfrmBaseCustomer(QWidget* owner = nullptr);

    db::DataSet* QTypeTree;
    db::DataSource* dsTypeTree;
    db::DataSet* QArea;
    db::DataSource* dsArea;
    db::DataSet* adoqCType;
    db::DataSource* dsCType;

    QSplitter* Splitter1;
    ui::DbTreeList* dxDBTreeList1;
    QTabWidget* PageControl1;
    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    QWidget* Panel4;
    QGroupBox* GroupBox1;
    ui::DbEdit* DBEdit1;
    DbLookupTree* dxDBLookupTreeView1;
    ui::LookupCombo* wwDBLookupCombo2;
    ui::DbEdit* DBedtPaySum;
    ui::DbEdit* DBedtRemain;
    ui::DbGrid* DBGrid1;

    // Puts a search's statement in place of the list's.
    void showSearch(const QString& sql, const db::Params& params);

protected:
    void FormCreate() override;
    void FormShow();
    void FormClose(CloseAction& Action) override;
    void QBaseInfoBeforePost(db::DataSet& DataSet) override;
    virtual void QBaseInfoAfterInsert(db::DataSet& DataSet);
    virtual void QBaseInfofCodeValidate(db::Field& Sender);
    virtual void QBaseInfofAreaIDValidate(db::Field& Sender);
    void dsBaseInfoStateChange() override;
    virtual void dxDBTreeList1ChangeNode();
    virtual bool dxDBLookupTreeView1DropDown();
    virtual void acFilterExecute();
    void QBaseInfoAfterOpen(db::DataSet& DataSet) override;
    QWidget* FirstField() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    bool shown_ = false;
    QHash<QString, QString> fieldLabels_; // field -> the caption of its edit
};

// The customer search dialog the window created and that is still there.
extern QPointer<TfrmLookupProCus> frmLookupProCus;
