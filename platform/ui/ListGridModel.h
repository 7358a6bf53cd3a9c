#pragma once

#include "DataSetModel.h"
#include "Decimal.h"
#include "ListGridGroups.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <vector>

namespace ui {

// The rows of a dataset as the list windows show them: sorted by one column, grouped by several
// columns (each group a header row that collapses and expands, and a footer row with the group's
// sums), with the sums of every row for the summary footer. The model holds row numbers and the
// groups' flat arrays, never the cells: a cell is read from the dataset when the view paints it, so
// a result of a million rows costs a few vectors of integers, grouped or not.
class ListGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class RowKind { Data, GroupHeader, GroupFooter };
    static constexpr int KindRole = Qt::UserRole + 1;  // RowKind as int
    static constexpr int LevelRole = Qt::UserRole + 2; // nesting of a group row (0 outermost)
    static constexpr int RecordRole = Qt::UserRole + 3; // dataset row of a data row, else -1

    explicit ListGridModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    db::DataSet* dataSet() const;
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }
    db::Field* fieldOf(int column) const;

    // Columns whose values the footers sum.
    void setSummed(int column, bool on);
    bool isSummed(int column) const { return summed_.contains(column); }
    db::Decimal total(int column) const;
    // The footer's text: "…" while the dataset's rows are still being read.
    QString totalText(int column) const;
    static QString stillComing();
    // Every row of the dataset is read (a dataset reading in slices has read its last one).
    bool isComplete() const;

    // Grouping: the columns in their level order. A group level is added at the end, or at a place.
    void groupBy(int column, int level = -1);
    void ungroup(int column);
    void clearGrouping();
    const QList<int>& groupColumns() const { return groupBy_; }
    void setAllExpanded(bool expanded);
    // Whether the group whose header is at row is expanded; toggling a data row does nothing.
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);

    // Sorting: by one column, within the groups. -1 keeps the dataset's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    RowKind kind(int row) const;
    // The dataset row a view row shows (-1 for group rows).
    int recordAt(int row) const;
    // The view row of a dataset row; -1 when its group is collapsed.
    int rowOfRecord(int record) const;
    // Every dataset row in the grid's order, the rows of collapsed groups included.
    const std::vector<int>& recordOrder() const { return order_; }
    int recordCount() const { return int(order_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The rows were rebuilt or the grouping changed (footers and panels refresh).
    void rebuilt();
    // The dataset moved to another row, or changed the current one.
    void currentMoved();
    // A read in slices stopped on an error; the rows read so far stay.
    void readFailed(const QString& text);

private:
    using ViewRow = ListGridGroups::Row;

    void rebuild();
    void appendRecords(int first, int count);
    void readFinished();
    void addToTotals(int from, int to);
    void flatten();
    void sync(bool rowsMayHaveChanged);
    struct Keys;
    QString groupText(int group) const;
    db::Decimal groupSum(int group, int k) const;
    QString sumText(int column, const db::Decimal& value) const;
    QVariant cellData(int record, int column, int role) const;
    void moveIndicator();

    QPointer<db::DataSource> source_;
    QList<GridColumn> columns_;
    QSet<int> summed_;
    QList<int> summedList_;
    QList<int> groupBy_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool active_ = false;
    int records_ = 0;
    int indicatorRow_ = -1;

    std::vector<int> order_;      // dataset rows in grid order
    std::vector<int> positionOf_; // dataset row -> position in order_
    ListGridGroups groups_;
    db::ColumnBuffer<ViewRow> flat_; // mapped zeroed, as the groups' arrays
    std::vector<int> flatOfPosition_; // position -> view row, -1 inside a collapsed group
    std::vector<db::Decimal> totals_;
};

} // namespace ui
