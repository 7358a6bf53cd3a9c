/*
 * Builds the search dialog shared by the customer and product windows. It has a code-tree data set
 * fed by the setup's SQL, a criteria group with a tree picker and code and name edits, and a row
 * of 清除, 确定 and 取消 buttons. Subclasses supply btOkClick; 清除 empties the criteria and 取消 closes the
 * dialog. An event filter on every input and button sends Enter to the focused button or to 确定,
 * and Esc to 取消, except while the tree picker's list is dropped down. The tree set opens in
 * FormCreate, and closing only hides the dialog, so bringUp shows the same entries again.
 */
#include "SearchDialog.h"

#include "EnterMovesOn.h"
#include "LookupTreeView.h"
#include "Messages.h"
#include "Database.h"
#include "FrameHost.h"
#include "PickDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(const Setup& setup, QWidget* owner) : TfrmDailogBase(setup.formName, owner)
{
    setMdiChild(false);
    setWindowTitle(QStringLiteral("检索"));
    // Enter belongs to 确定 here.
    leaveEnterToButtons(this);

    // The tree set uses the host's connection and has the dialog as its parent. It is not opened
    // here but in FormCreate.
    tree_ = new db::DataSet(frameHost().connection(), this);
    tree_->setObjectName(setup.treeSetName);
    tree_->setSql(setup.treeSql);
    treeSource_ = new db::DataSource(tree_, this);
    // The source's name is "ds" plus the set name minus its first character, e.g. a set named
    // "QTypeTree" gives "dsTypeTree".
    treeSource_->setObjectName(QStringLiteral("ds") + setup.treeSetName.mid(1));

    auto* layout = new QVBoxLayout(this);
    const SearchCriteria criteria(this, treeSource_, setup.treeBoxName, setup.treeCaption,
                                  QStringLiteral("代　　码："), setup.listTable);
    GroupBox1 = criteria.group;
    treeBox = criteria.tree;
    edtCode = criteria.code;
    edtName = criteria.name;
    layout->addWidget(GroupBox1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btClear = new QPushButton(QStringLiteral("清除[&C]"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    btOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Auto-default is off on each button, so Qt's own default-button handling does not compete
    // with the Enter routing in eventFilter.
    for (QPushButton* b : {btClear, btOk, btCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(btClear, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btClearClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btOkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btCancelClick(); }); });
    // Only these six widgets get the filter. Keys typed anywhere else in the dialog are not routed
    // by eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{edtCode, edtName, treeBox, btClear, btOk, btCancel})
        w->installEventFilter(this);
    // The buttons right under the criteria: no taller than its contents need.
    resize(setup.clientSize.width(), layout->sizeHint().height());
    // The dialog starts hidden; bringUp is what shows it.
    setVisible(false);
}

void SearchDialog::FormCreate()
{
    // The set is opened only if it is not already active, so repeated calls leave an open tree set
    // as it is.
    if (!tree_->isActive())
        tree_->open();
}

void SearchDialog::FormClose(CloseAction& action)
{
    // Hide rather than destroy, so the criteria typed stay for the next bringUp.
    action = CloseAction::Hide;
}

// 确定 is the default button and 取消 the cancel button.
bool SearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // While the picker's list is dropped down, Enter and Esc are left to the base class's
        // filter instead of pressing a button.
        if (ui::isEnterKey(key) && !treeBox->isDroppedDown()) {
            // Enter on 清除 or 取消 presses that button; Enter on 确定, an edit or the tree picker
            // presses 确定.
            if (auto* b = qobject_cast<QPushButton*>(watched); b && b != btOk)
                b->click();
            else
                btOk->click();
            // Returning true consumes the key, so the watched widget does not handle it as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape && !treeBox->isDroppedDown()) {
            btCancel->click();
            return true;
        }
    }
    return TfrmDailogBase::eventFilter(watched, event);
}

void SearchDialog::btClearClick()
{
    // Only the three criteria are cleared; the tree set stays open.
    treeBox->clear();
    edtCode->clear();
    edtName->clear();
}

void SearchDialog::bringUp()
{
    // Raising and activating after showing brings a dialog that was already visible, but behind
    // other windows, to the front with focus.
    showForm();
    raise();
    activateWindow();
}

void SearchDialog::btCancelClick()
{
    close();
}
