/*
 * Implements the pick dialogs. A code tree, a code entry and a name entry build a search with
 * parameters over a list, and 确定 stores the current row's fID in the global SelectedID. The dialog
 * owns its tree and list datasets on the host's connection, and FormCreate opens the tree. Each
 * showing the program makes recentres the dialog and resets SelectedID and FCanClose. CloseQuery
 * refuses every close until 确定 with a row, or 取消, has set FCanClose. An event filter on the
 * entries, the grid and the tree turns Enter and Esc into those two buttons.
 */
#include "PickDialog.h"
#include "FrameHost.h"

#include "DataSetModel.h"
#include "DbControls.h"
#include "EnterMovesOn.h"
#include "LookupTreeView.h"
#include "Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Set to 0 each time a pick dialog is shown and to the picked fID by 确定, so a caller that reads it
// after the modal run sees 0 when the user cancelled.
int SelectedID = 0;

namespace {

// The three conditions of a search; typed text and the node's code travel as parameters, with
// the LIKE wildcards they contain taken literally.
const QString kCondition = QStringLiteral(
    " Where rtrim(%1) like :treeCode escape '!' and rtrim(fCode) like :code escape '!' and fName like :name escape '!'");

} // namespace


// The widgets are children of the group box, which is a child of the dialog. The caller takes the
// pointers and adds the group to its layout. limitToColumn holds each entry to the size of its
// column in listTable.
SearchCriteria::SearchCriteria(QWidget* dialog, db::DataSource* treeRows, const QString& treeBoxName,
                               const QString& treeCaption, const QString& codeCaption, const QString& listTable)
{
    group = new QGroupBox(QStringLiteral("检索条件"), dialog);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* criteria = new QGridLayout(group);
    tree = new ui::LookupTreeView(group);
    tree->setObjectName(treeBoxName);
    setUpCodeTree(tree, treeRows);
    code = new QLineEdit(group);
    code->setObjectName(QStringLiteral("edtCode"));
    name = new QLineEdit(group);
    name->setObjectName(QStringLiteral("edtName"));
    ui::limitToColumn(code, listTable, QStringLiteral("fCode"));
    ui::limitToColumn(name, listTable, QStringLiteral("fName"));
    criteria->addWidget(new QLabel(treeCaption, group), 0, 0);
    criteria->addWidget(tree, 0, 1);
    criteria->addWidget(new QLabel(codeCaption, group), 1, 0);
    criteria->addWidget(code, 1, 1);
    criteria->addWidget(new QLabel(QStringLiteral("名　　称："), group), 2, 0);
    criteria->addWidget(name, 2, 1);
    criteria->setColumnStretch(1, 1);
}

void leaveEnterToButtons(QWidget* dialog)
{
    // Only the dialog's direct children are searched. A dialog without an EnterMovesOn child is
    // left alone; otherwise its check always answers false.
    if (auto* enter = dialog->findChild<ui::EnterMovesOn*>(QString(), Qt::FindDirectChildrenOnly))
        enter->setCheck([] { return false; });
}

PickDialog::PickDialog(const Setup& setup, QWidget* owner) : TfrmDailogBase(setup.formName, owner)
{
    setMdiChild(false);
    setWindowTitle(setup.caption);
    // Shown modally by its callers, never through showForm(): it is a dialog of the owner's window
    // from the start.
    setParent(owner ? owner->window() : nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(setup.clientSize);
    // Enter belongs to the default button 确定 here.
    leaveEnterToButtons(this);

    db::Connection* connection = frameHost().connection();
    tree_ = new db::DataSet(connection, this);
    tree_->setObjectName(setup.treeSetName);
    tree_->setSql(setup.treeSql);
    treeSource_ = new db::DataSource(tree_, this);
    list_ = new db::DataSet(connection, this);
    list_->setObjectName(setup.listSetName);
    list_->setSql(setup.listSql);
    // The list is read in slices of ui::firstScreenRows.
    list_->setReadInSlices(ui::firstScreenRows);
    listSource_ = new db::DataSource(list_, this);
    treeColumn_ = setup.treeColumn;

    auto* layout = new QVBoxLayout(this);
    const SearchCriteria criteria(this, treeSource_, setup.treeBoxName, setup.treeCaption, setup.codeCaption,
                                  setup.listTable);
    GroupBox1 = criteria.group;
    treeBox = criteria.tree;
    edtCode = criteria.code;
    edtName = criteria.name;
    layout->addWidget(GroupBox1);

    DBGrid1 = new ui::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(listSource_);
    DBGrid1->setColumns(setup.columns);
    layout->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    btClear = new QPushButton(QStringLiteral("清除[&C]"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    btFilter = new QPushButton(QStringLiteral("检索[&F]"), this);
    btFilter->setObjectName(QStringLiteral("btFilter"));
    btOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("取消[&E]"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Auto-default is switched off on all four buttons. The event filter sends Enter to 确定
    // instead.
    for (QPushButton* b : {btClear, btFilter, btOk, btCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(btClear, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btClearClick(); }); });
    connect(btFilter, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btFilterClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btOkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btCancelClick(); }); });
    // A double-click on a row picks it just as 确定 does.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guarded(this, [this] { btOkClick(); }); });
    // The filter is installed on the controls that take key presses: the two entries, the grid and
    // the tree box.
    for (QWidget* w : std::initializer_list<QWidget*>{edtCode, edtName, DBGrid1, treeBox})
        w->installEventFilter(this);

    // FBaseSql keeps the list's SQL without conditions, so each search appends kCondition to it
    // afresh and never to an earlier search's text.
    FBaseSql = setup.listSql;
    // The dialog stays hidden until its caller shows it modally.
    setVisible(false);
}

void PickDialog::FormCreate()
{
    // The tree rows are opened once; a tree that is already open is not read again.
    if (!tree_->isActive())
        tree_->open();
}

void PickDialog::FormShow()
{
    // Each showing starts with no pick and with closing refused.
    FCanClose = false;
    SelectedID = 0;
}

void PickDialog::showEvent(QShowEvent* event)
{
    TfrmDailogBase::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised, and are
    // skipped. The dialog is recentred and reset only when the program shows it.
    if (event->spontaneous())
        return;
    if (const QWidget* over = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(over->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

bool PickDialog::CloseQuery()
{
    // Every close, the title bar's included, is refused until 确定 or 取消 sets FCanClose.
    return FCanClose;
}

// 确定 is the default button and 取消 the cancel button: Enter and Esc in the dialog press them.
bool PickDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key is consumed here, so the watched entry, grid or tree never receives Enter or
        // Esc.
        if (ui::isEnterKey(key)) {
            btOk->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            btCancel->click();
            return true;
        }
    }
    return TfrmDailogBase::eventFilter(watched, event);
}

void PickDialog::btFilterClick()
{
    QString treeCode;
    // With no tree rows, treeCode stays empty and its pattern is just %, so every node matches.
    // Otherwise the current tree row's fCode is matched as a prefix.
    if (tree_->isActive() && !tree_->isEmpty())
        treeCode = tree_->field(QStringLiteral("fCode")).asString();
    // The list is closed before its SQL and parameters change, and it is reopened after them.
    list_->close();
    list_->setSql(FBaseSql + kCondition.arg(treeColumn_));
    list_->param(QStringLiteral("treeCode")).value = likeLiteral(treeCode) + u'%';
    // The entries are trimmed and matched anywhere in the column, with any wildcard the user typed
    // taken literally by likeLiteral. Example: node 01 and code 12 give the patterns 01% and %12%.
    list_->param(QStringLiteral("code")).value = u'%' + likeLiteral(edtCode->text().trimmed()) + u'%';
    list_->param(QStringLiteral("name")).value = u'%' + likeLiteral(edtName->text().trimmed()) + u'%';
    list_->open();
}

void PickDialog::btOkClick()
{
    // With the list closed or empty, 确定 does nothing and the dialog stays open.
    if (!list_->isActive() || list_->isEmpty())
        return;
    FCanClose = true;
    SelectedID = list_->field(QStringLiteral("fID")).asInteger();
    close();
}

void PickDialog::btCancelClick()
{
    FCanClose = true;
    close();
}

void PickDialog::btClearClick()
{
    treeBox->clear();
    edtCode->clear();
    edtName->clear();
    // Closing the list empties the grid until 检索 runs again. The tree rows stay open.
    list_->close();
}
