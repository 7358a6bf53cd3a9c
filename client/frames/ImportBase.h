#pragma once

#include "FormBase.h"

#include "DataSet.h"
#include "DataSource.h"

class QSplitter;
class QToolBar;

namespace ui {
class Action;
class ActionList;
class DbGrid;
} // namespace ui

// Base of the bill-import windows: a read-only list of source documents above the lines of the
// current one, with navigation, an import action and a close action. A descendant gives the SQL,
// columns and the import, and runs FormCreate() at the end of its constructor.
class TfrmImportBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmImportBase(const QString& formName = QStringLiteral("frmImportBase"), QWidget* owner = nullptr);

    // Datasets, all on the frameworks' connection (FrameHost).
    db::DataSet* QMaster;
    db::DataSource* dsMaster;
    db::DataSet* QDetail; // follows dsMaster through its parameter
    db::DataSource* dsDetail;
    db::DataSet* QProducts;

    ui::ActionList* ALToolbar;
    ui::Action* acFirst;
    ui::Action* acPrior;
    ui::Action* acNext;
    ui::Action* acLast;
    ui::Action* acImport;
    ui::Action* acExit;

    QToolBar* ToolBar1;
    ui::DbGrid* wwDGMaster;
    QSplitter* Splitter1;
    ui::DbGrid* wwDGDetail;

    virtual void acFirstExecute();
    virtual void acPriorExecute();
    virtual void acNextExecute();
    virtual void acLastExecute();
    virtual void acImportExecute() {}
    virtual void acExitExecute();
    virtual void dsMasterDataChange();

    // Grid widths are given in characters of the window's font.
    int charsWide(int characters) const;

protected:
    virtual void FormCreate();
};
