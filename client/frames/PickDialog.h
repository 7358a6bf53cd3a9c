#pragma once

#include "FormBase.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DataSetModel.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class LookupTreeView;
} // namespace ui

// The fID chosen in the last pick dialog; 0 when it was cancelled.
extern int SelectedID;

// The family of the customer and product pick dialogs: a code tree, a code and a name narrow a
// list, and 确定 hands the chosen row's fID back through the global SelectedID. The dialog closes
// only through 确定 with a row or through 取消.
class PickDialog : public TfrmDailogBase {
    Q_OBJECT
public:
    struct Setup {
        QString formName;
        QString caption;
        QSize clientSize;
        QString treeCaption;
        QString treeSql;
        QString codeCaption;
        QString listSql;
        QString treeColumn; // the list's column that holds the tree node's code
        // Object names of the tree rows, the list rows and the tree box, and the list's columns.
        QString treeSetName;
        QString listSetName;
        QString treeBoxName;
        QList<ui::GridColumn> columns;
    };

    PickDialog(const Setup& setup, QWidget* owner);

    db::DataSet* treeSet() const { return tree_; }
    db::DataSet* listSet() const { return list_; }

    QGroupBox* GroupBox1;
    ui::LookupTreeView* treeBox;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    ui::DbGrid* DBGrid1;
    QPushButton* btClear;
    QPushButton* btFilter;
    QPushButton* btOk;
    QPushButton* btCancel;

    bool canClose() const { return FCanClose; }
    const QString& baseQuery() const { return FBaseSql; }

    void btFilterClick();
    void btOkClick();
    void btCancelClick();
    void btClearClick();

protected:
    // Opens the tree rows; the descendant opens its list as well when it shows every row at once.
    virtual void FormCreate();
    void FormShow();
    bool CloseQuery() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool FCanClose = false;
    QString FBaseSql;

private:
    db::DataSet* tree_;
    db::DataSource* treeSource_;
    db::DataSet* list_;
    db::DataSource* listSource_;
    QString treeColumn_;
};
