#pragma once

#include "ListBase.h"
#include "SalesmanEdit.h"

#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;

namespace db {
class DataSet;
}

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

    // The salesmen: the shared query of the data module.
    static db::DataSet& sellers();
    // A write of its own transaction, committed before it counts. A save the database refused
    // leaves no row pending in the shared query: the error is shown and the list is read again,
    // on the same salesman.
    static void saveOrDrop(QWidget* owner, const QString& failure, const std::function<void(db::DataSet&)>& write);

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
