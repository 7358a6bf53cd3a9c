#pragma once

#include <QColor>

namespace ui {

// The list grid's group rows and footers, painted by its model, its delegate and its summary footer.
inline const QColor groupBackground(0xE8, 0xE8, 0xE8);
inline const QColor footerBackground(0xF4, 0xF4, 0xEC);

} // namespace ui
