#pragma once

#include "ListGridModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <functional>

namespace ui {

class GroupPanel;
class SummaryFooter;

// What a window writes around a grid's rows in a workbook: lines above the headers (whose list,
// which period) and the caption of the sums row, in its first column when that column has no sum.
struct ExportCaptions {
    QStringList titleLines;
    QString sumsLabel;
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
    bool exportXlsx(const QString& path, const std::function<bool(qint64, qint64)>& progress = {},
                    const ExportCaptions& captions = {}) const;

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
