/*
 * Builds the stock window's product filter dialog: a type picker over tProductType, edits for
 * product code and name, and the buttons 清除, 确定 and 取消. 确定 stores the type row's fCode and the
 * trimmed code and name in the Filter, then ends the modal run with 1. 取消 ends it with 2 and
 * leaves the stored Filter untouched.
 */
#include "StorageFilter.h"

#include "Database.h"

#include "DataSet.h"
#include "DbControls.h"
#include "EnterMovesOn.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "FrameHost.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Types are ordered by code, each shown as its code, an underscore and its name. For example, code
// 01 with name 成品 shows as 01_成品.
const QString kTypes = QStringLiteral("select fID,fParentID,fCode,fCode || '_' || fName as fName from tProductType order by fCode");

} // namespace

TfrmStorageFilter::TfrmStorageFilter(QWidget* owner)
    : TfrmDailogBase(QStringLiteral("frmStorageFilter"), owner), QProductType(new db::DataSet(frameHost().connection(), this))
{
    setWindowTitle(QStringLiteral("产品过滤"));
    // Not an MDI child; it is reparented below as a fixed-size dialog.
    setMdiChild(false);
    // Shown modally over the stock window's own window, like the pick dialogs.
    setParent(owner ? owner->window() : nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(398, 197);
    // Enter belongs to the default button 确定 here, never to moving on.
    if (auto* enter = findChild<ui::EnterMovesOn*>(QString(), Qt::FindDirectChildrenOnly))
        enter->setCheck([] { return false; });
    QProductType->setSql(kTypes);

    auto* box = new QGroupBox(QStringLiteral("检索条件"), this);
    auto* grid = new QGridLayout(box);
    lktvTypeCode = new ui::LookupCombo(box);
    lktvTypeCode->setObjectName(QStringLiteral("lktvTypeCode"));
    lktvTypeCode->setLookupDataSet(QProductType);
    lktvTypeCode->setLookupField(QStringLiteral("fID"));
    lktvTypeCode->setDisplayField(QStringLiteral("fName"));
    lktvTypeCode->setColumns({{QStringLiteral("fName"), QStringLiteral("类别"), 250}});
    lktvTypeCode->setListOnly(true);
    // Unlike the warehouse picker, the type picker can be cleared from the keyboard.
    lktvTypeCode->setAllowClearKey(true);
    lktvTypeCode->setShowButton(true);
    lktvTypeCode->setDropDownRows(15);
    edtCode = new QLineEdit(box);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new QLineEdit(box);
    edtName->setObjectName(QStringLiteral("edtName"));
    ui::limitToColumns({{edtCode, "tProduct", "fCode"}, {edtName, "tProduct", "fName"}});
    grid->addWidget(new QLabel(QStringLiteral("类　　别："), box), 0, 0);
    grid->addWidget(lktvTypeCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("代　　码："), box), 1, 0);
    grid->addWidget(edtCode, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("名　　称："), box), 2, 0);
    grid->addWidget(edtName, 2, 1);

    btClear = new QPushButton(QStringLiteral("清除[&C]"), this);
    btOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // 确定 is the default button, so Enter presses it; Escape presses 取消.
    btOk->setDefault(true);
    btCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btClear);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    connect(btClear, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btClearClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { btOkClick(); }); });
    // Cancel only sets the modal result 2; the Filter from the last 确定 stays as it was.
    connect(btCancel, &QPushButton::clicked, this, [this] { setModalResult(2); });

    // The type list is read once, when the dialog is built; since the dialog is kept, later 过滤
    // runs see the same list.
    if (!QProductType->isActive())
        QProductType->open();
}

void TfrmStorageFilter::btClearClick()
{
    // The combo is cleared with its signals blocked, so clearing it raises none of them.
    lktvTypeCode->blockSignals(true);
    lktvTypeCode->clear();
    lktvTypeCode->blockSignals(false);
    edtCode->clear();
    edtName->clear();
}

// Takes the type from the type list's current row, not from the combo's text. An inactive or empty
// list gives an empty type code. The code and name are trimmed, and result 1 is what the stock
// window's 过滤 waits for.
void TfrmStorageFilter::btOkClick()
{
    // The type row the picker stands on: the first one until a type is chosen.
    FFilterText.typeCode = QProductType->isActive() && !QProductType->isEmpty()
                               ? QProductType->field(QStringLiteral("fCode")).asString().trimmed()
                               : QString();
    FFilterText.code = edtCode->text().trimmed();
    FFilterText.name = edtName->text().trimmed();
    setModalResult(1);
}

void TfrmStorageFilter::FormClose(CloseAction& action)
{
    // Whatever close action was proposed is replaced by Hide.
    action = CloseAction::Hide;
}
