#pragma once

#include "DataGridModel.h"

#include <QBasicTimer>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QWidget>

namespace ui {

class LookupDelegate;

// The editing grid over a data source. Its current row follows the dataset and moving in the
// grid moves the dataset (leaving an edited row posts it). Enter moves to the next cell, at the
// last column to the first of the next row; Insert and Down on the last row add a row, Delete
// removes one, each only when the grid may change rows.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    DataGrid(db::DataSource* source, const QList<GridColumn>& columns, QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return model_->dataSource(); }
    db::DataSet* dataSet() const { return model_->dataSet(); }
    // Empty: every visible field of the dataset. Columns of fields that are not visible are hidden.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return model_->columns(); }
    DataGridModel* gridModel() const { return model_; }

    // A new grid is read-only.
    void setReadOnly(bool on);
    bool isReadOnly() const { return model_->isReadOnly(); }
    void setRowSelect(bool on);
    void setAppendOnEnter(bool on) { appendOnEnter_ = on; }
    void setRowsInsertable(bool on) { insertable_ = on; }
    void setRowsDeletable(bool on) { deletable_ = on; }
    // Edits the column through a LookupCombo over the settings' rows, storing the key in the
    // settings' data field while the cell shows the column's own field.
    void setColumnLookup(int column, const LookupSettings& settings);

    int currentColumn() const;
    void setCurrentColumn(int column);
    // Moves to the next cell as Enter does.
    void moveToNextCell();
    // Writes and closes an open cell editor; false when the value was refused, which is reported
    // in one box, the editor staying open on the refused text unless keepRefused is false (the
    // cell then keeps its value).
    bool commitEditor(bool keepRefused = true);
    // Closes an open cell editor without writing its value.
    void discardEditor();
    // The cell editor open now, if any.
    QWidget* openEditor() const;

signals:
    // A double-click on a cell of a look-up column, or on its open editor.
    void lookupDoubleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class LookupDelegate;
    void followDataSet();
    void rowChosen(const QModelIndex& current);
    bool moveToRow(int row);
    bool changesRows() const;
    void appendRow();
    void insertRow();
    void deleteRow();
    void applyColumns(bool widths = false);
    void emitLookupDoubleClick(int column);
    void reportRefusal();

    DataGridModel* model_;
    LookupDelegate* delegate_ = nullptr;
    QList<GridColumn> declared_;
    QPointer<QWidget> editor_;
    // Set while a cell's value is being written or its refusal reported: the editor's focus loss
    // then is no request to commit and close it.
    bool committing_ = false;
    QPointer<QWidget> writing_; // the editor whose value is being written
    bool following_ = false;
    bool applying_ = false;
    bool appendOnEnter_ = false;
    bool insertable_ = false;
    bool deletable_ = false;
    int column_ = 0;
    // A click on the current cell opens its editor once no double-click can follow. The wait is
    // the grid's own: a key typed meanwhile opens the editor at once and goes into it.
    QBasicTimer clickEdit_;
    bool pressedOnCurrent_ = false;
};

// The cell editors left open in a window's grids: their values written, or dropped; false when a
// written value was refused (its box shown, its editor left open).
bool finishCellEdits(QWidget* window, bool drop = false);

} // namespace ui
