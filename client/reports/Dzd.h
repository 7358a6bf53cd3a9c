#pragma once

#include "DeliveryReport.h"

// "对帐单": the delivered lines of one customer, printed through the template report/dzd.rmf.
class Tfrmdzd : public TDeliveryReport {
    Q_OBJECT
public:
    explicit Tfrmdzd(QWidget* owner = nullptr);

    QToolButton* ToolButton11; // 打   印
    QToolButton* ToolButton10; // 模板设计

    // The statement's workbook names its customer and period above the rows and 合计 beside the sums.
    ui::ExportCaptions exportCaptions() const override;

protected:
    void clearReference() override;
};
