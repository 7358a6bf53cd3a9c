#pragma once

#include "FormBase.h"

#include <QList>

class QLabel;
class QPushButton;

namespace db {
class DataSource;
}
namespace ui {
class DbEdit;
}

// The company's own record (tCompanyInfo), edited through the data module's shared query, which
// the printed notes read. Four buttons of its own instead of the master-data tool bar.
class TfrmBaseCompanyInfo : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseCompanyInfo(QWidget* owner = nullptr);
    ~TfrmBaseCompanyInfo() override;

    db::DataSource* dsCompanyInfo;
    bool FCanModify = false;

    QWidget* Panel1;
    ui::DbEdit* edCompanyName;
    ui::DbEdit* edEnglishName;
    ui::DbEdit* edAddress;
    ui::DbEdit* edHomePage;
    ui::DbEdit* edTel;
    ui::DbEdit* edPostCode;
    ui::DbEdit* edLawMan;
    ui::DbEdit* edTaxAccout;
    ui::DbEdit* edBank;
    ui::DbEdit* edBankAccount;
    ui::DbEdit* edNatureMoney;
    ui::DbEdit* edDefaultPrice;
    QPushButton* btModify;
    QPushButton* btSave;
    QPushButton* btCancel;
    QPushButton* btExit;

    virtual void SetRights();
    bool CheckSaved() override;
    bool CloseQuery() override;
    QSize sizeHint() const override;

    // The edits in tab order (the order Enter moves in).
    const QList<ui::DbEdit*>& edits() const { return edits_; }

protected:
    virtual void FormCreate();
    virtual bool FormCloseQuery();
    void FormClose(CloseAction& Action) override;
    virtual void dsCompanyInfoStateChange();
    virtual void btModifyClick();
    virtual void btSaveClick();
    virtual void btCancelClick();
    virtual void btExitClick();

private:
    QList<ui::DbEdit*> edits_;
};
