/*
 * Looks up a sub-window's widget by object name, upper-casing both names so that case is ignored;
 * the first match in the area's list wins.
 */
#include "Mdi.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace ui {

QWidget* findMdiChild(QMdiArea* area, const QString& formName)
{
    if (!area)
        return nullptr;
    const QString wanted = formName.toUpper();
    for (QMdiSubWindow* sub : area->subWindowList())
        if (QWidget* w = sub->widget(); w && w->objectName().toUpper() == wanted)
            return w;
    return nullptr;
}

} // namespace ui
