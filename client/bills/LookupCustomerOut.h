#pragma once

#include "LookupBase.h"

#include "DataSet.h"
#include "Params.h"

#include <QPointer>

class QLineEdit;
#include "BillBase.h"

namespace ui {
class LookupCombo;
} // namespace ui

// 查询: the search of the delivery notes. OK replaces the header query of the note window that
// owns the dialog with the notes the criteria select and hides the dialog; the criteria stay for
// the next 查找. Every typed text and chosen key reaches the query as a parameter.
class TfrmLookupCustomerOut : public TfrmLookupBase {
    Q_OBJECT
public:
    // owner: the note window whose header query the search replaces; the dialog goes with it.
    explicit TfrmLookupCustomerOut(TfrmBillBase* owner);

    TfrmBillBase* noteWindow() const { return note_; }

    // Look-up rows of the two boxes.
    db::DataSet* QCustomer;
    db::DataSet* QStorage;

    // Criteria, in the order the user sees them.
    QLineEdit* edtNO;
    QLineEdit* edtHandNO;
    ui::LookupCombo* lkcbCustomerCode;
    ui::LookupCombo* lkcbStorage;
    OptionalDateEdit* edtDateBegin;
    OptionalDateEdit* edtDateEnd;
    QLineEdit* edtMaker;
    OptionalDateEdit* edtSubmitDateBegin;
    OptionalDateEdit* edtSubmitDateEnd;
    QLineEdit* edtSubmitUser;

    // The header query the criteria give.
    struct Search {
        QString sql;
        db::Params params;
    };
    Search buildSearch();

    void bitbtnOkClick() override;
    void bitbtnClearClick() override;
    void edtDateBeginDateChange();
    void edtDateEndDateChange();
    void edtSubmitDateBeginDateChange();
    void edtSubmitDateEndDateChange();

protected:
    void FormCreate();

private:
    void buildLayout();
    // Keeps an end date from falling before its start.
    void checkRangeEnd(OptionalDateEdit* begin, OptionalDateEdit* end);

    QPointer<TfrmBillBase> note_;
    QString condition_; // built by every OK

private:
    bool checkingRange_ = false;
};

// The search dialog the note windows share; empty when none is open.
extern QPointer<TfrmLookupCustomerOut> frmLookupCustomerOut;
