#pragma once

#include "FigureText.h"

#include <QSize>
#include <QWidget>

class QTableView;

namespace ui {

class ListGridModel;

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

} // namespace ui
