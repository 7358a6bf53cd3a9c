/*
 * Gives every file dialog Qt's widget-based dialog and an icon provider that decides icons and
 * type labels from QFileInfo attributes and the name alone. A single shared provider comes from
 * namesOnly and is set on each dialog. openFileName and saveFileName build a dialog, run it
 * modally and return the first selected path. In save mode accept refuses a file name containing a
 * wildcard, keeping the dialog open with a warning from nameProblem.
 */
#include "FileDialog.h"

#include "Messages.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace ui {

namespace {

// QAbstractFileIconProvider and QFileIconProvider ask the MIME database for a file's type, which
// reads the file when its name does not settle it (goods.db-wal, goods.db-shm).
class NamesOnlyProvider final : public QAbstractFileIconProvider {
public:
    // Qt skips looking inside folders for custom icons with this option.
    NamesOnlyProvider() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(IconType type) const override
    {
        // Without an application style there is nothing to draw from, so the icon is null.
        QStyle* style = QApplication::style();
        if (!style)
            return {};
        switch (type) {
        case Computer: return style->standardIcon(QStyle::SP_ComputerIcon);
        case Desktop: return style->standardIcon(QStyle::SP_DesktopIcon);
        case Trashcan: return style->standardIcon(QStyle::SP_TrashIcon);
        case Network: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case Drive: return style->standardIcon(QStyle::SP_DriveHDIcon);
        case Folder: return style->standardIcon(QStyle::SP_DirIcon);
        case File: break;
        }
        return style->standardIcon(QStyle::SP_FileIcon);
    }

    // Decided from QFileInfo's root and folder tests only, never from the file's type.
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        return icon(File);
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("驱动器");
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        // The suffix is what follows the last dot: goods.db-wal gives DB-WAL followed by the word
        // for file.
        return suffix.isEmpty() ? QStringLiteral("文件") : QStringLiteral("%1 文件").arg(suffix.toUpper());
    }
};

} // namespace

QAbstractFileIconProvider* FileDialog::namesOnly()
{
    // Never deleted: the dialogs' models ask it until they are gone, whatever the order at exit.
    static NamesOnlyProvider* provider = new NamesOnlyProvider;
    return provider;
}

FileDialog::FileDialog(QWidget* owner, const QString& caption, const QString& filter, const QString& folder)
    : QFileDialog(owner, caption, folder, filter)
{
    // The provider only applies to Qt's own dialog.
    setOption(DontUseNativeDialog);
    setIconProvider(namesOnly());
}

QString FileDialog::nameProblem(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last path component is checked, so a wildcard in a folder name passes.
    if (name.contains(u'*') || name.contains(u'?'))
        return QStringLiteral("“%1”含有通配符“*”或“?”，不能用作文件名，请另取一个名字。").arg(name);
    return {};
}

void FileDialog::accept()
{
    if (acceptMode() == AcceptSave) {
        const QStringList files = selectedFiles();
        // A selected folder is passed on so that the dialog can enter it.
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            if (const QString why = nameProblem(files.first()); !why.isEmpty()) {
                Messages::instance().dialog(this, why, Icon::Warning, Button::Ok);
                return;
            }
        }
    }
    QFileDialog::accept();
}

QString FileDialog::openFileName(QWidget* owner, const QString& caption, const QString& filter)
{
    FileDialog dialog(owner, caption, filter);
    dialog.setFileMode(ExistingFile);
    // Cancel and an empty selection both give an empty string.
    if (dialog.exec() != Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString FileDialog::saveFileName(QWidget* owner, const QString& caption, const QString& filter, bool askOverwrite,
                                 const QString& defaultSuffix, const QString& preset)
{
    FileDialog dialog(owner, caption, filter);
    dialog.setAcceptMode(AcceptSave);
    dialog.setFileMode(AnyFile);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    // Qt's overwrite question is turned off when the caller asks itself.
    dialog.setOption(DontConfirmOverwrite, !askOverwrite);
    if (dialog.exec() != Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace ui
