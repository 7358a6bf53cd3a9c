#pragma once

#include "DataSet.h"
#include "DataSource.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

namespace ui {

struct GridColumn {
    QString field{};
    QString title{};         // empty: the field's display label, else its name
    int width = 0;           // pixels; 0: the view's default
    QString displayFormat{}; // overrides the field's ("0.00", "yyyy-MM-dd")
    Qt::Alignment align{};   // empty: numbers right, everything else left
    bool checkBox = false;   // a tick for fields that read true
};

// Shared by the table and tree models: the field a column shows while the dataset is open
// (nullptr otherwise), and the header a column shows (its title, the field's label, its name).
db::Field* columnField(const db::DataSet* set, const QList<GridColumn>& columns, int column);
QVariant columnTitle(const QList<GridColumn>& columns, int column, const db::Field* field);

// Moves the dataset to a row a view chose. Leaving an edited row posts it first; an untouched new
// row disappears when left, and the rows after it move up. A refused post throws.
void moveToChosenRow(db::DataSet& set, int row);

// The rows a list reading in slices reads before it first shows: more than a screenful.
constexpr int firstScreenRows = 200;

// Reads the rest of a dataset still reading in slices, for work that needs every row (an export, a
// print), behind a progress window once it takes a moment. False when the user stopped it; a
// failed read throws.
bool readAllRows(QWidget* parent, db::DataSet& set);

// The rows of a dataset as a read-only table, one column per GridColumn. It follows the data
// source: a change of the row count or of the dataset's activity resets it; moves, requeries with
// the same number of rows and field changes repaint the rows they touch.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    DataSetModel(db::DataSource* source, const QList<GridColumn>& columns, QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    db::DataSet* dataSet() const;
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }
    // The field a column shows while the dataset is open; nullptr otherwise.
    db::Field* fieldOf(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The model has taken in a change of the data source (views follow the current row here).
    void synced();

private:
    void sync(bool allRows);
    void fieldChanged(db::Field* field);

    QPointer<db::DataSource> source_;
    QList<GridColumn> columns_;
    int rows_ = 0;
    bool active_ = false;
};

} // namespace ui
