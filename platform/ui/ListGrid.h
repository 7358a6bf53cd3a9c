#pragma once

#include "FigureText.h"

#include "DataSetModel.h"
#include "Decimal.h"
#include "ListGridGroups.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFrame>
#include <QHeaderView>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace db {
class DataSet;
class DataSource;
class Field;
} // namespace db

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
    std::vector<ViewRow> flat_;
    std::vector<int> flatOfPosition_; // position -> view row, -1 inside a collapsed group
    std::vector<db::Decimal> totals_;
};

// The header of a list grid: a header dragged down into the group panel groups by its column.
class ListGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ListGridHeader(QWidget* parent = nullptr);
    static QString mimeType();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pressAt_;
    int pressed_ = -1;
};

// The band above the grid that holds the grouped columns; a column header dropped here groups by it,
// a click on a grouped column's button takes that level away.
class GroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GroupPanel(ListGridModel* model, QWidget* parent = nullptr);
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ListGridModel* model_;
    QHBoxLayout* layout_;
    QLabel* hint_;
};

// The summary footer: the sums of the summed columns under their columns.
class SummaryFooter : public QWidget {
    Q_OBJECT
public:
    SummaryFooter(ListGridModel* model, QTableView* view, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Where the column's sum is drawn: under its column, spreading left over the columns without
    // a sum when it is wider.
    FigurePlace place(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ListGridModel* model_;
    QTableView* view_;
};

// The grid of the list windows: group panel, the rows, the summary footer. Whole-row selection;
// the current row follows the dataset and choosing a data row moves the dataset there.
class ListGrid : public QWidget {
    Q_OBJECT
public:
    explicit ListGrid(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return model_->dataSource(); }
    db::DataSet* dataSet() const { return model_->dataSet(); }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return model_->columns(); }
    void setSummed(const QString& field, bool on = true);
    void setColumnHidden(int column, bool hidden);

    ListGridModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    GroupPanel* groupPanel() const { return panel_; }
    SummaryFooter* footer() const { return footer_; }

    // Header clicks sort only where the window allows it.
    void setHeaderSorting(bool on);
    void setGroupPanelVisible(bool on);
    // The colours of the focused row.
    void setFocusedRowColors(const QColor& background, const QColor& text);

    // The visible columns in their shown order, as the export writes them.
    QList<int> shownColumns() const;
    // Writes every row (also inside collapsed groups), in the grid's order, with the shown columns'
    // headers and the footer's sums as the last row. Returns false when progress stopped it;
    // throws xlsx::Error.
    bool exportXlsx(const QString& path, const std::function<bool(qint64, qint64)>& progress = {}) const;

signals:
    // A double-click on a data row (the dataset is on that row by then).
    void rowDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followDataSet();
    void rowChosen(const QModelIndex& current);
    void applyWidths();

    ListGridModel* model_;
    GroupPanel* panel_;
    QTableView* view_;
    SummaryFooter* footer_;
    bool sorting_ = false;
    bool following_ = false;
};

} // namespace ui
