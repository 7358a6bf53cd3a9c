#pragma once

#include "SearchDialog.h"

// The product search (检索): the picked type and below it, and a code and a name that match
// exactly unless they hold "%", which makes them a LIKE pattern as typed. Nothing typed: every
// product.
class TfrmLookupProduct : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmLookupProduct(QWidget* owner = nullptr);

    db::DataSet* QProductType;
    db::DataSource* dsProductType;
    ui::LookupTreeView* lktvTypeCode;

    void btOkClick() override;
};
