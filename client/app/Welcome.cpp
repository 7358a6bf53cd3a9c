/*
 * Shows the frameless splash window: a fixed size at a fixed screen position, filled by a label
 * that shows a picture painted in code. An event filter on the label turns a mouse release into
 * Image1Click, which only hides the window. picture paints, in this order, a vertical sky
 * gradient, a translucent road, three shrinking parcels, the product title and a rule under it.
 */
#include "Welcome.h"

#include "frames/Texts.h"

#include <QEvent>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QSize kClientSize(414, 263);
// An absolute position on the screen; it does not depend on the screen's size.
const QPoint kDesignedPosition(328, 257);

} // namespace

TwelForm::TwelForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), Image1(new QLabel(this))
{
    setObjectName(QStringLiteral("welForm"));
    setWindowTitle(texts::productTitle);
    setFixedSize(kClientSize);
    move(kDesignedPosition);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(picture(kClientSize));
    // A QLabel has no click signal, so the window watches the label's mouse events itself.
    Image1->installEventFilter(this);
}

void TwelForm::Image1Click()
{
    hide();
}

bool TwelForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease)
        Image1Click();
    // The base result is passed back, so the label still gets the event after Image1Click has run.
    return QWidget::eventFilter(watched, event);
}

QPixmap TwelForm::picture(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(236, 244, 252));
    sky.setColorAt(1.0, QColor(190, 214, 238));
    painter.fillRect(pixmap.rect(), sky);

    // A road of parcels running into the distance.
    QPainterPath road;
    // At 414×263 the road runs from x 124.2 at the bottom to the edge 198.7–231.8 at y 152.5, and
    // back down to x 356.0.
    road.moveTo(size.width() * 0.30, size.height());
    road.lineTo(size.width() * 0.48, size.height() * 0.58);
    road.lineTo(size.width() * 0.56, size.height() * 0.58);
    road.lineTo(size.width() * 0.86, size.height());
    road.closeSubpath();
    painter.fillPath(road, QColor(255, 255, 255, 150));
    for (int i = 0; i < 3; ++i) {
        // The sizes are 26, 19 and 12 px. Each parcel starts 8% of the width further right and 8%
        // of the height higher up, so it looks further away.
        const qreal s = 26 - i * 7;
        const QRectF box(size.width() * (0.60 + i * 0.08), size.height() * (0.74 - i * 0.08), s, s);
        painter.fillRect(box, QColor(214, 160, 92));
        painter.setPen(QPen(QColor(150, 100, 50), 1));
        painter.drawRect(box);
        painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
    }

    QFont title(QStringLiteral("WenQuanYi Micro Hei"));
    title.setPixelSize(34);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(24, 60, 120));
    painter.drawText(QRect(0, 40, size.width(), 60), Qt::AlignHCenter | Qt::AlignVCenter, texts::productTitle);

    painter.setPen(QPen(QColor(24, 60, 120, 120), 2));
    // At a width of 414 the rule runs from x 103 to 310, just below the title's 40–100 band.
    painter.drawLine(size.width() / 4, 104, size.width() * 3 / 4, 104);
    return pixmap;
}
