#pragma once

#include "PickDialog.h"

#include <QPointer>

// The customer pick dialog (客户检索): an area, a code and a name narrow the customers.
class TfrmCustomerFilter : public PickDialog {
    Q_OBJECT
public:
    explicit TfrmCustomerFilter(QWidget* owner = nullptr);

    db::DataSet* QArea;
    db::DataSet* QCustomer;
    ui::LookupTreeView* lktvArea;

protected:
    void FormClose(CloseAction& action) override;
};

// The customer dialog a caller created and has not yet seen closed.
extern QPointer<TfrmCustomerFilter> frmCustomerFilter;
