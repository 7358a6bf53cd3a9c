#include "FigureText.h"

#include <QFontMetricsF>
#include <algorithm>

namespace ui {

FigurePlace placeFigure(const QFont& font, const QString& text, const QRect& cell, int roomLeft)
{
    FigurePlace place{cell, font};
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    if (wide <= cell.width())
        return place;
    place.rect.setLeft(std::max(std::min(roomLeft, cell.left()), cell.right() + 1 - int(std::ceil(wide))));
    if (wide <= place.rect.width())
        return place;
    // Smaller until it fits; the size a font reports may round, so measure again each step.
    double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    for (int step = 0; step < 40 && size > 1; ++step) {
        size *= 0.94;
        place.font.setPointSizeF(size);
        if (QFontMetricsF(place.font).horizontalAdvance(text) <= place.rect.width())
            break;
    }
    return place;
}

} // namespace ui
