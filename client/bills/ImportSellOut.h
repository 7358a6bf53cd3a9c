#pragma once

#include "ImportBase.h"

#include <QPointer>

#include "BillBase.h"

// 导入出仓单: lists the sales orders that are signed, not voided and not finished, and copies the
// chosen one (customer, order, lines) into the new bill of the window that opened it, its owner.
// Nothing is saved here: the bill stays being entered.
class TfrmImportSellOut : public TfrmImportBase {
    Q_OBJECT
public:
    // owner: the bill window that receives the import.
    explicit TfrmImportSellOut(QWidget* owner = nullptr);

    // The window class as ShowModalForm takes it.
    static QWidget* create(QWidget* owner) { return new TfrmImportSellOut(owner); }

    TfrmBillBase* target() const;

    void acImportExecute() override;
    virtual void QDetailCalcFields();

protected:
    void FormCreate() override;
    void FormClose(CloseAction& action) override;

private:
    QPointer<TfrmBillBase> target_;
};
