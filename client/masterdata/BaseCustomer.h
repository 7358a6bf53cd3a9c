#pragma once

#include "LookupProCus.h"
#include "TreeInfoForm.h"

#include <QPointer>

class QGroupBox;

namespace ui {
class DbEdit;
} // namespace ui

// The customers (tcustomer): the area tree narrows the list, four pages of fields, the search
// dialog behind 过滤.
class TfrmBaseCustomer : public TreeInfoForm {
    Q_OBJECT
public:
    explicit TfrmBaseCustomer(QWidget* owner = nullptr);

    db::DataSet* QArea;
    db::DataSource* dsArea;
    db::DataSet* adoqCType;
    db::DataSource* dsCType;

    QWidget* Panel4;
    QGroupBox* GroupBox1;
    ui::DbEdit* DBedtPaySum;
    ui::DbEdit* DBedtRemain;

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
    void QBaseInfoAfterOpen(db::DataSet& DataSet) override;
    SearchDialog* searchDialog() const override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    bool shown_ = false;
};

// The customer search dialog the window created and that is still there.
extern QPointer<TfrmLookupProCus> frmLookupProCus;
