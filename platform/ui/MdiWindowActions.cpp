/*
 * Provides four QActions for an MDI area, plus static arrangement helpers. The constructor
 * connects each action's trigger to the area's cascade or to the tile and minimize helpers. It
 * keeps the actions' enabled state in step by watching the viewport's children being added and
 * removed, and every watched object being shown or hidden. update recounts the visible sub-windows
 * from the viewport's children.
 */
#include "MdiWindowActions.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace ui {

namespace {

// Only visible, non-minimized windows are arranged; minimized ones keep their place.
QList<QMdiSubWindow*> arrangeable(QMdiArea* area)
{
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized())
            list << sub;
    return list;
}

// Lays the windows out in equal strips, across (side by side) or down (one above the other).
void tile(QMdiArea* area, bool sideBySide)
{
    if (!area)
        return;
    const QList<QMdiSubWindow*> windows = arrangeable(area);
    if (windows.isEmpty())
        return;
    const QRect space = area->viewport()->rect();
    const int n = int(windows.size());
    // Each edge is computed from i/n of the total, so the strips always fill the space exactly.
    // Example: width 1000 and n=3 give lefts 0, 333 and 666, and widths 333, 333 and 334.
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows.at(i);
        // A maximized window is restored to normal before its geometry is set.
        if (sub->isMaximized())
            sub->showNormal();
        QRect r;
        if (sideBySide) {
            const int left = space.width() * i / n;
            r = QRect(left, 0, space.width() * (i + 1) / n - left, space.height());
        } else {
            const int top = space.height() * i / n;
            r = QRect(0, top, space.width(), space.height() * (i + 1) / n - top);
        }
        sub->setGeometry(r);
    }
}

} // namespace

// With no parent given, the area owns this object; the actions are children of this object.
MdiWindowActions::MdiWindowActions(QMdiArea* area, QObject* parent)
    : QObject(parent ? parent : area), area_(area),
      cascade_(new QAction(QStringLiteral("层叠窗口"), this)),
      tileVertical_(new QAction(QStringLiteral("纵向平铺窗口"), this)),
      tileHorizontal_(new QAction(QStringLiteral("横向平铺窗口"), this)),
      minimizeAll_(new QAction(QStringLiteral("全部最小化"), this))
{
    connect(cascade_, &QAction::triggered, this, [this] {
        if (area_)
            area_->cascadeSubWindows();
    });
    connect(tileVertical_, &QAction::triggered, this, [this] { tileSideBySide(area_); });
    connect(tileHorizontal_, &QAction::triggered, this, [this] { tileOneAboveOther(area_); });
    connect(minimizeAll_, &QAction::triggered, this, [this] { minimizeAllWindows(area_); });
    if (area_) {
        connect(area_, &QMdiArea::subWindowActivated, this, &MdiWindowActions::updateEnabled);
        // Sub-windows are children of the viewport: their arrival and departure show up there.
        viewport_ = area_->viewport();
        viewport_->installEventFilter(this);
        // Sub-windows that already exist get the filter here; later ones get it through
        // ChildAdded.
        for (QMdiSubWindow* sub : area_->subWindowList())
            sub->installEventFilter(this);
    }
    updateEnabled();
}

void MdiWindowActions::tileSideBySide(QMdiArea* area)
{
    tile(area, true);
}

void MdiWindowActions::tileOneAboveOther(QMdiArea* area)
{
    tile(area, false);
}

void MdiWindowActions::minimizeAllWindows(QMdiArea* area)
{
    if (!area)
        return;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (!sub->isHidden())
            sub->showMinimized();
}

void MdiWindowActions::updateEnabled()
{
    update(nullptr);
}

void MdiWindowActions::update(const QObject* leaving)
{
    // The viewport's children, not the area's list: the sub-windows hide while the area is
    // destroyed, and the area may then no longer be asked anything.
    bool any = false;
    if (viewport_)
        for (QObject* child : viewport_->children())
            if (const auto* sub = qobject_cast<const QMdiSubWindow*>(child); sub && sub != leaving && !sub->isHidden())
                any = true;
    for (QAction* a : {cascade_, tileVertical_, tileHorizontal_, minimizeAll_})
        a->setEnabled(any);
}

bool MdiWindowActions::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (viewport_ && watched == viewport_)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    case QEvent::ChildRemoved:
        if (viewport_ && watched == viewport_)
            update(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        update(nullptr);
        break;
    default:
        break;
    }
    // Events are only observed and never consumed.
    return false;
}

} // namespace ui
