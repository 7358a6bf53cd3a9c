#pragma once

#include "BaseEditForm.h"

#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tbmszform;

namespace db {
class DataSet;
}

// The salesman add/edit dialog. Its mode is fixed at creation: add (SpeedButton1 saves a new
// salesman and empties the fields for the next) or edit (editbutton saves the row being changed).
class Tbmszeditform : public Tbaseeditform {
    Q_OBJECT
public:
    Tbmszeditform(Tbmszform* list, bool editMode, QWidget* parent = nullptr);

    void SpeedButton1Click();
    void editbuttonClick();
    bool editMode() const { return editMode_; }

    QLineEdit* FlatEdit1;
    QLineEdit* FlatEdit2;
    QPlainTextEdit* FlatMemo1;
    QPushButton* editbutton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The checks both saves make; false once the user was told why.
    bool fieldsValid();
    void clearFields();
    // The typed fields into the row being added or changed, then the post.
    void postFields(db::DataSet& set);
    QPointer<Tbmszform> list_;
    bool editMode_;
};
