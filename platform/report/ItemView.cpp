/*
 * When a move or corner resize is released, the item's scene position and size are converted into
 * millimetres relative to the band it now lies in, snapped to half millimetres. If anything
 * changed, moveItem is queued on the model and the item is selected at its new place.
 */
#include "ItemView.h"

#include "DesignScene.h"
#include "DesignerModel.h"

namespace report {

void ItemView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    auto* scene = static_cast<DesignScene*>(this->scene());
    const QPointF topLeft = pos();
    QRectF mm(snap((topLeft.x() - scene->left_) / kPx), 0, snap(rect().width() / kPx), snap(rect().height() / kPx));
    // A resize keeps the band. A move takes the band under the top edge plus 1 px, so an item
    // exactly on a band boundary goes to the lower band.
    const int toBand = resizing_ ? band_ : scene->bandAt(topLeft.y() + 1);
    mm.moveTop(snap((topLeft.y() - scene->bandTops_.value(toBand)) / kPx));
    if (item_.kind == ItemKind::Line) {
        // A move leaves a horizontal or vertical line's zero extent at zero, since the view's
        // rectangle was widened to at least 2 px.
        mm.setWidth(item_.rect.width() == 0 && !resizing_ ? 0 : mm.width());
        mm.setHeight(item_.rect.height() == 0 && !resizing_ ? 0 : mm.height());
    }
    resizing_ = false;
    if (mm == item_.rect && toBand == band_)
        return;
    ReportDesigner& d = scene->designer_;
    const int band = band_, index = index_;
    // The scene is rebuilt by the change; nothing of this item is touched afterwards.
    QMetaObject::invokeMethod(&d, [&d, band, index, toBand, mm] {
        const int at = d.model().moveItem(band, index, toBand, mm);
        d.select(toBand, at);
    }, Qt::QueuedConnection);
}

} // namespace report
