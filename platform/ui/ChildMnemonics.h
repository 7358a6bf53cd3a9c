#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QEvent;
class QMdiArea;

namespace ui {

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
