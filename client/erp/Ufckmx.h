#pragma once

#include "ListBase.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace db {
class DataSet;
class DataSource;
} // namespace db

namespace ui {
class DataGrid;
class ListGrid;
class LookupCombo;
} // namespace ui

// "用友发货数据导入": copies the ERP's delivery vouchers into the local copies and lists them.
class Tufckmxform : public Tbaseform {
    Q_OBJECT
public:
    explicit Tufckmxform(QWidget* owner = nullptr);

    void FormShow() override;
    // "查询": imported lines, tab 明细.
    void ToolButton6Click();
    void dblk2CloseUp();
    // "导入"
    void Button1Click();
    // "查询数据": imported vouchers with their cleanup flag, tab 掌机数据清理.
    void Button2Click();
    // Ticks or clears 清理否 of the current cleanup row and saves it.
    void toggleCleanup();

    db::DataSet* Qrkmx;
    db::DataSource* S_rkmx;
    db::DataSet* Qsjql;
    db::DataSource* S_sjql;
    db::DataSet* qgys;
    db::DataSet* Qproduct;

    QWidget* Panel2;
    ui::LookupCombo* dblk1;
    QLineEdit* Edit5;
    ui::LookupCombo* dblk2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QDateEdit* dt1;
    QDateEdit* dt2;
    QPushButton* Button1;
    QCheckBox* CheckBox1;
    QPushButton* Button2;
    QCheckBox* CheckBox2;
    QProgressBar* pb1;
    QTabWidget* PageControl1;
    ui::ListGrid* dxDBGrid2;
    ui::DataGrid* wwDBGrid1;

protected:
    void FormClose(CloseAction& action) override;

private:
    void buildCriteria();
    void buildPages();
    void advance();

};
