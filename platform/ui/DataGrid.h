#pragma once

#include "FigureText.h"

#include <exception>

#include "DataSetModel.h"
#include "Decimal.h"
#include "LookupCombo.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

class QLabel;

namespace ui {

// The rows of a dataset as an editable table. Cells of data fields are editable unless the
// grid is read-only; a column with a look-up editor edits its look-up's data field instead of the
// field it shows. Writing a cell starts the edit by the source's AutoEdit rule and assigns the
// field; a refusal shows the standard error box and the cell keeps the field's value.
class DataGridModel : public DataSetModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    void setLookup(int column, const LookupSettings& settings);
    const LookupSettings* lookup(int column) const;
    // The field a cell of the column writes: the look-up's data field, else the shown field.
    db::Field* editFieldOf(int column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // As setData, but a refusal propagates to the caller.
    void writeCell(int row, int column, const QVariant& value);
    // Whether the last setData was refused, and why; the grid reports it once the editor's own
    // event is over (a box shown from inside it would take the focus from an editor still in use).
    bool lastWriteRefused() const { return refused_; }
    std::exception_ptr takeRefusal();
    void clearRefusal();

signals:
    void writeRefused();

private:
    bool readOnly_ = true;
    bool refused_ = false;
    std::exception_ptr failure_;
    QHash<int, LookupSettings> lookups_;
};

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
    // The cell editor open now, if any.
    QWidget* openEditor() const;

signals:
    // A double-click on a cell of a look-up column, or on its open editor.
    void lookupDoubleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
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
};

// The summary footer under a grid: one cell per grid column, aligned with it, holding a caption or
// the sum of a field over every row (the row being edited counted with its current values).
class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(DataGrid* grid, QWidget* parent = nullptr);

    void setCaption(int column, const QString& text);
    void setSum(int column, const QString& field, const QString& format = QStringLiteral("0.00"));
    // What the cell under the column shows.
    QString text(int column) const;
    // Where a sum is drawn: in its cell, spreading left over empty cells when it is wider.
    FigurePlace place(int column) const;
    db::Decimal sum(const QString& field) const;
    void recompute();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        QString caption;
        QString field;
        QString format;
        QString text;
    };

    QPointer<DataGrid> grid_;
    QHash<int, Cell> cells_;
};

} // namespace ui
