#pragma once

#include "ReportTemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

namespace report {

// The page of a template: paper, orientation and margins.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup& setup, QWidget* owner = nullptr);
    PageSetup setup() const;

    QComboBox* paper;
    QDoubleSpinBox* width;
    QDoubleSpinBox* height;
    QComboBox* orientation;
    QDoubleSpinBox* left;
    QDoubleSpinBox* top;
    QDoubleSpinBox* right;
    QDoubleSpinBox* bottom;
};

} // namespace report
