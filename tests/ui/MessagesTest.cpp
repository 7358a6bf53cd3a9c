/*
 * Tests the Messages service through ScriptedMessages. While alive, a ScriptedMessages replaces
 * Messages::instance(), records each message as a ShownMessage (kind, text, caption, icon,
 * buttons, answer) and answers from a queue of scripted buttons. Covered here: default answers,
 * the caption each form uses, nesting of scripted instances, and ui::guarded turning thrown errors
 * into one error message. Also covered: ui::Application showing errors thrown from event handlers,
 * and, in realBoxes, the real QMessageBox dialogs driven by a timer.
 */
#include "Application.h"
#include "Errors.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "QtTestMain.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using ui::Button;
using ui::Buttons;
using ui::Icon;
using ui::ScriptedMessages;
using ui::ShownMessage;

// QTest data columns and QFETCH need these types declared as metatypes.
Q_DECLARE_METATYPE(ui::Buttons)
Q_DECLARE_METATYPE(ui::Button)
Q_DECLARE_METATYPE(ui::Icon)

class MessagesTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedAnswers_data();
    void scriptedAnswers();
    void recordsEveryForm();
    void singleButtonLeavesTheScriptAlone();
    void installsWhileItLives();
    void dialogCaptions();
    void guardedRule_data();
    void guardedRule();
    void applicationShowsWhatHandlersDropped();
    void realBoxes_data();
    void realBoxes();
};

void MessagesTest::scriptedAnswers_data()
{
    QTest::addColumn<Buttons>("offered");
    QTest::addColumn<QList<Button>>("script");
    QTest::addColumn<Button>("expected");
    // Unscripted answers, as these rows expect: Ok for Ok|Cancel, Yes for Yes|No|Cancel and No for
    // No|Cancel. Cancel is never the unscripted answer here.
    QTest::newRow("ok-cancel unscripted") << Buttons(Button::Ok | Button::Cancel) << QList<Button>{} << Button::Ok;
    QTest::newRow("yes-no-cancel unscripted") << (Button::Yes | Button::No | Button::Cancel) << QList<Button>{} << Button::Yes;
    QTest::newRow("no-cancel unscripted") << (Button::No | Button::Cancel) << QList<Button>{} << Button::No;
    QTest::newRow("scripted cancel") << (Button::Ok | Button::Cancel) << QList<Button>{Button::Cancel} << Button::Cancel;
    QTest::newRow("scripted no") << (Button::Yes | Button::No) << QList<Button>{Button::No} << Button::No;
}

void MessagesTest::scriptedAnswers()
{
    QFETCH(Buttons, offered);
    QFETCH(QList<Button>, script);
    QFETCH(Button, expected);
    ScriptedMessages messages;
    for (Button b : script)
        messages.answer(b);
    QCOMPARE(ui::Messages::instance().box(nullptr, QStringLiteral("问"), QStringLiteral("询问"), Icon::Question, offered), expected);
    QCOMPARE(messages.last().answer, expected);
    // The multi-button box used up the one scripted answer, and when none was queued nothing is
    // left either.
    QCOMPARE(messages.pendingAnswers(), 0);
}

void MessagesTest::recordsEveryForm()
{
    ScriptedMessages messages;
    QList<ShownMessage::Kind> seenInHandler;
    // onShown is called for each message as it is recorded, so the handler sees the kinds in the
    // order shown.
    messages.onShown = [&](const ShownMessage& m) { seenInHandler << m.kind; };
    auto& shown = ui::Messages::instance();
    shown.box(nullptr, QStringLiteral("甲"), QStringLiteral("确认删除"), Icon::Warning, Button::Ok | Button::Cancel);
    shown.dialog(nullptr, QStringLiteral("乙"), Icon::Question, Button::Yes | Button::No);
    shown.plain(nullptr, QStringLiteral("丙"));
    shown.error(nullptr, QStringLiteral("丁"));

    QCOMPARE(messages.texts(), QStringList({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")}));
    const QList<ShownMessage>& m = messages.shown();
    QCOMPARE(m[0].kind, ShownMessage::Box);
    QCOMPARE(m[0].caption, QStringLiteral("确认删除"));
    QCOMPARE(m[0].icon, Icon::Warning);
    QCOMPARE(m[0].buttons, Button::Ok | Button::Cancel);
    QCOMPARE(m[1].kind, ShownMessage::Dialog);
    // dialog takes no caption argument; its caption follows the icon, and Question gives 确认, as
    // dialogCaption does.
    QCOMPARE(m[1].caption, QStringLiteral("确认"));
    QCOMPARE(m[2].kind, ShownMessage::Plain);
    // plain and error use the caption goods, the same one dialogCaption gives Icon::None.
    QCOMPARE(m[2].caption, QStringLiteral("goods"));
    QCOMPARE(m[2].buttons, Buttons(Button::Ok));
    QCOMPARE(m[3].kind, ShownMessage::Error);
    QCOMPARE(m[3].icon, Icon::Error);
    QCOMPARE(m[3].caption, QStringLiteral("goods"));
    QCOMPARE(seenInHandler, QList<ShownMessage::Kind>({ShownMessage::Box, ShownMessage::Dialog, ShownMessage::Plain, ShownMessage::Error}));
}

void MessagesTest::singleButtonLeavesTheScriptAlone()
{
    ScriptedMessages messages;
    // The queued Cancel must survive the single-button dialog and plain message and go to the
    // following box.
    messages.answer(Button::Cancel);
    ui::Messages::instance().dialog(nullptr, QStringLiteral("已保存"), Icon::Information, Button::Ok);
    ui::Messages::instance().plain(nullptr, QStringLiteral("完成"));
    QCOMPARE(messages.pendingAnswers(), 1);
    QCOMPARE(ui::Messages::instance().box(nullptr, QStringLiteral("删除吗？"), QStringLiteral("确认删除"), Icon::Warning,
                                          Button::Ok | Button::Cancel),
             Button::Cancel);
}

void MessagesTest::installsWhileItLives()
{
    ui::Messages* real = &ui::Messages::instance();
    {
        ScriptedMessages outer;
        // Each ScriptedMessages installs itself on construction. The inner one takes over from the
        // outer, and its destruction puts the outer back. The message went to inner, so outer's
        // record stays empty.
        QCOMPARE(&ui::Messages::instance(), static_cast<ui::Messages*>(&outer));
        {
            ScriptedMessages inner;
            ui::Messages::instance().plain(nullptr, QStringLiteral("里"));
            QCOMPARE(inner.shown().size(), 1);
        }
        QCOMPARE(&ui::Messages::instance(), static_cast<ui::Messages*>(&outer));
        QVERIFY(outer.shown().isEmpty());
    }
    // Once both scripted instances are gone, the original instance is back.
    QCOMPARE(&ui::Messages::instance(), real);
}

void MessagesTest::dialogCaptions()
{
    QCOMPARE(ui::dialogCaption(Icon::Warning), QStringLiteral("警告"));
    QCOMPARE(ui::dialogCaption(Icon::Error), QStringLiteral("错误"));
    QCOMPARE(ui::dialogCaption(Icon::Information), QStringLiteral("信息"));
    QCOMPARE(ui::dialogCaption(Icon::Question), QStringLiteral("确认"));
    QCOMPARE(ui::dialogCaption(Icon::None), QStringLiteral("goods"));
}

void MessagesTest::guardedRule_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("errorShown"); // empty: nothing shown
    QTest::newRow("no failure") << 0 << true << QString();
    QTest::newRow("silent abort") << 1 << false << QString();
    QTest::newRow("own exception") << 2 << false << QStringLiteral("库存不足");
    QTest::newRow("database error") << 3 << false << QStringLiteral("保存失败");
    QTest::newRow("std exception in UTF-8") << 4 << false << QStringLiteral("磁盘已满");
    QTest::newRow("anything else") << 5 << false << QStringLiteral("发生未知错误");
}

void MessagesTest::guardedRule()
{
    QFETCH(int, kind);
    QFETCH(bool, succeeds);
    QFETCH(QString, errorShown);
    ScriptedMessages messages;
    // guarded returns true when the lambda returns normally and false when it throws. It shows one
    // error message for every failure except the silent abort.
    const bool result = ui::guarded(nullptr, [kind] {
        switch (kind) {
        case 1:
            // The test expects abortSilently to leave by throwing. Falling through to case 2 would
            // show a message, and this row expects none.
            db::abortSilently();
        case 2:
            throw db::Exception(QStringLiteral("库存不足"));
        case 3:
            // Only the message text is expected on screen; the details map passed with the error
            // does not appear in it.
            throw db::DatabaseError(QStringLiteral("保存失败"), {{QStringLiteral("constraint"), QStringLiteral("2067")}});
        case 4:
            // what() gives bytes, and the row expects them decoded as UTF-8 into 磁盘已满.
            throw std::runtime_error("磁盘已满");
        case 5:
            // A thrown int is no exception class at all; the row expects the generic unknown-error
            // text for it.
            throw 42;
        default:
            break;
        }
    });
    QCOMPARE(result, succeeds);
    if (errorShown.isEmpty()) {
        QVERIFY(messages.shown().isEmpty());
    } else {
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.last().kind, ShownMessage::Error);
        QCOMPARE(messages.last().text, errorShown);
    }
}

// A handler that throws inside the event loop meets the standard error box; Abort stays silent and
// the program goes on.
void MessagesTest::applicationShowsWhatHandlersDropped()
{
    // The test program's application object must be a ui::Application, because that is what
    // catches exceptions thrown out of handlers here.
    QVERIFY(qobject_cast<ui::Application*>(qApp));
    ScriptedMessages messages;
    QPushButton button(QStringLiteral("保存"));
    int clicks = 0;
    bool abort = false;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (abort)
            db::abortSilently();
        // With abort false, the handler throws db::Exception through the event loop, and the
        // application shows its text as an error message.
        throw db::Exception(QStringLiteral("编号不能为空"));
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("编号不能为空")});
    QCOMPARE(messages.last().kind, ShownMessage::Error);

    abort = true;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    // The second click ran the handler, but the silent abort added no message.
    QCOMPARE(messages.shown().size(), 1);
}

void MessagesTest::realBoxes_data()
{
    // form selects which Messages call is made below; the other columns describe the box that call
    // should raise.
    QTest::addColumn<int>("form"); // 0 box, 1 dialog, 2 error, 3 plain
    QTest::addColumn<Buttons>("offered");
    // An empty press sends Escape, which the Ok|Cancel row expects to answer Cancel.
    QTest::addColumn<QString>("press"); // button text to click; empty: Esc
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<Button>("expected");
    QTest::newRow("box, No clicked") << 0 << (Button::Yes | Button::No | Button::Cancel) << QStringLiteral("否")
                                     << QStringLiteral("询问") << int(QMessageBox::Question)
                                     << QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")} << Button::No;
    QTest::newRow("box, Esc is Cancel") << 0 << (Button::Ok | Button::Cancel) << QString() << QStringLiteral("确认删除")
                                        << int(QMessageBox::Question)
                                        << QStringList{QStringLiteral("确定"), QStringLiteral("取消")} << Button::Cancel;
    QTest::newRow("dialog, warning") << 1 << Buttons(Button::Ok) << QStringLiteral("确定") << QStringLiteral("警告")
                                     << int(QMessageBox::Warning) << QStringList{QStringLiteral("确定")} << Button::Ok;
    QTest::newRow("error box") << 2 << Buttons(Button::Ok) << QStringLiteral("确定") << QStringLiteral("goods")
                               << int(QMessageBox::Critical) << QStringList{QStringLiteral("确定")} << Button::Ok;
    QTest::newRow("plain") << 3 << Buttons(Button::Ok) << QStringLiteral("确定") << QStringLiteral("goods")
                           << int(QMessageBox::NoIcon) << QStringList{QStringLiteral("确定")} << Button::Ok;
}

// The real dialogs: Chinese buttons, the caption and icon of each form, the answer of the button
// pressed. A timer plays the user while the box runs its own loop.
void MessagesTest::realBoxes()
{
    QFETCH(int, form);
    QFETCH(Buttons, offered);
    QFETCH(QString, press);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QStringList, buttonTexts);
    QFETCH(Button, expected);

    QWidget owner;
    owner.show();
    QString seenCaption;
    QStringList seenButtons;
    int seenIcon = -1;
    QWidget* seenParent = nullptr;
    // A zero-delay single shot fires once the modal box's own event loop runs. It reads the active
    // modal QMessageBox's title, icon, parent and button texts, then clicks the button whose text
    // equals press, or sends Escape.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no modal message box is up, the seen values keep their defaults (empty, -1, null),
        // and the comparisons below fail.
        if (!box)
            return;
        seenCaption = box->windowTitle();
        seenIcon = int(box->icon());
        seenParent = box->parentWidget();
        for (QAbstractButton* b : box->buttons())
            seenButtons << b->text();
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    Button answer = Button::None;
    auto& real = ui::Messages::instance();
    switch (form) {
    case 0:
        answer = real.box(&owner, QStringLiteral("要保存吗？"), caption, Icon::Question, offered);
        break;
    case 1:
        answer = real.dialog(&owner, QStringLiteral("数量不能为空"), Icon::Warning, offered);
        break;
    case 2:
        real.error(&owner, QStringLiteral("保存失败"));
        // error and plain return no answer, so Ok is set here to match the expected column.
        answer = Button::Ok;
        break;
    default:
        real.plain(&owner, QStringLiteral("完成"));
        answer = Button::Ok;
        break;
    }
    QCOMPARE(answer, expected);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenParent, &owner);
    // Both lists are sorted, so the check covers which button texts appear and not their order.
    seenButtons.sort();
    buttonTexts.sort();
    QCOMPARE(seenButtons, buttonTexts);
}

GOODS_QT_TEST(MessagesTest)
#include "MessagesTest.moc"
