#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace ui {

// Where and at what size a footer's figure is drawn so that it shows whole: right-aligned in its
// cell; when wider, over the empty cells left of it (room starts at roomLeft); when that is still
// not enough, in a smaller font.
struct FigurePlace {
    QRect rect;
    QFont font;
};
FigurePlace placeFigure(const QFont& font, const QString& text, const QRect& cell, int roomLeft);

} // namespace ui
