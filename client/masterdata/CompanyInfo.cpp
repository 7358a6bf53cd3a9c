/*
 * Edits the company-info data set held by the window host and shared with other windows.
 * dsCompanyInfo binds the edits with auto-edit off, so the fields change only after 编辑 puts the
 * set into edit. The four buttons call their handlers through ui::guarded, and each state change
 * of the set runs dsCompanyInfoStateChange, which enables the buttons and sets the edits'
 * read-only state. A failed save refreshes the edit before passing the error on, and closing asks
 * to save unsaved changes.
 */
#include "CompanyInfo.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Errors.h"
#include "DbControls.h"
#include "Messages.h"
#include "FrameHost.h"
#include "Texts.h"
#include "WindowHost.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int kHalfWidth = 177;
// Used as the starting size, as the form's maximum and as the size hint.
const QSize kDesignSize(521, 462);

} // namespace

TfrmBaseCompanyInfo::TfrmBaseCompanyInfo(QWidget* owner)
    : TfrmBase(QStringLiteral("frmBaseCompanyInfo"), owner), dsCompanyInfo(new db::DataSource(windowHost().companyInfo(), this))
{
    setWindowTitle(QStringLiteral("企业资料管理"));
    resize(kDesignSize);
    dsCompanyInfo->setObjectName(QStringLiteral("dsCompanyInfo"));
    // With auto-edit off, typing cannot start an edit; only btModifyClick puts the set into edit.
    dsCompanyInfo->setAutoEdit(false);

    // The form keeps its designed size at most: a maximised window leaves the room beside and
    // below it empty instead of spreading the fields across the screen.
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("form"));
    form->setMaximumSize(kDesignSize);
    auto* frame = new QFrame(form);
    frame->setFrameShape(QFrame::StyledPanel);
    Panel1 = frame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);

    auto edit = [this](const char* field) {
        auto* e = new ui::DbEdit(dsCompanyInfo, QLatin1String(field), Panel1);
        // "fCompanyName" drops its first letter and gives "edCompanyName".
        e->setObjectName(QStringLiteral("ed") + QLatin1String(field).mid(1));
        return e;
    };
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, Panel1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // A wide field spans columns 1 to 3. A half field takes columns 0/1 or 2/3 at a fixed 177
    // pixels, so half(4, 1, ...) puts the label in column 2 and the edit in column 3.
    auto wide = [&](int row, const QString& caption, ui::DbEdit* e) {
        grid->addWidget(label(caption), row, 0);
        grid->addWidget(e, row, 1, 1, 3);
    };
    auto half = [&](int row, int column, const QString& caption, ui::DbEdit* e) {
        grid->addWidget(label(caption), row, column * 2);
        e->setFixedWidth(kHalfWidth);
        grid->addWidget(e, row, column * 2 + 1);
    };

    edCompanyName = edit("fCompanyName");
    edEnglishName = edit("fEnglishName");
    edAddress = edit("fAddress");
    edTel = edit("fTel");
    edPostCode = edit("fPostCode");
    edLawMan = edit("fLawMan");
    edTaxAccout = edit("fTaxAccout");
    edBank = edit("fBank");
    edBankAccount = edit("fBankAccount");
    edHomePage = edit("fHomePage");
    edNatureMoney = edit("fNatureMoney");
    edDefaultPrice = edit("fDefaultPrice");

    wide(0, QStringLiteral("企业名称"), edCompanyName);
    wide(1, QStringLiteral("英文名"), edEnglishName);
    wide(2, QStringLiteral("地址"), edAddress);
    wide(3, QStringLiteral("主页"), edHomePage);
    half(4, 0, QStringLiteral("电话"), edTel);
    half(4, 1, QStringLiteral("邮编"), edPostCode);
    half(5, 0, QStringLiteral("法人代表"), edLawMan);
    half(5, 1, QStringLiteral("税务号"), edTaxAccout);
    half(6, 0, QStringLiteral("开户银行"), edBank);
    half(6, 1, QStringLiteral("银行帐号"), edBankAccount);
    half(7, 0, QStringLiteral("本位币"), edNatureMoney);
    half(8, 0, QStringLiteral("记价方式"), edDefaultPrice);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(9, 1);

    btModify = new QPushButton(QStringLiteral("编辑[&M]"), this);
    btModify->setObjectName(QStringLiteral("btModify"));
    btSave = new QPushButton(QStringLiteral("保存[&S]"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setEnabled(false);
    btCancel = new QPushButton(QStringLiteral("取消[&C]"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setEnabled(false);
    btExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    btExit->setObjectName(QStringLiteral("btExit"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btModify, btSave, btCancel, btExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(Panel1, 1);
    column->addLayout(buttons);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form, 0, 0);
    // The empty spacer cell at row 1, column 1 takes the room outside the form once the form
    // reaches its maximum size.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 1, 1);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);

    // Enter moves as Tab does: the edits in the order of the record, then the buttons 编辑, 退出,
    // 保存, 取消 whatever their places.
    edits_ = {edCompanyName, edEnglishName, edAddress, edTel,        edPostCode,    edLawMan,
              edTaxAccout,   edBank,        edBankAccount, edHomePage, edNatureMoney, edDefaultPrice};
    QList<QWidget*> order(edits_.begin(), edits_.end());
    order << btModify << btExit << btSave << btCancel;
    // Chains each widget to the next: 16 widgets give 15 setTabOrder calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    // Every state change of the shared set refreshes the buttons and the edits here.
    connect(dsCompanyInfo, &db::DataSource::stateChanged, this, [this] { dsCompanyInfoStateChange(); });
    auto click = [this](QPushButton* button, void (TfrmBaseCompanyInfo::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    click(btModify, &TfrmBaseCompanyInfo::btModifyClick);
    click(btSave, &TfrmBaseCompanyInfo::btSaveClick);
    click(btCancel, &TfrmBaseCompanyInfo::btCancelClick);
    click(btExit, &TfrmBaseCompanyInfo::btExitClick);

    FormCreate();
}

TfrmBaseCompanyInfo::~TfrmBaseCompanyInfo()
{
    // The shared query stays open after the window: nothing it does may reach this window now.
    disconnect(dsCompanyInfo, nullptr, this, nullptr);
}

void TfrmBaseCompanyInfo::SetRights()
{
    // All rights are set on the frame host, and FCanModify is then read back from allRights.
    frameHost().setAllRights(true);
    FCanModify = frameHost().allRights();
}

void TfrmBaseCompanyInfo::FormCreate()
{
    SetRights();
    // The shared set is opened only if no one has opened it yet.
    if (!windowHost().companyInfo()->isActive())
        windowHost().companyInfo()->open();
    // Called once by hand, because an already open set sends no state change for this window.
    dsCompanyInfoStateChange();
}

void TfrmBaseCompanyInfo::dsCompanyInfoStateChange()
{
    const bool editing = windowHost().companyInfo()->isEditing();
    btSave->setEnabled(editing);
    // 取消 is enabled exactly when 保存 is.
    btCancel->setEnabled(btSave->isEnabled());
    btModify->setEnabled(FCanModify && !editing);
    for (ui::DbEdit* e : Panel1->findChildren<ui::DbEdit*>())
        e->setReadOnly(!editing);
}

void TfrmBaseCompanyInfo::btModifyClick()
{
    windowHost().companyInfo()->edit();
    // The button that was clicked is disabled now; Enter must not reach 退出 next.
    edCompanyName->setFocus(Qt::OtherFocusReason);
}

void TfrmBaseCompanyInfo::btSaveClick()
{
    db::DataSet* info = windowHost().companyInfo();
    try {
        info->post();
    } catch (const db::DatabaseError&) {
        // The edit stays, over the record as stored now: what another workstation changed
        // meanwhile shows, and saving again is not refused for the same stale values.
        if (info->state() == db::DataSetState::Edit) {
            try {
                info->refreshEditing();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
}

void TfrmBaseCompanyInfo::btCancelClick()
{
    if (ui::Messages::instance().dialog(this, texts::confirmCancel, ui::Icon::Warning, ui::Button::Ok | ui::Button::Cancel)
        != ui::Button::Ok)
        return;
    db::DataSet* info = windowHost().companyInfo();
    // Edit state means a stored row was being changed; after the cancel that row is re-read, so
    // values changed elsewhere show.
    const bool stored = info->state() == db::DataSetState::Edit;
    info->cancel();
    if (stored)
        info->refreshCurrent();
}

void TfrmBaseCompanyInfo::btExitClick()
{
    closeForm();
}

bool TfrmBaseCompanyInfo::CheckSaved()
{
    // Asks about unsaved changes in the shared set; a false result keeps the window open.
    return askSaveChanges(this, *windowHost().companyInfo());
}

QSize TfrmBaseCompanyInfo::sizeHint() const
{
    return kDesignSize;
}

bool TfrmBaseCompanyInfo::CloseQuery()
{
    // The close question runs through guardedCloseQuery.
    return guardedCloseQuery(this, [this] { return FormCloseQuery(); });
}

bool TfrmBaseCompanyInfo::FormCloseQuery()
{
    return CheckSaved();
}

void TfrmBaseCompanyInfo::FormClose(CloseAction& Action)
{
    // The main tool bar stays as the open command left it (hidden).
    TfrmBase::FormClose(Action);
    windowHost().windowSlot(QStringLiteral("frmBaseCompanyInfo")) = nullptr;
}
