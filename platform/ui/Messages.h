#pragma once

#include <QFlags>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace ui {

enum class Icon { None, Information, Warning, Error, Question };

enum class Button { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// Every message, question and error box of the program goes through this one seam. The program
// installs real dialogs; tests install ScriptedMessages and read back what was shown.
class Messages {
public:
    virtual ~Messages() = default;

    // A Windows-style message box with a caption, an icon and buttons of the caller's choice;
    // detail, when given, is the box's detailed text (the cause behind the message).
    virtual Button box(QWidget* owner, const QString& text, const QString& caption, Icon icon, Buttons buttons,
                       const QString& detail = {}) = 0;
    // The platform's message dialog: the caption follows from the icon (警告, 错误, 信息, 确认).
    virtual Button dialog(QWidget* owner, const QString& text, Icon icon, Buttons buttons) = 0;
    // A plain message with the application's title and an OK button.
    virtual void plain(QWidget* owner, const QString& text) = 0;
    // The application's standard error box for a failure no handler caught.
    virtual void error(QWidget* owner, const QString& text) = 0;

    static Messages& instance();
    // Installs a seam (not owned); nullptr restores the real dialogs.
    static void install(Messages* messages);
};

// Caption the platform's message dialog shows for an icon.
QString dialogCaption(Icon icon);

// Runs a handler the way the application's event loop does: a silent Abort ends it quietly, any
// other failure shows its text in the standard error box. Returns false when it failed.
bool guarded(QWidget* owner, const std::function<void()>& handler);
// The text the standard error box shows for an exception.
QString errorText(const std::exception& e);
// Shows a caught failure by the same rule: nothing for Abort, else the standard error box.
void showFailure(QWidget* owner, std::exception_ptr failure);

// The caption of the boxes that have none of their own (the program's title). Kept apart from
// Qt's display name, which the toolkit would append to every window's title.
void setApplicationTitle(const QString& title);
// That caption: the title set, else the application's name.
QString applicationTitle();

} // namespace ui
