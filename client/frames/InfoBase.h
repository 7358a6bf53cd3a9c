#pragma once

#include "WindowWrite.h"

#include "ActionList.h"
#include "DataSetModel.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Messages.h"
#include "FormBase.h"

#include <QList>
#include <QString>
#include <exception>

class QSplitter;
class QToolBar;
class QVBoxLayout;

// Framework of the single-table master-data windows: the main dataset, the tool bar of actions,
// the enabling rule, the questions before deleting, cancelling and closing, one transaction on
// adocnClothing per save and delete, and the error boxes of failed saves and deletes.
//
// The handlers are virtual: a window replaces one by overriding it and may call the framework's.
// A window's constructor builds its controls and ends with FormCreate(), which runs once.
class TfrmInfoBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmInfoBase(const QString& formName, QWidget* owner = nullptr);
    ~TfrmInfoBase() override;

    db::DataSet* QBaseInfo;
    db::DataSource* dsBaseInfo;
    db::DataSet* QIsUnique;

    ui::ActionList* ALToolbar;
    QToolBar* ToolBar;
    ui::Action* acNew;
    ui::Action* acModify;
    ui::Action* acDelete;
    ui::Action* acFirst;
    ui::Action* acPrior;
    ui::Action* acNext;
    ui::Action* acLast;
    ui::Action* acSave;
    ui::Action* acCancel;
    ui::Action* acFind;
    ui::Action* acFilter;
    ui::Action* acPrint;
    ui::Action* acExit;

    // The find dialog over QBaseInfo: its caption and the columns the window lists.
    struct LookupDlg {
        QString Caption;
        QList<ui::GridColumn> Selected;
    } wwLookupDlg;

    bool FCanNew = false;
    bool FCanModify = false;
    bool FCanDelete = false;
    bool FCanPrint = false;
    QString FBaseSQL;

    virtual void SetRights();
    // Asks about unsaved changes; false keeps the window open.
    bool CheckSaved() override;
    // The text shown after "存盘失败!" / "删除失败!" for a failure.
    QString GetADOErrorText(const std::exception& E) const;
    // True when QIsUnique, with its parameter ParamName set to Value, returns no row.
    bool IsUnique(const QString& ParamName, const QVariant& Value);

    bool CloseQuery() override;

    // Where a window puts its controls, below the tool bar.
    QWidget* clientArea() const { return clientArea_; }
    // Fills the client area with a horizontal splitter named Splitter1 whose parts never collapse.
    QSplitter* splitClientArea();

    // The window's designed size, widened when the tool bar needs more room; the main window's
    // area opens the window at this size.
    void setDesignSize(const QSize& size);
    QSize sizeHint() const override;

protected:
    virtual void FormCreate();
    virtual bool FormCloseQuery();
    void FormClose(CloseAction& Action) override;

    virtual void acNewExecute();
    virtual void acModifyExecute();
    virtual void acDeleteExecute();
    virtual void acSaveExecute();
    virtual void acCancelExecute();
    virtual void acFirstExecute();
    virtual void acPriorExecute();
    virtual void acNextExecute();
    virtual void acLastExecute();
    virtual void acFindExecute();
    virtual void acExitExecute();

    virtual void dsBaseInfoStateChange();
    virtual void dsBaseInfoDataChange(db::Field* Field);

    virtual void QBaseInfoBeforePost(db::DataSet& DataSet);
    virtual void QBaseInfoAfterPost(db::DataSet& DataSet);
    virtual void QBaseInfoBeforeDelete(db::DataSet& DataSet);
    virtual void QBaseInfoPostError(db::DataSet& DataSet, const db::DatabaseError& E, db::ErrorAction& Action);
    virtual void QBaseInfoDeleteError(db::DataSet& DataSet, const db::DatabaseError& E, db::ErrorAction& Action);
    // The datasets a failed save or delete puts back as they were: the row, and whatever a window
    // writes with it.
    virtual QList<db::DataSet*> WriteSets() { return {QBaseInfo}; }
    // Runs inside a save's transaction once the row is written and before the commit: what a
    // window stores together with its row (lines, a picture). A failure undoes the row as well.
    virtual void WriteWithRow() {}
    // Fields exist only once QBaseInfo is open: a window sets their labels and handlers here.
    virtual void QBaseInfoAfterOpen(db::DataSet&) {}

    // Ends an edit and shows the row as it is stored now, with what another workstation wrote
    // meanwhile (取消 after its question).
    void cancelShowingStored();

    // Binds an action to a handler (called virtually) inside the application's error boundary.
    template <typename Form>
    void bindAction(ui::Action* action, void (Form::*handler)())
    {
        action->setHandler([this, action, handler] {
            ui::guarded(this, [this, handler] { (static_cast<Form*>(this)->*handler)(); });
        });
    }

private:
    void beginWrite(const QString& failure, bool saving);

    WindowWrite write_{this};
    bool saving_ = false;

    QWidget* clientArea_;
    QSize designSize_;
    bool created_ = false;
};
