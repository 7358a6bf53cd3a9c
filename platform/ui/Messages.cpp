/*
 * Supplies the default Messages implementation on QMessageBox and the shared helpers for captions,
 * error text and guarded calls. instance() returns the installed seam if there is one, else a
 * static DialogMessages. dialog, plain and error all go through box, which adds the requested
 * buttons in table order, makes the first one the default, and sets the escape button by
 * escapeAnswer. guarded catches anything a handler throws and passes it through showFailure to
 * instance().error.
 */
#include "Messages.h"

#include <QCoreApplication>

#include "Errors.h"

#include <QGuiApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>
#include <QStringList>

namespace ui {

namespace {

struct ButtonText {
    Button button;
    QMessageBox::ButtonRole role;
    const char* text;
};

// Order of the buttons on the box, and their Chinese captions.
const ButtonText buttonTexts[] = {
    {Button::Ok, QMessageBox::AcceptRole, "确定"},
    {Button::Yes, QMessageBox::YesRole, "是"},
    {Button::No, QMessageBox::NoRole, "否"},
    {Button::Cancel, QMessageBox::RejectRole, "取消"},
};

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A function-local static, created on first use.
QString& titleStore()
{
    static QString title;
    return title;
}

// The button Esc and the close box answer with: Cancel, else No, else the only button there is.
Button escapeAnswer(Buttons buttons)
{
    if (buttons.testFlag(Button::Cancel))
        return Button::Cancel;
    if (buttons.testFlag(Button::No))
        return Button::No;
    if (buttons.testFlag(Button::Ok))
        return Button::Ok;
    return Button::Yes;
}

class DialogMessages : public Messages {
public:
    Button box(QWidget* owner, const QString& text, const QString& caption, Icon icon, Buttons buttons,
               const QString& detail = {}) override
    {
        // An empty set of flags would give a box without buttons, so Ok is used instead.
        if (!buttons)
            buttons = Button::Ok;
        QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, owner);
        if (!detail.isEmpty())
            box.setDetailedText(detail);
        // A short text makes a narrow box whose title bar cuts its caption: keep room for the
        // caption beside the window manager's icon and buttons.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            // Example: a caption 200 px wide gives a spacer of 200*5/4 + 160 = 410 px, spanning
            // every column in a new bottom row.
            const int room = box.fontMetrics().horizontalAdvance(caption) * 5 / 4 + 160;
            grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                          1, grid->columnCount());
        }
        QList<QPair<QAbstractButton*, Button>> made;
        for (const ButtonText& b : buttonTexts) {
            if (!buttons.testFlag(b.button))
                continue;
            QPushButton* pb = box.addButton(QString::fromUtf8(b.text), b.role);
            made << qMakePair(static_cast<QAbstractButton*>(pb), b.button);
            // The first requested button in table order becomes the default; for example, Yes|No
            // defaults to Yes.
            if (made.size() == 1)
                box.setDefaultButton(pb);
        }
        const Button escape = escapeAnswer(buttons);
        for (const auto& [widget, button] : made)
            if (button == escape)
                box.setEscapeButton(widget);
        box.exec();
        for (const auto& [widget, button] : made)
            if (box.clickedButton() == widget)
                return button;
        // When no button was clicked, as when the box is closed by the window manager, the escape
        // answer is returned.
        return escape;
    }

    Button dialog(QWidget* owner, const QString& text, Icon icon, Buttons buttons) override
    {
        return box(owner, text, dialogCaption(icon), icon, buttons);
    }

    void plain(QWidget* owner, const QString& text) override
    {
        box(owner, text, applicationTitle(), Icon::None, Button::Ok);
    }

    void error(QWidget* owner, const QString& text) override
    {
        box(owner, text, applicationTitle(), Icon::Error, Button::Ok);
    }
};

// The installed seam is not owned; install(nullptr) returns to the dialogs.
Messages* installed = nullptr;

} // namespace

Messages& Messages::instance()
{
    static DialogMessages dialogs;
    return installed ? *installed : dialogs;
}

void Messages::install(Messages* messages)
{
    installed = messages;
}

QString dialogCaption(Icon icon)
{
    switch (icon) {
    case Icon::Warning:
        return QStringLiteral("警告");
    case Icon::Error:
        return QStringLiteral("错误");
    case Icon::Information:
        return QStringLiteral("信息");
    case Icon::Question:
        return QStringLiteral("确认");
    case Icon::None:
        break;
    }
    return applicationTitle();
}

QString errorText(const std::exception& e)
{
    // The platform's own exceptions give their message() rather than what().
    if (const auto* own = dynamic_cast<const db::Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

void showFailure(QWidget* owner, std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        // Rethrowing lets the catch clauses sort the failure by type: Abort shows nothing, while a
        // std::exception shows its text.
        std::rethrow_exception(failure);
    } catch (const db::Abort&) {
    } catch (const std::exception& e) {
        Messages::instance().error(owner, errorText(e));
    } catch (...) {
        Messages::instance().error(owner, QStringLiteral("发生未知错误"));
    }
}

bool guarded(QWidget* owner, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        // Catches every type, including non-std exceptions, which get the generic unknown-error
        // text.
        showFailure(owner, std::current_exception());
    }
    return false;
}

void setApplicationTitle(const QString& title)
{
    titleStore() = title;
}

QString applicationTitle()
{
    // An empty stored title falls back to Qt's application name.
    return titleStore().isEmpty() ? QCoreApplication::applicationName() : titleStore();
}

} // namespace ui
