#pragma once

#include "FormBase.h"

#include <QDate>
#include "DateBox.h"

class QFrame;
class QKeyEvent;
class QPushButton;

// A criterion's date box: empty means no criterion.
using OptionalDateEdit = ui::DateBox;

// Base of the search-condition dialogs: OK, Cancel and Clear under a panel of criteria. Closing
// only hides the dialog, so its criteria stay for the next showing.
class TfrmLookupBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmLookupBase(const QString& formName = QStringLiteral("frmLookupBase"), QWidget* owner = nullptr);

    QPushButton* bitbtnOk;
    QPushButton* bitbtnClose;
    QPushButton* bitbtnClear;
    QFrame* Panel1;

    virtual void bitbtnOkClick() {}
    virtual void bitbtnCloseClick();
    virtual void bitbtnClearClick() {}

    // Enter belongs to the default button 确定, never to moving on.
    bool IsEditControlActive() override { return false; }

protected:
    void FormClose(CloseAction& action) override;
    void showTopLevel() override;
    void keyPressEvent(QKeyEvent* event) override;
};
