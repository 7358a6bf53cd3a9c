#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

// The save-file dialog as a seam: the program shows the real dialog, a test answers with a path.
// An empty answer means the user cancelled. A name with a wildcard is refused with a message and
// taken as cancelled: no file is written.
using SaveFileChooser = std::function<QString(QWidget* owner, const QString& filter)>;

QString chooseSaveFile(QWidget* owner, const QString& filter);
// Installs a chooser; an empty one restores the real dialog.
void setSaveFileChooser(SaveFileChooser chooser);

} // namespace ui
