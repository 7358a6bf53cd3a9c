#pragma once

#include "DataSetModel.h"

#include <QList>
#include <QTableView>

namespace ui {

// Read-only grid of a dataset: whole-row single selection, its current row follows the dataset
// and choosing a row moves the dataset there. Header sorting is off unless the window turns it on.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    DbGrid(db::DataSource* source, const QList<GridColumn>& columns, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return model_->dataSource(); }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return model_->columns(); }
    DataSetModel* dataSetModel() const { return model_; }

private:
    void followDataSet();
    void rowChosen(const QModelIndex& current);
    void applyWidths();

    DataSetModel* model_;
    bool following_ = false;
};

} // namespace ui
