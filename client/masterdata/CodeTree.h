#pragma once

#include "BaseInfoBase.h"

#include <QPointer>
#include <QString>

class QLabel;
class QSplitter;

namespace ui {
class ActionButton;
class DbEdit;
class DbMemo;
class DbText;
class DbTreeList;
} // namespace ui

// Everything in which the two code-tree windows differ.
struct CodeTreeKind {
    QString formName;
    QString caption;
    QString sql;
    QString uniqueSql;
    QString codeLabel;
    QString nameLabel;
    QString codeCaption; // fCode in the tree and the find dialog
    QString nameCaption;
    bool showParentCode = false; // the parent's code above the code edit
    // Appended to the current node's code to give a new child's fParentCode.
    QString childParentSuffix;
    // Appended to a non-empty parent code to pre-fill a new sibling's code.
    QString siblingSuffix;
    QString emptyCode;
    QString emptyName;
    QString duplicateCode;
    // The fixed side of the splitter: the panel (true) or the tree, and its width.
    bool panelFixed = true;
    int fixedWidth = 0;
};

// A hierarchical code table (areas, product types): the tree of the nodes, three ways of adding
// a node (top level, sibling, child) and the edit panel of the current node. A node's code must
// begin with the prefix it took from its parent when it was added, and no two nodes share a code.
class CodeTreeForm : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    explicit CodeTreeForm(const CodeTreeKind& kind, QWidget* owner = nullptr);

    const CodeTreeKind& kind() const { return kind_; }

    ui::Action* acParent;
    ui::Action* acSelf;
    ui::Action* acChild;
    ui::ActionButton* bbtParent;
    ui::ActionButton* bbtSelf;
    ui::ActionButton* bbtChild;

    QSplitter* Splitter1;
    ui::DbTreeList* dxDBTreeList1;
    QWidget* Panel1; // the buttons and the edit panel
    QWidget* Panel2;
    ui::DbText* DBText1; // the parent's code, where the window shows it
    ui::DbEdit* DBEdit1;
    ui::DbEdit* DBEdit2;
    ui::DbMemo* DBMemo1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;

protected:
    void FormClose(CloseAction& Action) override;
    virtual void acParentExecute();
    virtual void acSelfExecute();
    virtual void acChildExecute();
    void acDeleteExecute() override;
    void QBaseInfoBeforePost(db::DataSet& DataSet) override;
    virtual void QBaseInfofCodeValidate(db::Field& Sender);
    virtual void QBaseInfoAfterInsert(db::DataSet& DataSet);
    QWidget* FirstField() override;
    void dsBaseInfoStateChange() override;
    void QBaseInfoAfterOpen(db::DataSet& DataSet) override;
    void showEvent(QShowEvent* event) override;

private:
    void caretToEnd();

    CodeTreeKind kind_;
    bool maximised_ = false;
};
