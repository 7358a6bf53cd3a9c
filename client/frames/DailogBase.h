#pragma once

#include "FormBase.h"

// Root of the small dialogs: a fixed dialog frame centred on its owner.
class TfrmDailogBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmDailogBase(const QString& formName, QWidget* owner = nullptr);

protected:
    void showTopLevel() override;
};
