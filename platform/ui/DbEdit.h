#pragma once

#include "DataControl.h"

#include <QLineEdit>

namespace ui {

// Single-line edit of a field. Its length is limited to the field's size unless set.
class DbEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
    DbEdit(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }
    // Typed letters become capitals as they are typed.
    void setUpperCase(bool on);
    // A limit of the window's own; 0 goes back to the field's size.
    void setMaxLength(int length);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;

    bool upperCase_ = false;
    int maxLength_ = 0;
};

} // namespace ui
