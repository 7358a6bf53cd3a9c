#pragma once

#include "DailogBase.h"

#include "DataSet.h"
#include "DataSource.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ui {
class LookupTreeView;
}

// The search dialogs of the customer and product windows: a node of a code tree, a code and a
// name in the group "检索条件", and 清除, 确定 (Enter) and 取消 (Esc). The window that created it
// owns it; closing only hides it, and it keeps its entries between showings.
class SearchDialog : public TfrmDailogBase {
    Q_OBJECT
public:
    struct Setup {
        QString formName;
        QSize clientSize;
        QString treeCaption;
        QString treeSetName;
        QString treeSql;
        QString treeBoxName;
        QString listTable; // the table searched: its code and name columns bound the entries
    };
    SearchDialog(const Setup& setup, QWidget* owner);

    QGroupBox* GroupBox1;
    ui::LookupTreeView* treeBox;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QPushButton* btClear;
    QPushButton* btOk;
    QPushButton* btCancel;

    virtual void btOkClick() = 0;
    void btClearClick();
    void btCancelClick();
    // Shows the dialog in front, as 过滤 of its window does.
    void bringUp();

protected:
    // The window a search is for: the open one of its kind, else the one that created the dialog.
    template <class Window>
    Window* searchedWindow(QWidget* open) const
    {
        auto* window = qobject_cast<Window*>(open);
        return window ? window : qobject_cast<Window*>(owner());
    }
    db::DataSet* treeSet() const { return tree_; }
    db::DataSource* treeSource() const { return treeSource_; }
    void FormCreate();
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::DataSet* tree_;
    db::DataSource* treeSource_;
};
