#pragma once

#include "CodeTree.h"

// The areas under which customers are filed (tArea).
class TfrmBaseArea : public CodeTreeForm {
    Q_OBJECT
public:
    explicit TfrmBaseArea(QWidget* owner = nullptr);
};
