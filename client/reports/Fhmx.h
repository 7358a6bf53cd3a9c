#pragma once

#include "DeliveryReport.h"

// "送货明细": every delivered line with its note's number, customer, date, salesman and status.
class Tfhmxform : public TDeliveryReport {
    Q_OBJECT
public:
    explicit Tfhmxform(QWidget* owner = nullptr);

protected:
    void clearReference() override;
};
