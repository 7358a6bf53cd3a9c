#pragma once

#include "BillBase.h"

#include <QPointer>
#include <functional>
#include <memory>

class NotePrinting;

namespace report {
class Report;
} // namespace report

class QCheckBox;
class QPushButton;

namespace ui {
class DbMemo;
} // namespace ui

// The delivery note (送货单): one row of vCustomerOut with at most six lines of tSellOutSub.
// Every 送货单 command opens another one; the main window's slot frmCustomerOut names the
// most recent.
class TfrmCustomerOut : public TfrmBillBase {
    Q_OBJECT
public:
    explicit TfrmCustomerOut(QWidget* owner = nullptr);
    ~TfrmCustomerOut() override;

    // Look-up datasets.
    db::DataSet* QCustomer;
    db::DataSource* dsCustomer;
    db::DataSet* QStorage;
    db::DataSource* dsStorage;
    db::DataSet* QSellOrder;
    db::DataSet* Qseller;
    db::DataSource* dsSeller;
    db::DataSet* QSHCH;
    db::DataSource* dsSHCH;
    db::DataSet* QAccountC;
    db::DataSet* Qprint;

    // Printing: the report over Qprint (Rpt_Detail), the notes (rpt_master) and the company
    // record (rmdb_COMPANY).
    report::Report* grpt;

    // Header controls, in tab order.
    ui::LookupCombo* wwDBLookupCombo2; // customer
    ui::LookupCombo* wwDBLookupCombo3; // shipping warehouse
    ui::LookupCombo* DBLK_SELLER;      // salesman
    ui::DbMemo* wwDBRichEdit1;         // remarks
    ui::DbEdit* wwDBEdit1;             // customer name
    ui::DbEdit* wwDBEdit2;             // order number
    QPushButton* Button1;              // template design
    ui::DbEdit* wwDBEdit3;             // salesman name
    ui::LookupCombo* wwDBLookupCombo4; // vehicle number
    ui::DbEdit* wwDBEdit4;             // telephone
    ui::DbEdit* wwDBEdit5;             // address
    QCheckBox* CheckBox1;              // preview instead of printing

    void acNewExecute() override;
    void acFindExecute() override;
    void acImportExecute() override;
    void acPrintExecute() override;
    void Button1Click();

    void QMasterAfterInsert() override;
    void QMasterBeforePost() override;
    void QMasterBeforeCommit() override;
    QWidget* FirstField() override;
    virtual void QMasterfCustomerIDValidate();
    virtual void QMasterfSOIDValidate();
    virtual void QDetailBeforeInsert();
    void QDetailBeforePost() override;
    virtual void QDetailCalcFields();
    virtual void QDetailfUnitPriceChange();
    virtual void wwDBLookupCombo2DblClick();
    virtual void DBLK_SELLERCloseUp();

protected:
    // For the note viewer: its own form name and header SQL.
    TfrmCustomerOut(const QString& formName, const QString& masterSql, QWidget* owner);
    bool creationFailed() const { return failed_; }

    void FormCreate() override;
    void FormClose(CloseAction& action) override;
    void showTopLevel() override;
    bool event(QEvent* e) override;

private:
    void bindFields();
    void buildHeader();
    void buildLines();

    bool failed_ = false; // the creation step could not open its data: the window goes at once
    bool slicesHeld_ = false; // the older notes wait for the first paint
    std::unique_ptr<NotePrinting> printing_;
};
