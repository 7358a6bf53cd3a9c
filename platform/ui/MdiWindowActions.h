#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QEvent;
class QMdiArea;
class QWidget;

namespace ui {

// The four standard window commands of an MDI area. They are enabled only while at least one
// sub-window is open (not closed or hidden).
class MdiWindowActions : public QObject {
    Q_OBJECT
public:
    explicit MdiWindowActions(QMdiArea* area, QObject* parent = nullptr); // parent: the area when null

    QAction* cascade() const { return cascade_; }
    QAction* tileVertical() const { return tileVertical_; }     // side by side
    QAction* tileHorizontal() const { return tileHorizontal_; } // one above the other
    QAction* minimizeAll() const { return minimizeAll_; }

    // Arrangements, also usable without the actions.
    static void tileSideBySide(QMdiArea* area);
    static void tileOneAboveOther(QMdiArea* area);
    static void minimizeAllWindows(QMdiArea* area);

    void updateEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(const QObject* leaving);

    QPointer<QMdiArea> area_;
    QPointer<QWidget> viewport_;
    QAction* cascade_;
    QAction* tileVertical_;
    QAction* tileHorizontal_;
    QAction* minimizeAll_;
};

} // namespace ui
