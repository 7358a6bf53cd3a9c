/*
 * Builds the record-maintenance window: an editable dataset QBaseInfo shown through dsBaseInfo, a
 * second dataset QIsUnique for uniqueness checks, and a toolbar whose actions call virtual
 * handlers. FormCreate sets the rights and opens QBaseInfo once. From then on, every state or data
 * change of the source recomputes which actions are enabled. Each post or delete runs inside
 * write_, which beginWrite prepares from WriteSets before the change and QBaseInfoAfterPost
 * commits afterwards. A refused write goes to write_.refused. Closing first asks CheckSaved and
 * then shows the main tool bar again.
 */
#include "InfoBase.h"
#include "FrameHost.h"

#include "AdoErrors.h"

#include "LookupDialog.h"
#include "Messages.h"
#include "Texts.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

TfrmInfoBase::TfrmInfoBase(const QString& formName, QWidget* owner)
    : TfrmBase(formName, owner),
      QBaseInfo(new db::DataSet(frameHost().connection(), this)),
      dsBaseInfo(new db::DataSource(QBaseInfo, this)),
      QIsUnique(new db::DataSet(frameHost().connection(), this)),
      ALToolbar(new ui::ActionList(this)),
      clientArea_(new QWidget(this))
{
    setWindowTitle(QStringLiteral("资料维护的基类"));
    QBaseInfo->setObjectName(QStringLiteral("QBaseInfo"));
    dsBaseInfo->setObjectName(QStringLiteral("dsBaseInfo"));
    QIsUnique->setObjectName(QStringLiteral("QIsUnique"));
    ALToolbar->setObjectName(QStringLiteral("ALToolbar"));
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    // Typing into a control does not put QBaseInfo into edit mode by itself.
    dsBaseInfo->setAutoEdit(false);
    wwLookupDlg.Caption = QStringLiteral("查找");

    acNew = ALToolbar->add(QStringLiteral("acNew"), QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_Insert), 17);
    acModify = ALToolbar->add(QStringLiteral("acModify"), QStringLiteral("编辑"), QKeySequence(Qt::CTRL | Qt::Key_E), 15);
    acDelete = ALToolbar->add(QStringLiteral("acDelete"), QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_Delete), 16);
    acFirst = ALToolbar->add(QStringLiteral("acFirst"), QStringLiteral("首条"), QKeySequence(Qt::Key_F2), 8);
    acPrior = ALToolbar->add(QStringLiteral("acPrior"), QStringLiteral("上条"), QKeySequence(Qt::Key_F3), 9);
    acNext = ALToolbar->add(QStringLiteral("acNext"), QStringLiteral("下条"), QKeySequence(Qt::Key_F4), 10);
    acLast = ALToolbar->add(QStringLiteral("acLast"), QStringLiteral("末条"), QKeySequence(Qt::Key_F5), 11);
    acSave = ALToolbar->add(QStringLiteral("acSave"), QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), 4);
    acCancel = ALToolbar->add(QStringLiteral("acCancel"), QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace), 5);
    acFind = ALToolbar->add(QStringLiteral("acFind"), QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F), 14);
    acFilter = ALToolbar->add(QStringLiteral("acFilter"), QStringLiteral("过滤"), QKeySequence(), 24);
    acPrint = ALToolbar->add(QStringLiteral("acPrint"), QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), 3);
    acExit = ALToolbar->add(QStringLiteral("acExit"), QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), 20);
    acFilter->setVisible(false);

    bindAction(acNew, &TfrmInfoBase::acNewExecute);
    bindAction(acModify, &TfrmInfoBase::acModifyExecute);
    bindAction(acDelete, &TfrmInfoBase::acDeleteExecute);
    bindAction(acFirst, &TfrmInfoBase::acFirstExecute);
    bindAction(acPrior, &TfrmInfoBase::acPriorExecute);
    bindAction(acNext, &TfrmInfoBase::acNextExecute);
    bindAction(acLast, &TfrmInfoBase::acLastExecute);
    bindAction(acSave, &TfrmInfoBase::acSaveExecute);
    bindAction(acCancel, &TfrmInfoBase::acCancelExecute);
    // What is typed into a cell goes with the row unless the row goes itself.
    for (ui::Action* a : {acDelete, acCancel})
        a->setDropsCellEdits(true);
    bindAction(acFind, &TfrmInfoBase::acFindExecute);
    bindAction(acExit, &TfrmInfoBase::acExitExecute);

    ToolBar = ALToolbar->buildToolBar(this, {QStringLiteral("acNew"), QStringLiteral("acModify"), QStringLiteral("acDelete"),
                                             QStringLiteral("-"), QStringLiteral("acFirst"), QStringLiteral("acPrior"),
                                             QStringLiteral("acNext"), QStringLiteral("acLast"), QStringLiteral("-"),
                                             QStringLiteral("acSave"), QStringLiteral("acCancel"), QStringLiteral("acFind"),
                                             QStringLiteral("acFilter"), QStringLiteral("-"), QStringLiteral("acExit")});
    ToolBar->setObjectName(QStringLiteral("ToolBar"));

    // designSize_ keeps the size set above. sizeHint later widens it to the toolbar's width.
    designSize_ = size();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(clientArea_, 1);

    // Every handler is looked up when it runs, so a window's override is the one called.
    QBaseInfo->beforePost = [this](db::DataSet& set) { QBaseInfoBeforePost(set); };
    QBaseInfo->afterPost = [this](db::DataSet& set) { QBaseInfoAfterPost(set); };
    QBaseInfo->beforeDelete = [this](db::DataSet& set) { QBaseInfoBeforeDelete(set); };
    QBaseInfo->afterDelete = [this](db::DataSet& set) { QBaseInfoAfterPost(set); };
    // Post and delete errors each get their own handler, which passes the error and the dataset's
    // action on to write_.
    QBaseInfo->onPostError = [this](db::DataSet& set, const db::DatabaseError& e, db::ErrorAction& action) {
        QBaseInfoPostError(set, e, action);
    };
    QBaseInfo->onDeleteError = [this](db::DataSet& set, const db::DatabaseError& e, db::ErrorAction& action) {
        QBaseInfoDeleteError(set, e, action);
    };
    QBaseInfo->afterOpen = [this](db::DataSet& set) { QBaseInfoAfterOpen(set); };
    connect(dsBaseInfo, &db::DataSource::stateChanged, this, [this] { dsBaseInfoStateChange(); });
    connect(dsBaseInfo, &db::DataSource::dataChanged, this, [this](db::Field* field) { dsBaseInfoDataChange(field); });
}

TfrmInfoBase::~TfrmInfoBase()
{
    // The datasets outlive this part of the window; nothing they do now may reach a handler.
    disconnect(dsBaseInfo, nullptr, this, nullptr);
    // Both datasets' callbacks are cleared because the lambdas set in the constructor capture
    // this.
    for (db::DataSet* set : {QBaseInfo, QIsUnique}) {
        set->beforePost = set->afterPost = set->beforeDelete = set->afterDelete = set->afterOpen = nullptr;
        set->afterInsert = set->afterScroll = nullptr;
        set->onPostError = set->onDeleteError = nullptr;
        for (const auto& field : set->fields())
            field->onValidate = field->onChange = nullptr;
    }
}

void TfrmInfoBase::setDesignSize(const QSize& size)
{
    designSize_ = size;
    // The window is resized to the hint, so a design narrower than the toolbar grows to the
    // toolbar's width. For example, a design 400 wide with a 520-wide toolbar gives 520.
    resize(sizeHint());
}

QSize TfrmInfoBase::sizeHint() const
{
    return designSize_.expandedTo(QSize(ToolBar->sizeHint().width(), 0));
}

void TfrmInfoBase::SetRights()
{
    // The flag is granted first and then read back. All four rights therefore equal whatever the
    // host reports after being told true.
    frameHost().setAllRights(true);
    FCanNew = frameHost().allRights();
    FCanModify = frameHost().allRights();
    FCanDelete = frameHost().allRights();
    FCanPrint = frameHost().allRights();
}

void TfrmInfoBase::FormCreate()
{
    // created_ makes repeated calls do nothing. The qualified call below runs the base version of
    // dsBaseInfoStateChange, even when a descendant overrides it.
    if (created_)
        return;
    created_ = true;
    SetRights();
    if (QBaseInfo->isActive())
        TfrmInfoBase::dsBaseInfoStateChange();
    else
        QBaseInfo->open();
}

bool TfrmInfoBase::CloseQuery()
{
    // FormCloseQuery runs under guardedCloseQuery, so an exception while asking keeps the window
    // open. One such exception is a refused post during the save question.
    return guardedCloseQuery(this, [this] { return FormCloseQuery(); });
}

bool TfrmInfoBase::FormCloseQuery()
{
    return CheckSaved();
}

void TfrmInfoBase::FormClose(CloseAction& Action)
{
    // The base sets Free, so the window is deleted after closing. The main tool bar is then shown
    // again.
    TfrmBase::FormClose(Action);
    frameHost().showMainToolBar();
}

QSplitter* TfrmInfoBase::splitClientArea()
{
    // A widget holds only one layout, so this is called at most once per window.
    auto* outer = new QHBoxLayout(clientArea());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, clientArea());
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    outer->addWidget(splitter);
    return splitter;
}

bool TfrmInfoBase::CheckSaved()
{
    return askSaveChanges(this, *QBaseInfo);
}

QString TfrmInfoBase::GetADOErrorText(const std::exception& E) const
{
    return ::GetADOErrorText(*QBaseInfo->connection(), &E);
}

bool TfrmInfoBase::IsUnique(const QString& ParamName, const QVariant& Value)
{
    // The parameter is set before every run, and requery reruns an open dataset with the new
    // value. The result is true when no row matches, such as a code nobody uses yet.
    QIsUnique->param(ParamName).value = Value;
    if (QIsUnique->isActive())
        QIsUnique->requery();
    else
        QIsUnique->open();
    return QIsUnique->isEmpty();
}

void TfrmInfoBase::acNewExecute()
{
    // append starts a new row. The focus then goes to FirstField when a descendant names one.
    QBaseInfo->append();
    FocusFirstField();
}

void TfrmInfoBase::acModifyExecute()
{
    QBaseInfo->edit();
    FocusFirstField();
}

void TfrmInfoBase::acDeleteExecute()
{
    // An empty dataset returns without asking anything.
    if (QBaseInfo->isEmpty())
        return;
    if (ui::Messages::instance().dialog(this, texts::confirmDelete, ui::Icon::Warning, ui::Button::Ok | ui::Button::Cancel)
        == ui::Button::Ok)
        QBaseInfo->remove();
}

void TfrmInfoBase::acSaveExecute()
{
    if (QBaseInfo->isEditing())
        QBaseInfo->post();
}

void TfrmInfoBase::acCancelExecute()
{
    if (ui::Messages::instance().dialog(this, texts::confirmCancel, ui::Icon::Warning, ui::Button::Ok | ui::Button::Cancel)
        == ui::Button::Ok)
        cancelShowingStored();
}

void TfrmInfoBase::cancelShowingStored()
{
    // Only an edit of a stored row is reloaded after cancelling. A cancelled insert has no stored
    // row to reload.
    const bool stored = QBaseInfo->state() == db::DataSetState::Edit;
    QBaseInfo->cancel();
    if (stored)
        QBaseInfo->refreshCurrent();
}

void TfrmInfoBase::acFirstExecute()
{
    QBaseInfo->first();
}

void TfrmInfoBase::acPriorExecute()
{
    QBaseInfo->prior();
}

void TfrmInfoBase::acNextExecute()
{
    QBaseInfo->next();
}

void TfrmInfoBase::acLastExecute()
{
    QBaseInfo->last();
}

void TfrmInfoBase::acFindExecute()
{
    ui::LookupDialog::execute(this, QBaseInfo, wwLookupDlg.Selected, wwLookupDlg.Caption);
}

void TfrmInfoBase::acExitExecute()
{
    // closeForm goes through close, so the save question in CloseQuery still runs.
    closeForm();
}

void TfrmInfoBase::dsBaseInfoStateChange()
{
    const bool editing = QBaseInfo->isEditing();
    acSave->setEnabled(editing);
    acNew->setEnabled(FCanNew && !editing);
    acModify->setEnabled(FCanModify && !editing);
    acCancel->setEnabled(editing);
    // Delete and print depend only on rights, not on whether an edit is open.
    acDelete->setEnabled(FCanDelete);
    acPrint->setEnabled(FCanPrint);
    acFind->setEnabled(!editing);
    acFilter->setEnabled(!editing);
    // Navigation needs a reachable row and no open edit. Prior and Next then copy First and Last.
    acFirst->setEnabled(canMoveBack(*QBaseInfo) && !editing);
    acLast->setEnabled(canMoveOn(*QBaseInfo) && !editing);
    acPrior->setEnabled(acFirst->isEnabled());
    acNext->setEnabled(acLast->isEnabled());
}

void TfrmInfoBase::dsBaseInfoDataChange(db::Field*)
{
    TfrmInfoBase::dsBaseInfoStateChange();
}

void TfrmInfoBase::QBaseInfoBeforePost(db::DataSet&)
{
    // The write begins before the row is posted, carrying the save-failure text. saving_ is set
    // true, so the after-post step runs WriteWithRow.
    beginWrite(texts::saveFailed, true);
}

// Ends a post or, bound to AfterDelete as well, a delete: the write is done when its commit is.
void TfrmInfoBase::QBaseInfoAfterPost(db::DataSet&)
{
    // WriteWithRow runs only for a save whose write is still active. A delete goes straight to the
    // commit.
    if (saving_ && write_.active())
        write_.step([this] { WriteWithRow(); });
    write_.commit();
}

void TfrmInfoBase::QBaseInfoBeforeDelete(db::DataSet&)
{
    // A delete begins its write with saving_ false, so QBaseInfoAfterPost skips WriteWithRow.
    beginWrite(texts::deleteFailed, false);
}

void TfrmInfoBase::beginWrite(const QString& failure, bool saving)
{
    saving_ = saving;
    // WriteSets is asked anew on every write, so the datasets taking part can differ from one
    // write to the next.
    write_.prepare(WriteSets(), failure);
    write_.begin();
}

void TfrmInfoBase::QBaseInfoPostError(db::DataSet&, const db::DatabaseError& E, db::ErrorAction& Action)
{
    // write_ handles the error and sets Action before the row is reread.
    write_.refused(E, Action);
    // The edit stays, over the row as stored now: what another workstation changed meanwhile
    // shows, and saving again is not refused for the same stale values.
    if (QBaseInfo->state() == db::DataSetState::Edit) {
        try {
            // refreshEditing can throw as well. Catching that lets this handler return normally to
            // the dataset.
            QBaseInfo->refreshEditing();
        } catch (const std::exception&) {
            // The box has told the failure; a row that cannot be read now stays as the user left it.
        }
    }
}

void TfrmInfoBase::QBaseInfoDeleteError(db::DataSet&, const db::DatabaseError& E, db::ErrorAction& Action)
{
    // Unlike a refused post, a refused delete rereads nothing.
    write_.refused(E, Action);
}
