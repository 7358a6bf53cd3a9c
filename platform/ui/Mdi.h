#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QAction;
class QEvent;
class QMdiArea;
class QWidget;

namespace ui {

// The window shown in a sub-window of the area whose object name equals formName, compared whole
// and without regard to case; nullptr when none.
QWidget* findMdiChild(QMdiArea* area, const QString& formName);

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

// Alt+letter while a sub-window of the area is active presses that window's own button with the
// letter underlined, before the main window's menu bar sees the key (Alt+S saves in a window
// whose 保存 button is underlined S, instead of opening the menu with the same letter).
class ChildMnemonics : public QObject {
    Q_OBJECT
public:
    explicit ChildMnemonics(QMdiArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* buttonFor(const QEvent* event) const;
    QPointer<QMdiArea> area_;
};

} // namespace ui
