#pragma once

#include "BaseInfoQueryBase.h"
#include "DateBox.h"
#include "StorageFilter.h"

#include <QPointer>

class QPushButton;

namespace db {
class DataSet;
class DataSource;
class StoredProc;
} // namespace db

namespace ui {
class ListGrid;
class LookupCombo;
} // namespace ui

// "成品库存报表": per product of one warehouse, the opening, received, moved-in, issued, moved-out
// and closing quantities of a period (pTotalStorageIO), filtered by product through 过滤.
class TfrmQueryStore : public TfrmBaseInfoQueryBase {
    Q_OBJECT
public:
    explicit TfrmQueryStore(QWidget* owner = nullptr);
    ~TfrmQueryStore() override;

    void FormShow();
    void Button1Click();
    void wwDBLookupCombo1CloseUp();
    void acFindExecute() override;  // 过滤
    void acPrintExecute() override; // the grid into a workbook

    db::DataSet* QStorage;
    db::StoredProc* proc_kccx;
    db::DataSource* S_kccx;
    db::DataSet* QProduct;
    ui::LookupCombo* wwDBLookupCombo1;
    ui::DateBox* dt1;
    ui::DateBox* dt2;
    QPushButton* Button1;
    ui::ListGrid* dxDBGrid1;
    QPointer<TfrmStorageFilter> filterDialog;

protected:
    void FormClose(CloseAction& action) override;
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};
