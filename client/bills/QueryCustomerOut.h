#pragma once

#include "CustomerOut.h"

#include <QPointer>

// The note viewer (送货单查询): the delivery-note window showing one note that a report window
// points at, with the editing buttons hidden. At most one exists; frmQueryCustomerOut names it.
class TfrmQueryCustomerOut : public TfrmCustomerOut {
    Q_OBJECT
public:
    explicit TfrmQueryCustomerOut(QWidget* owner);

    ui::DbEdit* wwDBEdit6; // the note's internal number

    // Shows the note whose fID the text holds in the viewer, creating the viewer (owned by owner)
    // when there is none. Database errors reach the caller. Returns the viewer, or nullptr when it
    // could not load its data (it has said so and closed).
    static TfrmQueryCustomerOut* showNote(QWidget* owner, const QString& idText);

protected:
    void FormClose(CloseAction& action) override;
};

extern QPointer<TfrmQueryCustomerOut> frmQueryCustomerOut;
