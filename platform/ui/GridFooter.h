#pragma once

#include "Decimal.h"
#include "FigureText.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ui {

class DataGrid;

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
