#include "SaveFile.h"

#include <QFileDialog>

namespace ui {

namespace {

SaveFileChooser& installed()
{
    static SaveFileChooser chooser;
    return chooser;
}

} // namespace

QString chooseSaveFile(QWidget* owner, const QString& filter)
{
    if (installed())
        return installed()(owner, filter);
    // The dialog asks no overwrite question: the export replaces a file of that name.
    return QFileDialog::getSaveFileName(owner, QString(), QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

void setSaveFileChooser(SaveFileChooser chooser)
{
    installed() = std::move(chooser);
}

} // namespace ui
