/*
 * A selectable scene rectangle stands for one report band, with its caption drawn to the left of
 * the paper. Hovering near the bottom edge shows a vertical resize cursor. A left press there
 * starts a drag, moves resize the rectangle live, and release, in BandView.cpp, sends the snapped
 * height to the model.
 */
#pragma once

#include "DesignScale.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <algorithm>

namespace report {

// A band: the strip of the page it covers, its caption at the left; its bottom edge drags.
class BandView : public QGraphicsRectItem {
public:
    // left: the band's distance from the paper's edge; the caption stands left of the paper.
    BandView(int band, double width, double height, const QString& caption, double left)
        : band_(band), caption_(caption), captionX_(-left - kCaption - 6)
    {
        // The caption box starts at captionX_ = -left - kCaption - 6, so it ends 6 px before the
        // paper's edge. For example, left 80 gives -182.
        setRect(0, 0, width, height);
        setAcceptHoverEvents(true);
        setFlag(ItemIsSelectable);
        // Items use Z 2, so they draw and take clicks above the bands they sit on.
        setZValue(1);
    }
    int band() const { return band_; }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setPen(QPen(isSelected() ? QColor(0x20, 0x60, 0xE0) : QColor(0x90, 0xA8, 0xC8), 0,
                             isSelected() ? Qt::SolidLine : Qt::DashLine));
        painter->setBrush(isSelected() ? QColor(0xE8, 0xF0, 0xFF, 120) : QColor(0, 0, 0, 0));
        painter->drawRect(rect());
        // The one pixel taken off leaves a gap between the captions of adjacent bands.
        const QRectF cap(captionX_, 0, kCaption, rect().height() - 1);
        painter->fillRect(cap, isSelected() ? QColor(0x20, 0x60, 0xE0) : QColor(0xD8, 0xE0, 0xEC));
        painter->setPen(isSelected() ? Qt::white : QColor(0x30, 0x30, 0x30));
        QFont f = painter->font();
        f.setPixelSize(11);
        painter->setFont(f);
        painter->drawText(cap.adjusted(4, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption_);
    }
    // The bounds reach left over the caption and 2 px below the edge; shape() matches them, so
    // clicking the caption selects the band.
    QRectF boundingRect() const override { return QRectF(captionX_, 0, rect().right() - captionX_, rect().height() + 2); }
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(boundingRect());
        return path;
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override
    {
        // The grip is the bottom kGrip / 2 = 3.5 px of the band.
        setCursor(event->pos().y() >= rect().bottom() - kGrip / 2 ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Only a left press in the grip starts a resize; the base call still handles selection.
        dragging_ = event->button() == Qt::LeftButton && event->pos().y() >= rect().bottom() - kGrip / 2;
        QGraphicsRectItem::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (dragging_) {
            prepareGeometryChange();
            // The height never drops below kPx (1 mm). The base move is not called, so the band
            // itself stays put. prepareGeometryChange is needed because boundingRect follows rect.
            setRect(0, 0, rect().width(), std::max(kPx, event->pos().y()));
        }
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int band_;
    QString caption_;
    double captionX_;
    bool dragging_ = false;
};

} // namespace report
