/*
 * When a drag of a band's bottom edge is released, the drawn height is converted to millimetres,
 * snapped to half a millimetre, and set on the designer's model.
 */
#include "BandView.h"

#include "DesignScene.h"
#include "DesignerModel.h"

namespace report {

void BandView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    if (!dragging_)
        return;
    dragging_ = false;
    ReportDesigner& d = static_cast<DesignScene*>(scene())->designer_;
    const int band = band_;
    const double height = snap(rect().height() / kPx);
    // The change is queued because it can rebuild the scene and destroy this item; the lambda
    // captures only copied values. For example, 118 px / kPx = 29.5 mm.
    QMetaObject::invokeMethod(&d, [&d, band, height] {
        d.model().setBandHeight(band, height);
        d.select(band, -1);
    }, Qt::QueuedConnection);
}

} // namespace report
