#include "SaveFile.h"

#include "FileDialog.h"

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
    return FileDialog::saveFileName(owner, QString(), filter, false);
}

void setSaveFileChooser(SaveFileChooser chooser)
{
    installed() = std::move(chooser);
}

} // namespace ui
