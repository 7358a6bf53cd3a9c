#pragma once

#include "WindowWrite.h"
#include "FormBase.h"

#include "DataSet.h"
#include "DataSource.h"
#include "LookupCombo.h"
#include "StoredProc.h"

#include <QPointer>
#include <QString>
#include <functional>

class BillStatus;

class QLabel;
class QSplitter;
class QToolBar;

namespace ui {
class Action;
class ActionList;
class DataGrid;
class GridFooter;
} // namespace ui

// The framework window of every bill: one header row with its lines, edited together and saved in
// one transaction on the frameworks' connection (FrameHost). A bill is numbered twice: its internal id when it is
// created, its visible number when it is first saved.
//
// Descendants give the header and line SQL, set FBillType and their controls in their constructor
// and then run FormCreate(). Handlers are virtual; an override usually runs the base's first.
class TfrmBillBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBillBase(const QString& formName = QStringLiteral("frmBillBase"), QWidget* owner = nullptr);
    ~TfrmBillBase() override;

    // Datasets, all on the frameworks' connection (FrameHost).
    db::DataSet* QMaster;
    db::DataSource* dsMaster;      // AutoEdit off: only the actions start editing
    db::DataSet* QDetail;          // batch mode, linked to dsMaster by its fID parameter
    db::DataSource* dsDetail;
    db::DataSet* QProducts;
    db::DataSource* dsProducts;
    db::StoredProc* spGetInNumber;
    db::StoredProc* spGetOutNumber;

    // Actions, in tool-bar order.
    ui::ActionList* ALToolbar;
    ui::Action* acNew;
    ui::Action* acModify;
    ui::Action* acDelete;
    ui::Action* acFirst;
    ui::Action* acPrior;
    ui::Action* acNext;
    ui::Action* acLast;
    ui::Action* acConfirm;
    ui::Action* acCounteract;
    ui::Action* acBegin;
    ui::Action* acFinish;
    ui::Action* acImport;
    ui::Action* acAddLine;
    ui::Action* acDelLine;
    ui::Action* acSave;
    ui::Action* acCancel;
    ui::Action* acPrint;
    ui::Action* acFind;
    ui::Action* acExit;

    // Layout
    QToolBar* ToolBar;
    QWidget* pnlTop;
    QLabel* lblCancel;
    QLabel* lblSubmit;
    QLabel* lblFinish;
    QLabel* lblCancelInfo;
    QLabel* lblBillCaption;
    QLabel* lblNO;
    ui::DbText* dbtxtNo;
    QSplitter* SplitterCenter;
    QWidget* pnlClient;
    ui::DataGrid* wwDGDetail;
    // The in-place editor of the lines' product code column (the descendant fills in its rows
    // and columns and puts it on the grid).
    ui::LookupSettings wwDBLKProductCode;
    ui::GridFooter* dxDGSumFooter;
    QWidget* pnlBottom;
    QLabel* lblDate;
    ui::DbDateEdit* wwPKDate;
    QLabel* lblSubmitDate;
    ui::DbEdit* edtSubmitDate;
    QLabel* lblCancelDate;
    ui::DbEdit* edtCancelDate;
    QLabel* lblMaker;
    ui::DbEdit* wwDBEdtMaker;
    QLabel* lblSubmitUser;
    ui::DbEdit* edtSubmitUser;
    QLabel* lblCancelUser;
    ui::DbEdit* edtCancelUser;

    int billType() const { return FBillType; }

    // Action handlers.
    virtual void acNewExecute();
    virtual void acModifyExecute();
    virtual void acDeleteExecute();
    virtual void acFirstExecute();
    virtual void acPriorExecute();
    virtual void acNextExecute();
    virtual void acLastExecute();
    virtual void acConfirmExecute();
    virtual void acCounteractExecute();
    virtual void acFinishExecute();
    virtual void acImportExecute();
    virtual void acAddLineExecute();
    virtual void acDelLineExecute();
    virtual void acSaveExecute();
    virtual void acCancelExecute();
    virtual void acPrintExecute();
    virtual void acFindExecute();
    virtual void acExitExecute();

    // Dataset and control handlers.
    virtual void dsMasterStateChange();
    virtual void dsMasterDataChange();
    virtual void QMasterAfterInsert();
    virtual void QMasterBeforePost();
    virtual void QMasterAfterPost();
    virtual void QMasterBeforeCancel();
    virtual void QMasterAfterCancel();
    virtual void QMasterBeforeDelete();
    virtual void QMasterAfterDelete();
    virtual void QMasterPostError(const db::DatabaseError& error, db::ErrorAction& action);
    virtual void QMasterDeleteError(const db::DatabaseError& error, db::ErrorAction& action);
    // Runs inside the save's transaction after header and lines are written, before the commit;
    // throws to refuse the save. The framework locks the stored header and checks its flags.
    virtual void QMasterBeforeCommit();
    virtual void QDetailAfterInsert();
    virtual void QDetailBeforePost();
    virtual void wwDBLKProductCodeDblClick();

    virtual void SetRights();

    // 金额 of the current line: 数量 × 单价 in exact decimals, rounded half up once to the
    // decimals of fMoney (2 where the lines have none).
    static QVariant lineAmount(const db::DataSet& lines);

    // Whether the window may close: the header is not being edited, or the user settled it.
    bool CheckSaved() override;
    bool CloseQuery() override;

protected:
    // The creation step; every descendant runs it at the end of its constructor, after its own
    // SQL and fields are in place (its override runs the base's first).
    virtual void FormCreate();
    void FormClose(CloseAction& action) override;
    void showTopLevel() override;

    // Runs a handler the way the event loop does: Abort is silent, other failures show their text.
    void run(const std::function<void()>& handler);
    bool editing() const { return QMaster->isEditing(); }

    int FBillType = 0;
    bool FCanNew = false;
    bool FCanModify = false;
    bool FCanDelete = false;
    bool FCanPrint = false;
    bool FCanConfirm = false;
    bool FCanCounteract = false;

private:
    void buildLayout();
    void buildActions();
    void bindEvents();
    void attachDetail();
    void detachDetail();
    void enableMoves();
    // Sign-back, undoing, void and finish: edit, stamp, post, each failure in one box.
    bool stampAndPost(const std::function<void()>& stamp);

    // Reads the current bill again before an action that its stored flags must allow; says so and
    // returns false when it is gone or another user changed it.
    bool storedStillAllows(const std::function<bool(const BillStatus&)>& allowed);
    WindowWrite write_{this};
};
