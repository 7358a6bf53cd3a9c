/*
 * Declares a multi-line field editor. Its public setReadOnly sets the link's read-only flag, and
 * it has its own setEditable override that sets the widget's read-only state. It also overrides
 * the key and focus handlers.
 */
#pragma once

#include "DataControl.h"

#include <QPlainTextEdit>

namespace ui {

// Multi-line text of a field.
class DbMemo : public QPlainTextEdit, public DataControl {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    DbMemo(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    void setReadOnly(bool on) { link().setReadOnly(on); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void setEditable(bool on) override;
    void limitLength();
};

} // namespace ui
