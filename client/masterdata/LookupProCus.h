#pragma once

#include "SearchDialog.h"

// The customer search (检索): customers whose area code begins with the picked area's code (the
// first area until one is picked) and whose code and name hold the typed texts, taken literally.
class TfrmLookupProCus : public SearchDialog {
    Q_OBJECT
public:
    explicit TfrmLookupProCus(QWidget* owner = nullptr);

    db::DataSet* QArea;
    db::DataSource* dsArea;
    ui::LookupTreeView* lktvArea;

    void btOkClick() override;
};
