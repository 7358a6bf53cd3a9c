/*
 * A scene item for one template item. It paints through PreparedPages::paint at kPx pixels per
 * millimetre, the same drawing a prepared page gets, and adds designer-only hints on top. It keeps
 * its band and index in the template so that release can address the model. Dragging the body
 * moves it through ItemIsMovable. A left press on the bottom-right grip of a selected item resizes
 * it instead, measured from the press point and the starting rectangle.
 */
#pragma once

#include "DesignScale.h"
#include "PreparedPages.h"
#include "ReportTemplate.h"

#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>

namespace report {

// One item of a band, drawn as the report will print it (texts show their expressions).
class ItemView : public QGraphicsRectItem {
public:
    ItemView(const Item& item, const QString& font, int band, int index)
        : item_(item), font_(font), band_(band), index_(index)
    {
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        // Millimetres become pixels; abs handles lines with negative extent, and the 2 px minimum
        // keeps a zero-width line clickable. For example, a 50 by 0 mm line becomes 200 by 2 px.
        setRect(0, 0, std::max(2.0, std::abs(item.rect.width()) * kPx), std::max(2.0, std::abs(item.rect.height()) * kPx));
        setZValue(2);
    }
    int band() const { return band_; }
    int index() const { return index_; }
    bool resizing() const { return resizing_; }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        Primitive p;
        // This relies on ItemKind and Primitive::Kind having the same numeric values.
        p.kind = Primitive::Kind(int(item_.kind));
        // Only the size is used, because the item's scene position already places it.
        p.rect = QRectF(QPointF(0, 0), item_.rect.size());
        if (item_.kind == ItemKind::Line)
            p.rect = QRectF(0, 0, item_.rect.width(), item_.rect.height());
        p.text = item_.text;
        p.fontFamily = item_.fontFamily.isEmpty() ? font_ : item_.fontFamily;
        p.fontSize = item_.fontSize;
        p.bold = item_.bold;
        p.italic = item_.italic;
        p.align = int(item_.align);
        p.wordWrap = item_.wordWrap;
        p.frame = item_.frame;
        p.lineWidth = item_.lineWidth;
        p.color = item_.color;
        p.fill = item_.fill;
        // Image data is decoded again on every paint.
        if (item_.kind == ItemKind::Image)
            p.image = QImage::fromData(item_.image);
        Page page;
        page.items << p;
        PreparedPages::paint(*painter, page, kPx);
        // Missing or undecodable image data shows a dotted placeholder box instead.
        if (item_.kind == ItemKind::Image && p.image.isNull()) {
            painter->setPen(QPen(Qt::gray, 0, Qt::DotLine));
            painter->drawRect(rect());
            painter->drawText(rect(), Qt::AlignCenter, QStringLiteral("图片"));
        }
        // A text without a frame gets a dotted outline so its extent is visible while designing.
        if (item_.kind == ItemKind::Text && !item_.frame) {
            painter->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0, Qt::DotLine));
            painter->drawRect(rect());
        }
        if (isSelected()) {
            painter->setPen(QPen(QColor(0x20, 0x60, 0xE0), 0, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect());
            painter->setBrush(QColor(0x20, 0x60, 0xE0));
            // The grip square has the same size and place that nearCorner tests.
            painter->drawRect(QRectF(rect().bottomRight() - QPointF(kGrip, kGrip), QSizeF(kGrip, kGrip)));
        }
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override
    {
        setCursor(nearCorner(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // The press point and starting rectangle are kept so each move sets the size from the
        // total displacement, not from step increments.
        resizing_ = event->button() == Qt::LeftButton && nearCorner(event->pos());
        pressed_ = event->scenePos();
        startRect_ = rect();
        QGraphicsRectItem::mousePressEvent(event);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (!resizing_) {
            // Without a resize, the base class moves the item because of ItemIsMovable.
            QGraphicsRectItem::mouseMoveEvent(event);
            return;
        }
        const QPointF d = event->scenePos() - pressed_;
        prepareGeometryChange();
        // Each side stays at least kPx (1 mm), and the position is left unchanged.
        setRect(0, 0, std::max(kPx, startRect_.width() + d.x()), std::max(kPx, startRect_.height() + d.y()));
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool nearCorner(QPointF p) const
    {
        // Only a selected item has a grip, so the first press on an unselected item selects or
        // moves it.
        return isSelected() && p.x() >= rect().right() - kGrip && p.y() >= rect().bottom() - kGrip;
    }

    Item item_;
    QString font_;
    int band_;
    int index_;
    // This is also read on release, to keep the item in its band.
    bool resizing_ = false;
    QPointF pressed_;
    QRectF startRect_;
};

} // namespace report
