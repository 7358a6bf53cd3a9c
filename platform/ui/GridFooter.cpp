/*
 * Draws a footer row under a DataGrid, one framed cell per visible column, lined up with the
 * header's sections. A cell holds either a fixed caption or the formatted sum of a field over
 * every record. Sums are recomputed on model reset, dataChanged and the grid model's synced
 * signal. Geometry changes of the header or horizontal scroll only repaint. paintEvent draws all
 * frames first, then captions left-aligned and sums through place, which asks placeFigure to widen
 * a sum over empty cells to its left or shrink its font.
 */
#include "GridFooter.h"

#include "DataGrid.h"
#include "DataSet.h"
#include "Field.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace ui {

GridFooter::GridFooter(DataGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid)
{
    // One line of text plus 8 pixels of padding.
    setFixedHeight(fontMetrics().height() + 8);
    QAbstractItemModel* model = grid->model();
    connect(model, &QAbstractItemModel::modelReset, this, &GridFooter::recompute);
    connect(model, &QAbstractItemModel::dataChanged, this, &GridFooter::recompute);
    connect(grid->gridModel(), &DataSetModel::synced, this, &GridFooter::recompute);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void GridFooter::setCaption(int column, const QString& text)
{
    // A caption cell has an empty field, which recompute skips and paintEvent draws left-aligned.
    cells_[column] = Cell{text, {}, {}, text};
    update();
}

void GridFooter::setSum(int column, const QString& field, const QString& format)
{
    // Text stays empty until recompute fills it.
    cells_[column] = Cell{{}, field, format, {}};
    recompute();
}

QString GridFooter::text(int column) const
{
    // An unset column yields a default Cell, so its text is empty.
    return cells_.value(column).text;
}

db::Decimal GridFooter::sum(const QString& name) const
{
    const db::DataSet* set = grid_ ? grid_->dataSet() : nullptr;
    const db::Field* f = set && set->isActive() ? set->findField(name) : nullptr;
    // An inactive dataset or an unknown field name gives a default Decimal.
    if (!f)
        return {};
    db::DecimalSum total;
    // Every record of the dataset is added, not just the visible rows.
    for (int r = 0; r < set->recordCount(); ++r)
        total.add(set->valueAt(r, f->index()));
    return total.value();
}

void GridFooter::recompute()
{
    const db::DataSet* set = grid_ ? grid_->dataSet() : nullptr;
    const bool active = set && set->isActive();
    for (Cell& cell : cells_) {
        if (cell.field.isEmpty())
            continue;
        // A field missing from the open dataset leaves the cell blank rather than showing zero.
        cell.text = active && set->findField(cell.field) ? sum(cell.field).format(cell.format) : QString();
    }
    update();
}

FigurePlace GridFooter::place(int column) const
{
    const QHeaderView* header = grid_->horizontalHeader();
    // The viewport's left edge in footer coordinates, so the footer follows the row header and
    // horizontal scroll.
    const int left = mapFromGlobal(grid_->viewport()->mapToGlobal(QPoint(0, 0))).x();
    const QRect cell = QRect(left + header->sectionViewportPosition(column), 0, header->sectionSize(column), height() - 1)
                           .adjusted(3, 0, -4, 0);
    int roomLeft = cell.left();
    // Walks left in visual order, skipping hidden sections, and stops at the first neighbour that
    // shows text. Example: with visual columns A (empty), B (empty) and C (a sum), roomLeft ends
    // at A's left plus 3.
    for (int v = header->visualIndex(column) - 1; v >= 0; --v) {
        const int c = header->logicalIndex(v);
        if (header->isSectionHidden(c))
            continue;
        if (!cells_.value(c).text.isEmpty())
            break;
        roomLeft = left + header->sectionViewportPosition(c) + 3;
    }
    // The lower bound keeps a sum from spreading past the viewport's left edge.
    return placeFigure(font(), cells_.value(column).text, cell, std::max(roomLeft, left + 3));
}

void GridFooter::paintEvent(QPaintEvent*)
{
    if (!grid_)
        return;
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QHeaderView* header = grid_->horizontalHeader();
    const int left = mapFromGlobal(grid_->viewport()->mapToGlobal(QPoint(0, 0))).x();
    QList<int> shown;
    p.setPen(palette().color(QPalette::Mid));
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QRect r(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height() - 1);
        // Sections scrolled wholly out of the viewport get no frame and no text.
        if (r.right() < left || r.left() > left + grid_->viewport()->width())
            continue;
        p.drawRect(r.adjusted(0, 0, -1, 0));
        shown << c;
    }
    // Texts after every frame: a sum wider than its cell covers the empty cells beside it.
    p.setPen(palette().color(QPalette::WindowText));
    for (int c : shown) {
        const auto it = cells_.constFind(c);
        if (it == cells_.cend() || it->text.isEmpty())
            continue;
        if (it->field.isEmpty()) {
            const QRect r(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height() - 1);
            p.setFont(font());
            p.drawText(r.adjusted(3, 0, -4, 0), int(Qt::AlignVCenter | Qt::AlignLeft), it->text);
            continue;
        }
        const FigurePlace at = place(c);
        // Only a sum spilling past its own cell covers the neighbours' frame lines with the
        // background.
        if (at.rect.width() > header->sectionSize(c) - 7)
            p.fillRect(at.rect.adjusted(-2, 1, 2, 0), palette().window());
        p.setFont(at.font);
        p.drawText(at.rect, int(Qt::AlignVCenter | Qt::AlignRight), it->text);
    }
}

} // namespace ui
