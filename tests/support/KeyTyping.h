#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// Types text as the window system delivers keys: each press and release goes to the window, which
// hands it to its focus widget or to the popup open at that moment, `delay` ms after the last key
// (a barcode scanner types at 10; 0 is no wait at all, not even for the events posted meanwhile).
inline void typeIntoWindow(QWidget* anyWidgetOfWindow, const QString& text, int delay)
{
    QWindow* window = anyWidgetOfWindow->window()->windowHandle();
    QVERIFY(window);
    for (QChar c : text) {
        QVERIFY(c.unicode() < 0x80);
        QTest::keyClick(window, char(c.unicode()), Qt::NoModifier, delay);
    }
}

// A key such as Enter or Tab, delivered the same way.
inline void pressInWindow(QWidget* anyWidgetOfWindow, Qt::Key key, int delay = 0)
{
    QTest::keyClick(anyWidgetOfWindow->window()->windowHandle(), key, Qt::NoModifier, delay);
}

} // namespace testsupport
