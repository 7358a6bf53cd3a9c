#pragma once

#include <QFileDialog>
#include <QString>

class QAbstractFileIconProvider;

namespace ui {

// Every file dialog of the program: Qt's own dialog (a native one would look into the files
// itself), with file types and icons told by the names alone. Working out a type from a file's
// contents opens and closes it, and closing any descriptor of a database file drops every lock
// this process holds on it: another program would then delete the write-ahead log a live
// connection still writes to. Nothing the dialog lists is opened.
class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    FileDialog(QWidget* owner, const QString& caption, const QString& filter, const QString& folder = QString());

    // The file to open, or empty when the user cancelled.
    static QString openFileName(QWidget* owner, const QString& caption, const QString& filter);

    // The file to write, or empty when the user cancelled. askOverwrite false: the caller asks
    // or replaces the file itself. preset: the name offered.
    static QString saveFileName(QWidget* owner, const QString& caption, const QString& filter, bool askOverwrite = true,
                                const QString& defaultSuffix = QString(), const QString& preset = QString());

    // The provider the dialogs use: types and icons by name, never by contents.
    static QAbstractFileIconProvider* namesOnly();

    // Why a file cannot be saved under this name (a wildcard such as * or ? is a pattern, not a
    // name); empty when it can.
    static QString nameProblem(const QString& path);

    // A name the save dialog refuses keeps the dialog open, with the reason shown.
    void accept() override;
};

} // namespace ui
