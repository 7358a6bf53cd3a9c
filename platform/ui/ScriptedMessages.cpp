/*
 * Test implementation of Messages: it installs itself on construction, records each message as a
 * ShownMessage and answers from a queue of scripted buttons. Each form builds a record, gets its
 * answer from take() (box, dialog) or fixes it at Ok (plain, error), appends it to shown_, then
 * calls onShown.
 */
#include "ScriptedMessages.h"

#include <QtGlobal>

namespace ui {

ScriptedMessages::ScriptedMessages()
{
    // Remembered so the destructor can reinstall whatever was active before, which lets instances
    // nest.
    previous_ = &instance();
    install(this);
}

ScriptedMessages::~ScriptedMessages()
{
    // Restores only while still installed, so an instance installed later on top is not displaced.
    if (&instance() == this)
        install(previous_);
}

QStringList ScriptedMessages::texts() const
{
    QStringList list;
    for (const ShownMessage& m : shown_)
        list << m.text;
    return list;
}

Button ScriptedMessages::take(Buttons offered)
{
    if (!offered)
        offered = Button::Ok;
    // A message with one button asks nothing, so it leaves the script alone.
    const bool choice = offered != Buttons(Button::Ok) && offered != Buttons(Button::Yes)
        && offered != Buttons(Button::No) && offered != Buttons(Button::Cancel);
    if (choice && !answers_.isEmpty()) {
        const Button next = answers_.takeFirst();
        // An answer that is not offered is still consumed, and the default choice below is used
        // after the warning.
        if (offered.testFlag(next))
            return next;
        qWarning("ScriptedMessages: the scripted answer %d is not among the buttons offered", int(next));
    }
    // Default choice: Yes|No|Cancel gives Yes, and No|Cancel gives No.
    for (Button b : {Button::Ok, Button::Yes, Button::No, Button::Cancel})
        if (offered.testFlag(b))
            return b;
    return Button::Ok;
}

Button ScriptedMessages::box(QWidget*, const QString& text, const QString& caption, Icon icon, Buttons buttons,
                             const QString& detail)
{
    ShownMessage m{ShownMessage::Box, text, caption, icon, buttons, take(buttons), detail};
    shown_ << m;
    if (onShown)
        onShown(m);
    return m.answer;
}

Button ScriptedMessages::dialog(QWidget*, const QString& text, Icon icon, Buttons buttons)
{
    ShownMessage m{ShownMessage::Dialog, text, dialogCaption(icon), icon, buttons, take(buttons), {}};
    shown_ << m;
    if (onShown)
        onShown(m);
    return m.answer;
}

void ScriptedMessages::plain(QWidget*, const QString& text)
{
    ShownMessage m{ShownMessage::Plain, text, applicationTitle(), Icon::None, Button::Ok, Button::Ok, {}};
    shown_ << m;
    if (onShown)
        onShown(m);
}

void ScriptedMessages::error(QWidget*, const QString& text)
{
    ShownMessage m{ShownMessage::Error, text, applicationTitle(), Icon::Error, Button::Ok, Button::Ok, {}};
    shown_ << m;
    if (onShown)
        onShown(m);
}

} // namespace ui
