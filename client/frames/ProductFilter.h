#pragma once

#include "PickDialog.h"

#include <QPointer>

// The product pick dialog (产品检索): a product type, a code and a name narrow the products,
// which are all listed as soon as the dialog opens.
class TfrmProductFilter : public PickDialog {
    Q_OBJECT
public:
    explicit TfrmProductFilter(QWidget* owner = nullptr);

    db::DataSet* QProductType;
    db::DataSet* QProducts;
    ui::LookupTreeView* lktvTypeCode;

protected:
    void FormCreate() override;
    void FormClose(CloseAction& action) override;
};

// The product dialog a caller created and has not yet seen closed.
extern QPointer<TfrmProductFilter> frmProductFilter;
