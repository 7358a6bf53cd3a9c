#pragma once

#include "InfoBase.h"

// The direct parent of the master-data windows.
class TfrmBaseInfoBase : public TfrmInfoBase {
    Q_OBJECT
public:
    explicit TfrmBaseInfoBase(const QString& formName, QWidget* owner = nullptr);
};
