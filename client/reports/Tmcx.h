#pragma once

#include "ListBase.h"
#include "DateBox.h"

class QComboBox;
class QLineEdit;

namespace db {
class DataSet;
class DataSource;
} // namespace db

// "条码信息查询": packed barcodes of view_scsj, by barcode, box, production order, product and
// packing day, restricted to those put into stock (tcptmrk) or not; Enter in 条码, 箱码 or 生产单号
// looks that one code up alone.
class Ttmcxform : public Tbaseform {
    Q_OBJECT
public:
    explicit Ttmcxform(QWidget* owner = nullptr);

    void FormShow() override;
    void ToolButton6Click();
    void Edit1KeyPress();
    void Edit2KeyPress();
    void Edit3KeyPress();

    db::DataSet* Qrkmx;
    db::DataSource* S_rkmx;

    QWidget* Panel2;
    QLineEdit* Edit1; // 条码
    QLineEdit* Edit2; // 箱码
    QLineEdit* Edit4; // 产品编码
    QLineEdit* Edit3; // 生产单号
    ui::DateBox* dt1;
    ui::DateBox* dt2;
    QComboBox* cb1;

protected:
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void singleCode(const QString& sql, QLineEdit* box);
    bool runStatement();
};
