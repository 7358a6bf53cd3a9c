#pragma once

#include <QString>

class QMdiArea;
class QWidget;

namespace ui {

// The window shown in a sub-window of the area whose object name equals formName, compared whole
// and without regard to case; nullptr when none.
QWidget* findMdiChild(QMdiArea* area, const QString& formName);

} // namespace ui
