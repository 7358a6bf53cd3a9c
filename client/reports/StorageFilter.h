#pragma once

#include "DailogBase.h"

class QLineEdit;
class QPushButton;

namespace db {
class DataSet;
}

namespace ui {
class LookupCombo;
}

// "产品过滤": the stock window's product filter by type, code and name. Closing only hides it,
// so the next 过滤 finds the values left in it.
class TfrmStorageFilter : public TfrmDailogBase {
    Q_OBJECT
public:
    explicit TfrmStorageFilter(QWidget* owner = nullptr);

    // What 确定 built: the type code of the row the picker stands on and the typed code and name,
    // each matched as a part of the product's column.
    struct Filter {
        QString typeCode;
        QString code;
        QString name;
    };
    const Filter& filter() const { return FFilterText; }

    void btClearClick();
    void btOkClick();

    db::DataSet* QProductType;
    ui::LookupCombo* lktvTypeCode;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QPushButton* btClear;
    QPushButton* btOk;
    QPushButton* btCancel;

protected:
    void FormClose(CloseAction& action) override;

private:
    Filter FFilterText;
};
