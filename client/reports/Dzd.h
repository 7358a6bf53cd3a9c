#pragma once

#include "DeliveryReport.h"

// "对帐单": the delivered lines of one customer, printed through the template report/dzd.rmf.
class Tfrmdzd : public TDeliveryReport {
    Q_OBJECT
public:
    explicit Tfrmdzd(QWidget* owner = nullptr);

    QToolButton* ToolButton11; // 打   印
    QToolButton* ToolButton10; // 模板设计

protected:
    void clearReference() override;
};
