/*
 * Holds a list of icons addressed by index and builds the standard tool image set from vector
 * glyphs. Each glyph is a lambda drawing on a 16 by 16 grid with a few shared shape helpers and a
 * fixed palette. render scales a glyph onto a transparent pixmap of the list's image size.
 * standardToolImages adds the glyphs in the order glyphs() returns them, so each glyph's position
 * in that list is its image index.
 */
#include "ImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace ui {

int ImageList::add(const QIcon& icon)
{
    icons_ << icon;
    // The new icon's index, counting from 0 in order of adding.
    return int(icons_.size()) - 1;
}

QIcon ImageList::icon(int index) const
{
    // An index out of range gives a null icon instead of failing.
    return index >= 0 && index < icons_.size() ? icons_.at(index) : QIcon();
}

QPixmap ImageList::pixmap(int index) const
{
    const QIcon i = icon(index);
    // A null icon gives a null pixmap; otherwise it is rendered at the list's image size.
    return i.isNull() ? QPixmap() : i.pixmap(size_);
}

namespace {

// Every glyph is drawn on a 16 x 16 grid; the painter scales it to the list's size.
using Glyph = std::function<void(QPainter&)>;

const QColor ink(40, 40, 40);
const QColor paper(255, 255, 255);
const QColor blue(30, 90, 200);
const QColor green(30, 150, 50);
const QColor red(200, 30, 30);
const QColor yellow(240, 200, 60);
const QColor grey(150, 150, 150);

// Round caps and joins keep the short strokes of 16-unit glyphs from looking clipped when scaled.
QPen pen(const QColor& c, qreal width = 1.0)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A page with its top right corner cut by 3 units; the defaults span x 3 to 13 and y 1 to 15.
void page(QPainter& p, qreal x = 3, qreal y = 1, qreal w = 10, qreal h = 14)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - 3, y);
    path.lineTo(x + w, y + 3);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    p.setPen(pen(ink));
    p.setBrush(paper);
    p.drawPath(path);
}

// One horizontal stroke from x1 to x2 at each given height.
void lines(QPainter& p, qreal x1, qreal x2, std::initializer_list<qreal> ys, const QColor& c = grey)
{
    p.setPen(pen(c));
    for (qreal y : ys)
        p.drawLine(QPointF(x1, y), QPointF(x2, y));
}

void triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& fill)
{
    // The outline is a darker tone of the fill, so a shape stays visible on either light or dark
    // backgrounds.
    p.setPen(pen(fill.darker(140)));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF{a, b, c});
}

void bar(QPainter& p, qreal x, const QColor& fill)
{
    p.setPen(pen(fill.darker(140)));
    p.setBrush(fill);
    // A vertical bar 2 units wide from y 3 to y 13, the stop mark beside the first and last
    // triangles.
    p.drawRect(QRectF(x, 3, 2, 10));
}

void plus(QPainter& p, QPointF centre, qreal arm, const QColor& c, qreal width = 3)
{
    // Square caps make the arms end flat at exactly arm units from the centre.
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

void cross(QPainter& p, QPointF centre, qreal arm, const QColor& c, qreal width = 3)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    // The head is built from the unit vector u along the shaft and its normal n.
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    // Tip 1.5 units beyond the shaft end, base 3 units back and 3 units to each side. Example:
    // from (8,14) to (8,4) gives u (0,-1), n (1,0), tip (8,2.5) and base corners (11,7) and (5,7).
    triangle(p, to + u * 1.5, to - u * 3 + n * 3, to - u * 3 - n * 3, c);
}

void tick(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2.5));
    p.drawPolyline(QPolygonF{QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)});
}

// The position in this list is the image index, as each entry's numbered comment shows.
QList<Glyph> glyphs()
{
    return {
        // 0 document
        [](QPainter& p) {
            page(p);
            lines(p, 5, 11, {6, 8.5, 11});
        },
        // 1 open folder
        [](QPainter& p) {
            p.setPen(pen(ink));
            p.setBrush(yellow.darker(115));
            p.drawPolygon(QPolygonF{QPointF(1, 3), QPointF(6, 3), QPointF(7, 5), QPointF(13, 5), QPointF(13, 13),
                                    QPointF(1, 13)});
            p.setBrush(yellow);
            p.drawPolygon(QPolygonF{QPointF(3, 7), QPointF(15, 7), QPointF(13, 13), QPointF(1, 13)});
        },
        // 2 copy
        [](QPainter& p) {
            page(p, 1.5, 1, 8, 10);
            page(p, 6.5, 5, 8, 10);
        },
        // 3 print
        [](QPainter& p) {
            page(p, 4, 1, 8, 6);
            p.setPen(pen(ink));
            p.setBrush(grey.lighter(130));
            p.drawRoundedRect(QRectF(1, 6, 14, 6), 1.5, 1.5);
            p.setBrush(paper);
            p.drawRect(QRectF(4, 10, 8, 5));
            lines(p, 5.5, 10.5, {12, 13.5});
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawEllipse(QPointF(12.8, 8), 0.9, 0.9);
        },
        // 4 save: a disk
        [](QPainter& p) {
            p.setPen(pen(blue.darker(150)));
            p.setBrush(blue);
            p.drawPolygon(QPolygonF{QPointF(1.5, 1.5), QPointF(12.5, 1.5), QPointF(14.5, 3.5), QPointF(14.5, 14.5),
                                    QPointF(1.5, 14.5)});
            p.setBrush(paper);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(grey.lighter(140));
            p.drawRect(QRectF(3.5, 9, 9, 5.5));
            p.setPen(pen(blue.darker(150)));
            p.drawLine(QPointF(9.5, 2.5), QPointF(9.5, 5.5));
        },
        // 5 cancel: undo arrow
        [](QPainter& p) {
            p.setPen(pen(blue, 2));
            p.setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(5, 6);
            path.lineTo(10, 6);
            path.cubicTo(15, 6, 15, 13, 10, 13);
            path.lineTo(6, 13);
            p.drawPath(path);
            triangle(p, QPointF(1.5, 6), QPointF(6, 2.5), QPointF(6, 9.5), blue);
        },
        // 6 refresh: a circular arrow
        [](QPainter& p) {
            p.setPen(pen(green, 2));
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: starting at 12 o'clock and turning 270 degrees
            // counter-clockwise leaves a gap at the top right, where the arrowhead sits.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
            triangle(p, QPointF(8, 0.5), QPointF(12, 2.8), QPointF(8, 5.5), green);
        },
        // 7 OK: a tick in a box
        [](QPainter& p) {
            p.setPen(pen(ink));
            p.setBrush(paper);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            tick(p, green);
        },
        // 8 first
        [](QPainter& p) {
            bar(p, 2.5, blue);
            triangle(p, QPointF(5, 8), QPointF(13, 3), QPointF(13, 13), blue);
        },
        // 9 prior
        [](QPainter& p) { triangle(p, QPointF(3.5, 8), QPointF(12, 2.5), QPointF(12, 13.5), blue); },
        // 10 next
        [](QPainter& p) { triangle(p, QPointF(12.5, 8), QPointF(4, 2.5), QPointF(4, 13.5), blue); },
        // 11 last
        [](QPainter& p) {
            triangle(p, QPointF(11, 8), QPointF(3, 3), QPointF(3, 13), blue);
            bar(p, 11.5, blue);
        },
        // 12 up
        [](QPainter& p) { arrow(p, QPointF(8, 14), QPointF(8, 4), blue); },
        // 13 down
        [](QPainter& p) { arrow(p, QPointF(8, 2), QPointF(8, 12), blue); },
        // 14 find: a magnifier
        [](QPainter& p) {
            p.setPen(pen(ink, 1.5));
            p.setBrush(QColor(200, 230, 255));
            p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 10), QPointF(14, 14));
        },
        // 15 edit: a pencil over a page
        [](QPainter& p) {
            page(p, 1.5, 1, 9, 13);
            lines(p, 3.5, 8, {5, 7.5});
            p.setPen(pen(ink));
            p.setBrush(yellow);
            p.drawPolygon(QPolygonF{QPointF(13, 3), QPointF(15, 5), QPointF(8, 12), QPointF(6, 10)});
            triangle(p, QPointF(6, 10), QPointF(8, 12), QPointF(5, 13), ink);
        },
        // 16 delete: a red cross
        [](QPainter& p) { cross(p, QPointF(8, 8), 5, red); },
        // 17 new: a green plus
        [](QPainter& p) { plus(p, QPointF(8, 8), 5.5, green, 3.5); },
        // 18 import: arrow into a tray
        [](QPainter& p) {
            p.setPen(pen(ink, 1.5));
            p.drawPolyline(QPolygonF{QPointF(2, 10), QPointF(2, 14), QPointF(14, 14), QPointF(14, 10)});
            arrow(p, QPointF(8, 1), QPointF(8, 9), green);
        },
        // 19 export: arrow out of a tray
        [](QPainter& p) {
            p.setPen(pen(ink, 1.5));
            p.drawPolyline(QPolygonF{QPointF(2, 10), QPointF(2, 14), QPointF(14, 14), QPointF(14, 10)});
            arrow(p, QPointF(8, 11), QPointF(8, 3), blue);
        },
        // 20 close: an open door and an arrow out
        [](QPainter& p) {
            p.setPen(pen(ink));
            p.setBrush(QColor(150, 100, 50));
            p.drawRect(QRectF(2, 1.5, 8, 13));
            p.setBrush(QColor(190, 140, 80));
            p.drawPolygon(QPolygonF{QPointF(2, 1.5), QPointF(7, 3), QPointF(7, 15.5), QPointF(2, 14.5)});
            p.setPen(Qt::NoPen);
            p.setBrush(yellow);
            p.drawEllipse(QPointF(6, 9), 0.8, 0.8);
            arrow(p, QPointF(9, 8), QPointF(13.5, 8), red);
        },
        // 21 help
        [](QPainter& p) {
            p.setPen(pen(blue.darker(130)));
            p.setBrush(blue);
            p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            p.setPen(pen(paper, 2));
            p.setBrush(Qt::NoBrush);
            // The arc starts at 6 o'clock, which is (8,8.5) on this 5-unit box, and turns 270
            // degrees counter-clockwise; the stem below continues from that point.
            p.drawArc(QRectF(5.5, 3.5, 5, 5), -90 * 16, 270 * 16);
            p.drawLine(QPointF(8, 8.5), QPointF(8, 9.5));
            p.drawPoint(QPointF(8, 12));
        },
        // 22 sign: a tick
        [](QPainter& p) { tick(p, green); },
        // 23 void: a circle struck through
        [](QPainter& p) {
            p.setPen(pen(red, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8, 8), 6, 6);
            p.drawLine(QPointF(3.8, 12.2), QPointF(12.2, 3.8));
        },
        // 24 filter: a funnel
        [](QPainter& p) {
            p.setPen(pen(ink));
            p.setBrush(QColor(120, 170, 230));
            p.drawPolygon(QPolygonF{QPointF(1.5, 2), QPointF(14.5, 2), QPointF(9.5, 8), QPointF(9.5, 14),
                                    QPointF(6.5, 12.5), QPointF(6.5, 8)});
        },
        // 25 add line: a list with a plus
        [](QPainter& p) {
            lines(p, 1.5, 9, {3, 6, 9}, ink);
            plus(p, QPointF(11.5, 11.5), 3.5, green, 2.5);
        },
        // 26 delete line: a list with a cross
        [](QPainter& p) {
            lines(p, 1.5, 9, {3, 6, 9}, ink);
            cross(p, QPointF(11.5, 11.5), 2.8, red, 2.2);
        },
        // 27 grid
        [](QPainter& p) {
            p.setPen(pen(ink));
            p.setBrush(paper);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setBrush(green.lighter(150));
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
            p.setPen(pen(grey));
            p.drawLine(QPointF(6, 5.5), QPointF(6, 13.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(10.5, 13.5));
            p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
        },
    };
}

QPixmap render(const Glyph& glyph, QSize size)
{
    QPixmap pm(size);
    // Transparent first, so only the glyph's strokes cover what the icon is drawn on.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto the pixmap; a 24 by 24 image scales by 1.5 on both axes.
    p.scale(size.width() / 16.0, size.height() / 16.0);
    glyph(p);
    return pm;
}

} // namespace

ImageList ImageList::standardToolImages()
{
    // Drawn afresh each time: a cached pixmap would outlive the application object.
    ImageList list;
    for (const Glyph& g : glyphs())
        list.add(render(g, list.imageSize()));
    return list;
}

} // namespace ui
