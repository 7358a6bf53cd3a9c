/*
 * Paints a one-line footer under a QTableView with each visible summed column's total text,
 * aligned right under that column. The constructor routes model rebuilds, header resizes and
 * horizontal scrolling to update(), so the figures follow the columns. place() computes a figure's
 * cell in footer coordinates and lets placeFigure fit it, possibly spreading left.
 */
#include "SummaryFooter.h"

#include "ListGridColors.h"
#include "ListGridModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace ui {

SummaryFooter::SummaryFooter(ListGridModel* model, QTableView* view, QWidget* parent)
    : QWidget(parent), model_(model), view_(view)
{
    setObjectName(QStringLiteral("SummaryFooter"));
    connect(model_, &ListGridModel::rebuilt, this, qOverload<>(&QWidget::update));
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize SummaryFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

FigurePlace SummaryFooter::place(int column) const
{
    const QHeaderView* header = view_->horizontalHeader();
    // Offset of the table's viewport within this footer, which maps viewport-relative section
    // positions into footer coordinates.
    const int x0 = view_->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    const QRect cell(x0 + header->sectionViewportPosition(column), 1, header->sectionSize(column) - 4, height() - 2);
    int roomLeft = cell.left();
    // Walks left in visual order, skipping hidden sections; the first summed column stops the
    // spread, so one sum never covers another.
    for (int v = header->visualIndex(column) - 1; v >= 0; --v) {
        const int c = header->logicalIndex(v);
        if (header->isSectionHidden(c))
            continue;
        if (model_->isSummed(c))
            break;
        roomLeft = x0 + header->sectionViewportPosition(c) + 2;
    }
    // Keeps at least two pixels of margin at the footer's left edge.
    return placeFigure(font(), model_->totalText(column), cell, std::max(roomLeft, 2));
}

void SummaryFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), footerBackground);
    const QHeaderView* header = view_->horizontalHeader();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::WindowText));
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (header->isSectionHidden(c) || !model_->isSummed(c))
            continue;
        const FigurePlace at = place(c);
        p.setFont(at.font);
        p.drawText(at.rect, Qt::AlignRight | Qt::AlignVCenter, model_->totalText(c));
    }
}

} // namespace ui
