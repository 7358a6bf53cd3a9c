#pragma once

#include "DataControl.h"
#include "DateBox.h"

namespace ui {

// A date field with a calendar popup; empty while the field is null.
class DbDateEdit : public DateBox, public DataControl {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    DbDateEdit(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void init();
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;
};

} // namespace ui
