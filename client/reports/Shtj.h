#pragma once

#include "DeliveryReport.h"

// "送货统计表": quantities and amounts per customer and product of the signed-back notes.
class Tfrmshtj : public TDeliveryReport {
    Q_OBJECT
public:
    explicit Tfrmshtj(QWidget* owner = nullptr);

    QToolButton* ToolButton11; // 打   印
    QToolButton* ToolButton10; // 模板设计

protected:
    void clearReference() override;
};
