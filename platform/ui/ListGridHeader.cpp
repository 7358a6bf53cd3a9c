#include "ListGridHeader.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace ui {

ListGridHeader::ListGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
}

QString ListGridHeader::mimeType()
{
    return QStringLiteral("application/x-grid-column");
}

void ListGridHeader::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    pressAt_ = event->position().toPoint();
    QHeaderView::mousePressEvent(event);
}

// Dragging a header down out of the header row carries its column to the group panel.
void ListGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ >= 0 && (event->buttons() & Qt::LeftButton)
        && qAbs(event->position().toPoint().y() - pressAt_.y()) > height() / 2 + QApplication::startDragDistance()) {
        const int column = pressed_;
        pressed_ = -1;
        auto* mime = new QMimeData;
        mime->setData(mimeType(), QByteArray::number(column));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const QRect r(sectionViewportPosition(column), 0, sectionSize(column), height());
        drag->setPixmap(viewport()->grab(r));
        blockSignals(true);
        drag->exec(Qt::MoveAction);
        // The release went to the drag: the press must not count as a click on the header.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        blockSignals(false);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void ListGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = -1;
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace ui
