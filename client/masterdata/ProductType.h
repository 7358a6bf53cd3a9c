#pragma once

#include "CodeTree.h"

// The product types under which products are filed (tProductType).
class TfrmBaseProductType : public CodeTreeForm {
    Q_OBJECT
public:
    explicit TfrmBaseProductType(QWidget* owner = nullptr);
};
