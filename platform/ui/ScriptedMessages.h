#pragma once

#include "Messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace ui {

// What tests see of a message: which form, its text, caption, icon and buttons, and the answer.
struct ShownMessage {
    enum Kind { Box, Dialog, Plain, Error } kind;
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons;
    Button answer = Button::None;
    QString detail;
};

// Answers questions from a script and records every message. Installs itself while it lives.
// A question without a scripted answer gets the first of Ok, Yes, No, Cancel that it offers.
// A message with a single button asks nothing and leaves the script alone.
class ScriptedMessages : public Messages {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    void answer(Button next) { answers_ << next; }
    const QList<ShownMessage>& shown() const { return shown_; }
    QStringList texts() const;
    const ShownMessage& last() const { return shown_.last(); }
    void clear() { shown_.clear(); }
    int pendingAnswers() const { return int(answers_.size()); }

    Button box(QWidget* owner, const QString& text, const QString& caption, Icon icon, Buttons buttons,
               const QString& detail = {}) override;
    Button dialog(QWidget* owner, const QString& text, Icon icon, Buttons buttons) override;
    void plain(QWidget* owner, const QString& text) override;
    void error(QWidget* owner, const QString& text) override;

    // Called with each message as it is shown (a test may act on the window while a box is up).
    std::function<void(const ShownMessage&)> onShown;

private:
    Button take(Buttons offered);
    QList<Button> answers_;
    QList<ShownMessage> shown_;
    Messages* previous_ = nullptr;
};

} // namespace ui
