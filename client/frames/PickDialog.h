#pragma once

#include "SqlText.h"
#include "DailogBase.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DbGrid.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class LookupTreeView;
} // namespace ui

// The fID chosen in the last pick dialog; 0 when it was cancelled.
extern int SelectedID;

// A text to be matched literally by LIKE ... ESCAPE '!' (the data layer's one escape).
using db::sql::likeLiteral;

// A drop-down of a code tree's rows (fID, fParentID, fName), any node pickable. A template so
// that a data-aware tree gets its own key field as well.
template <class Tree>
void setUpCodeTree(Tree* box, db::DataSource* rows)
{
    box->setListSource(rows);
    box->setKeyField(QStringLiteral("fID"));
    box->setParentField(QStringLiteral("fParentID"));
    box->setListField(QStringLiteral("fName"));
    box->setParentsSelectable(true);
    box->setDropDownRows(15);
    box->setDropDownWidth(250);
}

// The group "检索条件" of the search and pick dialogs: a node of a code tree, a code and a name,
// the two entries held to the sizes of the searched table's fCode and fName.
struct SearchCriteria {
    SearchCriteria(QWidget* dialog, db::DataSource* treeRows, const QString& treeBoxName, const QString& treeCaption,
                   const QString& codeCaption, const QString& listTable);

    QGroupBox* group;
    ui::LookupTreeView* tree;
    QLineEdit* code;
    QLineEdit* name;
};

// Enter in a dialog belongs to its buttons, never to moving on.
void leaveEnterToButtons(QWidget* dialog);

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
        QString listTable;  // the table searched: its code and name columns bound the entries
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
