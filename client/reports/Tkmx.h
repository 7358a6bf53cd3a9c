#pragma once

#include "ListBase.h"
#include "DateBox.h"

class QLineEdit;

namespace db {
class DataSet;
class DataSource;
class StoredProc;
} // namespace db

namespace ui {
class LookupCombo;
}

// "成品退库明细": finished goods returned to stock, through RPT_tmtkmx; 查询 by every criterion,
// Enter in 箱码 or 条码 looks that one code up alone.
class Ttkmxform : public Tbaseform {
    Q_OBJECT
public:
    explicit Ttkmxform(QWidget* owner = nullptr);

    void FormShow() override;
    void ToolButton6Click();
    void Edit3KeyPress(); // Enter in 箱码
    void Edit4KeyPress(); // Enter in 条码
    void dblk2CloseUp();
    void dblk2Change();

    db::StoredProc* qrkmx;
    db::DataSource* S_rkmx;
    db::DataSet* qgys;
    db::DataSet* Qproduct;

    QWidget* Panel2;
    ui::LookupCombo* dblk1;
    QLineEdit* Edit5;
    ui::LookupCombo* dblk2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    ui::DateBox* dt1;
    ui::DateBox* dt2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;

protected:
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setText(const char* param, const QString& value);
    void runQuery();
};
