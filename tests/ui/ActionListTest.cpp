#include "ActionList.h"
#include "Errors.h"
#include "ImageList.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "QtTestMain.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

using ui::Action;
using ui::ActionButton;
using ui::ActionList;
using ui::ImageList;

namespace {

// A window with an edit to type in and a list of actions that count their runs.
struct Window {
    Window() : actions(&widget)
    {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(edit);
        add(QStringLiteral("acNew"), QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_Insert), ImageList::New);
        add(QStringLiteral("acModify"), QStringLiteral("编辑"), QKeySequence(Qt::CTRL | Qt::Key_E), ImageList::Edit);
        add(QStringLiteral("acFirst"), QStringLiteral("首条"), QKeySequence(Qt::Key_F2), ImageList::First);
        add(QStringLiteral("acCancel"), QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace), ImageList::Cancel);
        add(QStringLiteral("acFilter"), QStringLiteral("过滤"), {}, ImageList::Filter);
        add(QStringLiteral("acExit"), QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), ImageList::Close);
    }

    Action* add(const QString& name, const QString& caption, const QKeySequence& key, int image)
    {
        Action* a = actions.add(name, caption, key, image);
        a->setHandler([this, name] { runs << name; });
        return a;
    }

    void show()
    {
        widget.show();
        widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        edit->setFocus();
    }

    QWidget widget;
    QLineEdit* edit = new QLineEdit;
    ActionList actions;
    QStringList runs;
};

} // namespace

class ActionListTest : public QObject {
    Q_OBJECT
private slots:
    void shortcutFollowsEnabledNotVisible_data();
    void shortcutFollowsEnabledNotVisible();
    void actionKeysWinOverEditKeys();
    void shortcutsStayInTheirWindow();
    void failuresMeetTheErrorBox();
    void toolBar();
    void standardImages();
};

void ActionListTest::shortcutFollowsEnabledNotVisible_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("hide"); // 0 visible, 1 through Action, 2 through a QAction pointer
    QTest::addColumn<bool>("runs");
    QTest::newRow("shown, enabled") << true << 0 << true;
    QTest::newRow("hidden, enabled") << true << 1 << true;
    QTest::newRow("hidden as a QAction, enabled") << true << 2 << true;
    QTest::newRow("shown, disabled") << false << 0 << false;
    QTest::newRow("hidden, disabled") << false << 1 << false;
}

// The rule the windows rely on: a hidden action keeps its shortcut while enabled; a disabled one
// runs nothing, by key, by button or by trigger().
void ActionListTest::shortcutFollowsEnabledNotVisible()
{
    QFETCH(bool, enabled);
    QFETCH(int, hide);
    QFETCH(bool, runs);
    Window w;
    QToolBar* bar = w.actions.buildToolBar(&w.widget, {QStringLiteral("acNew"), QStringLiteral("acExit")});
    w.widget.layout()->addWidget(bar);
    Action* a = w.actions[QStringLiteral("acNew")];
    a->setEnabled(enabled);
    if (hide == 1)
        a->setVisible(false);
    else if (hide == 2)
        static_cast<QAction*>(a)->setVisible(false);
    w.show();

    QCOMPARE(a->isVisible(), hide == 0);
    QCOMPARE(w.actions.button(QStringLiteral("acNew"))->isVisible(), hide == 0);
    QTest::keyClick(w.edit, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(w.runs.size(), runs ? 1 : 0);
    a->trigger();
    QCOMPARE(w.runs.size(), runs ? 2 : 0);
    if (hide == 0) {
        QTest::mouseClick(w.actions.button(QStringLiteral("acNew")), Qt::LeftButton);
        QCOMPARE(w.runs.size(), runs ? 3 : 0);
    }
    // The key went to the action, not into the edit.
    QVERIFY(w.edit->text().isEmpty());
}

// Ctrl+Backspace deletes a word in an edit, unless an enabled action of the window owns the key.
void ActionListTest::actionKeysWinOverEditKeys()
{
    Window w;
    w.show();
    w.edit->setText(QStringLiteral("abc def"));
    QTest::keyClick(w.edit, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(w.runs, QStringList{QStringLiteral("acCancel")});
    QCOMPARE(w.edit->text(), QStringLiteral("abc def"));
    w.actions[QStringLiteral("acCancel")]->setEnabled(false);
    QTest::keyClick(w.edit, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(w.runs.size(), 1);
    QCOMPARE(w.edit->text(), QStringLiteral("abc "));
}

// Two windows side by side in one top-level window (as MDI children are) share their keys: F2
// runs the action of the window that holds the focus, and only that one.
void ActionListTest::shortcutsStayInTheirWindow()
{
    QWidget top;
    Window left;
    Window right;
    auto* layout = new QHBoxLayout(&top);
    layout->addWidget(&left.widget);
    layout->addWidget(&right.widget);
    top.show();
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));

    right.edit->setFocus();
    QTest::keyClick(right.edit, Qt::Key_F2);
    QCOMPARE(right.runs, QStringList{QStringLiteral("acFirst")});
    QVERIFY(left.runs.isEmpty());
    left.edit->setFocus();
    QTest::keyClick(left.edit, Qt::Key_F2);
    QCOMPARE(left.runs, QStringList{QStringLiteral("acFirst")});
    QCOMPARE(right.runs.size(), 1);
}

// A failing handler run from a key meets the application's error box; a direct trigger() lets
// the failure reach the caller, and Abort stays silent.
void ActionListTest::failuresMeetTheErrorBox()
{
    ui::ScriptedMessages messages;
    Window w;
    w.actions[QStringLiteral("acModify")]->setHandler([] { throw db::Exception(QStringLiteral("不能编辑")); });
    w.actions[QStringLiteral("acFirst")]->setHandler([] { throw db::Abort(); });
    w.show();

    QTest::keyClick(w.edit, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("不能编辑")});
    QCOMPARE(messages.last().kind, ui::ShownMessage::Error);
    QTest::keyClick(w.edit, Qt::Key_F2);
    QCOMPARE(messages.shown().size(), 1);

    QVERIFY_THROWS_EXCEPTION(db::Exception, w.actions[QStringLiteral("acModify")]->trigger());
    QVERIFY(!ui::guarded(&w.widget, [&] { w.actions[QStringLiteral("acModify")]->trigger(); }));
    QCOMPARE(messages.shown().size(), 2);
}

void ActionListTest::toolBar()
{
    Window w;
    Action* filter = w.actions[QStringLiteral("acFilter")];
    filter->setVisible(false);
    Action* modify = w.actions[QStringLiteral("acModify")];
    modify->setHint(QStringLiteral("编辑当前记录"));
    w.actions.setButtonText(QStringLiteral("acExit"), QStringLiteral("退出"));
    QToolBar* bar = w.actions.buildToolBar(&w.widget, {QStringLiteral("acNew"), QStringLiteral("acModify"), QStringLiteral("-"),
                                                       QStringLiteral("acFirst"), QStringLiteral("acFilter"), QStringLiteral("-"),
                                                       QStringLiteral("acExit")});
    w.widget.layout()->addWidget(bar);
    w.show();

    // Left to right, with dividers where the order puts them and the hidden action's button hidden.
    QStringList seen;
    for (QAction* slot : bar->actions()) {
        if (slot->isSeparator()) {
            seen << QStringLiteral("-");
            continue;
        }
        auto* button = qobject_cast<ActionButton*>(bar->widgetForAction(slot));
        QVERIFY(button);
        seen << button->objectName() + (button->isVisible() ? QString() : QStringLiteral("(hidden)"));
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("tbtNew"), QStringLiteral("tbtModify"), QStringLiteral("-"), QStringLiteral("tbtFirst"),
                                QStringLiteral("tbtFilter(hidden)"), QStringLiteral("-"), QStringLiteral("tbtExit")}));

    ActionButton* newButton = w.actions.button(QStringLiteral("acNew"));
    QCOMPARE(newButton->text(), QStringLiteral("新增"));
    QCOMPARE(newButton->toolTip(), QStringLiteral("新增"));
    QCOMPARE(newButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(newButton->autoRaise());
    QCOMPARE(newButton->icon().pixmap(16, 16).toImage(), ImageList::standardToolImages().pixmap(ImageList::New).toImage());
    QCOMPARE(w.actions.button(QStringLiteral("acModify"))->toolTip(), QStringLiteral("编辑当前记录"));

    // A button with a text of its own keeps it while the action's caption changes; the others follow.
    ActionButton* exit = w.actions.button(QStringLiteral("acExit"));
    QCOMPARE(exit->text(), QStringLiteral("退出"));
    w.actions[QStringLiteral("acExit")]->setCaption(QStringLiteral("离开"));
    QCOMPARE(exit->text(), QStringLiteral("退出"));
    modify->setCaption(QStringLiteral("反签回"));
    QCOMPARE(w.actions.button(QStringLiteral("acModify"))->text(), QStringLiteral("反签回"));

    // Buttons follow enabling and visibility as they change.
    modify->setEnabled(false);
    QVERIFY(!w.actions.button(QStringLiteral("acModify"))->isEnabled());
    filter->setVisible(true);
    QTRY_VERIFY(w.actions.button(QStringLiteral("acFilter"))->isVisible());
    w.actions[QStringLiteral("acNew")]->setVisible(false);
    QTRY_VERIFY(!newButton->isVisible());

    QVERIFY_THROWS_EXCEPTION(db::Exception, w.actions.buildToolBar(&w.widget, {QStringLiteral("acNope")}));
}

// Every standard image is drawn (not empty) and differs from the others.
void ActionListTest::standardImages()
{
    const ImageList images = ImageList::standardToolImages();
    QVERIFY(images.count() >= 25);
    QCOMPARE(images.count(), int(ImageList::StandardCount));
    QList<QImage> drawn;
    for (int i = 0; i < images.count(); ++i) {
        const QImage image = images.pixmap(i).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(16, 16));
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(opaque >= 12, qPrintable(QStringLiteral("image %1 is nearly empty").arg(i)));
        for (int j = 0; j < drawn.size(); ++j)
            QVERIFY2(drawn.at(j) != image, qPrintable(QStringLiteral("images %1 and %2 are the same").arg(j).arg(i)));
        drawn << image;
    }
    QVERIFY(images.icon(images.count()).isNull());
    QVERIFY(images.icon(-1).isNull());
}

GOODS_QT_TEST(ActionListTest)
#include "ActionListTest.moc"
