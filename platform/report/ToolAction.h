#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QToolBar>

namespace report {

// A tool bar action with its shortcut. Tool buttons show no underlined letter of their own, so
// "(&X)" in the text becomes Alt+X beside the given key.
inline QAction* addToolAction(QToolBar* bar, const QString& text, const QKeySequence& key)
{
    QAction* a = bar->addAction(text);
    const int amp = text.indexOf(QLatin1String("(&"));
    QList<QKeySequence> keys;
    if (!key.isEmpty())
        keys << key;
    if (amp >= 0)
        keys << QKeySequence(QStringLiteral("Alt+") + text.at(amp + 2));
    a->setShortcuts(keys);
    return a;
}

} // namespace report
