/*
 * Declares the units-of-measure window: a TfrmBaseInfoBase over tUnits whose widgets are public
 * fields and whose data-set and form hooks override the base class's.
 */
#pragma once

#include "BaseInfoBase.h"

class QLabel;
class QSplitter;

namespace ui {
class DbEdit;
class DbGrid;
class DbMemo;
} // namespace ui

// The units of measure (tUnits); products name their unit by its name.
class TfrmBaseUnits : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    explicit TfrmBaseUnits(QWidget* owner = nullptr);

    QSplitter* Splitter1;
    ui::DbGrid* DBGrid1;
    QWidget* Panel2;
    QLabel* Label1;
    QLabel* Label2;
    ui::DbEdit* DBEdit2;
    ui::DbMemo* DBMemo1;

protected:
    void QBaseInfoBeforePost(db::DataSet& DataSet) override;
    // This is not an override of the base class; the constructor wires it to QBaseInfo's
    // afterInsert hook.
    virtual void QBaseInfoAfterInsert(db::DataSet& DataSet);
    QWidget* FirstField() override;
    void dsBaseInfoStateChange() override;
    void QBaseInfoAfterOpen(db::DataSet& DataSet) override;
    void FormClose(CloseAction& Action) override;
};
