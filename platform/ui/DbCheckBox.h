#pragma once

#include "DataControl.h"

#include <QCheckBox>
#include <QString>
#include <QVariant>

namespace ui {

// A yes/no field. By default ticked means true; setValues() serves fields that keep other values
// (for example '1' and '0').
class DbCheckBox : public QCheckBox, public DataControl {
    Q_OBJECT
public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    DbCheckBox(db::DataSource* source, const QString& field, const QString& text = {}, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }
    void setValues(const QVariant& checked, const QVariant& unchecked);

protected:
    void nextCheckState() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;

    QVariant checkedValue_ = true;
    QVariant uncheckedValue_ = false;
    bool editable_ = false;
};

} // namespace ui
