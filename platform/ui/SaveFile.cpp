#include "SaveFile.h"

#include "FileDialog.h"
#include "Messages.h"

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
    // The dialog asks no overwrite question: the export replaces a file of that name.
    const QString chosen = installed() ? installed()(owner, filter) : FileDialog::saveFileName(owner, QString(), filter, false);
    // The dialog refuses such a name itself; whatever answered, no file is written under one.
    if (const QString why = FileDialog::nameProblem(chosen); !chosen.isEmpty() && !why.isEmpty()) {
        Messages::instance().dialog(owner, why, Icon::Warning, Button::Ok);
        return {};
    }
    return chosen;
}

void setSaveFileChooser(SaveFileChooser chooser)
{
    installed() = std::move(chooser);
}

} // namespace ui
