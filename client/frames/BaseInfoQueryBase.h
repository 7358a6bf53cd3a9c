#pragma once

#include "QueryBase.h"

class QAction;
class QToolBar;

namespace db {
class DataSet;
class DataSource;
} // namespace db

// A read-only query window: print, first/prior/next/last, find and close over QQuery, a read-only
// query on the windows' connection whose statement each descendant gives. The actions are always
// enabled; find and print have no behaviour here.
class TfrmBaseInfoQueryBase : public TfrmQueryBase {
    Q_OBJECT
public:
    explicit TfrmBaseInfoQueryBase(const QString& formName, QWidget* owner = nullptr);

    virtual void acFirstExecute();
    virtual void acPriorExecute();
    virtual void acNextExecute();
    virtual void acLastExecute();
    virtual void acFindExecute() {}
    virtual void acPrintExecute() {}
    virtual void acExitExecute();

    QToolBar* ToolBar;
    QAction* acPrint;
    QAction* acFirst;
    QAction* acPrior;
    QAction* acNext;
    QAction* acLast;
    QAction* acFind;
    QAction* acExit;
    db::DataSet* QQuery;
    db::DataSource* dsQuery;

protected:
    // Opens QQuery when it is closed (a descendant calls it once its statement is set).
    void FormCreate();
};
