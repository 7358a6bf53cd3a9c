#pragma once

#include "ListBase.h"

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

// "业务员资料": the salesmen of tseller in the shared query of the data module, with a search by
// code and name, adding and changing through Tbmszeditform, deleting after a question.
class Tbmszform : public Tbaseform {
    Q_OBJECT
public:
    explicit Tbmszform(QWidget* owner = nullptr);

    void FormShow() override;
    void Button1Click();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void dxDBGrid1DblClick();
    // A new dialog in edit mode over the current row; nullptr when there is no row to change.
    Tbmszeditform* testclick();
    Tbmszeditform* currentDialog() const { return dialog_; }

    QWidget* Panel2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button1;

protected:
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tbmszeditform* newDialog(bool editMode);
    QPointer<Tbmszeditform> dialog_;
};
