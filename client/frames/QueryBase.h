#pragma once

#include "FormBase.h"

// Root of the query windows; nothing of its own.
class TfrmQueryBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmQueryBase(const QString& formName, QWidget* owner = nullptr);
};
