#pragma once

#include "ListBase.h"
#include "DateBox.h"

#include <QDate>
#include <QPointer>

namespace report {
class Report;
}

class QComboBox;
class QLabel;
class QLineEdit;

namespace db {
class DataSet;
class DataSource;
class StoredProc;
} // namespace db

namespace ui {
class LookupCombo;
}

// The delivery report windows (details, statement, statistics): the same criteria panel over the
// same kind of grid, one stored procedure run with ten text parameters. What differs is given by
// the Kind; the three windows are thin classes over this one.
class TDeliveryReport : public Tbaseform {
    Q_OBJECT
public:
    enum class Kind { Details, Statement, Statistics };

    TDeliveryReport(Kind kind, const QString& formName, QWidget* owner = nullptr);
    ~TDeliveryReport() override;

    Kind kind() const { return kind_; }

    void FormShow() override;
    // "查询"
    void ToolButton6Click();
    void dblk1Change();
    void dblk2CloseUp();
    void DBLK_SELLERChange();
    void dblk1DblClick();
    void dblk2DblClick();
    void dxDBGrid1DblClick();
    void ToolButton9Click() override;

    // The customer code the next query sends; the customer combo also shows it as its tool tip.
    QString customerCode() const { return customerCode_; }
    // What the rows held were asked for (the boxes may have changed since): the customer's name
    // (empty for every customer) and the period.
    QString queriedCustomer() const { return askedCustomer_; }
    QDate queriedFrom() const { return askedFrom_; }
    QDate queriedTo() const { return askedTo_; }

    // Printing through the window's template (statement and statistics): "打   印" loads the
    // template anew and shows the preview; "模板设计" loads it and opens the designer.
    void ToolButton11Click();
    void ToolButton10Click();
    QString templatePath() const;
    report::Report* grpt = nullptr;

    db::StoredProc* qrkmx;
    db::DataSource* S_rkmx;
    db::DataSet* qgys;
    db::DataSet* Qproduct;
    db::DataSet* Qseller;
    db::DataSet* QSHCH;
    db::DataSet* q1;

    QWidget* Panel2;
    ui::DateBox* dt1;
    ui::DateBox* dt2;
    ui::LookupCombo* dblk1;
    ui::LookupCombo* dblk2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    ui::LookupCombo* DBLK_SELLER;
    ui::LookupCombo* dblk_ch;
    QComboBox* cb1;
    QLineEdit* Edit3;
    QLineEdit* Edit4;

    // The date as the procedures take it: short-date text of the Chinese locale (2024/12/1),
    // whatever the workstation's locale.
    static QString dateText(const QDate& date);

protected:
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The main window's reference to this window, emptied when it closes.
    virtual void clearReference() = 0;
    // Opens the note of the current row in the note viewer.
    virtual void showNote(const QString& noteId);

private:
    void buildCriteria();
    void buildGrid();
    void setText(const char* param, const QString& value);
    QLabel* label(const QString& text);

    Kind kind_;
    QString customerCode_;
    bool customerKnown_ = true;
    // What the procedure was last asked for, which is what a print shows: the rows' period and
    // customer, not the criteria changed since.
    QDate askedFrom_;
    QDate askedTo_;
    QString askedCustomer_;
};
