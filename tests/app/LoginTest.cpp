/*
 * Checks the log-in dialog and the counting of log-in tries, driving the dialog through the App
 * fixture and reading the globals it sets (LoginTries, OperatorName, LoginCode, LoginPassword),
 * the main window's menus and operator pane, and the log of shown messages. Each test either calls
 * logIn or registers steps with onLoginDialog and then opens the dialog by triggering N17 or
 * ToolButton5. The tests cover code look-up on Enter, wrong passwords leading to the lockout and
 * exit question, a failed database check, cancelling, the emptying of the edits on each showing,
 * and the password change group.
 */
#include "AppFixture.h"
#include "QtTestMain.h"

#include "app/DataModules.h"
#include "app/Enter.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "Database.h"

#include <QTest>

using apptest::App;
using ui::Button;
using ui::Icon;
using ui::ShownMessage;

namespace {

// kWrongPassword2 follows the first wrong password and kWrongPassword1 the second; kLockedOut
// followed by kExitQuestion comes at the third and at every later one, as the tests below compare
// whole message lists against these texts.
const QString kWrongPassword2 = QStringLiteral("您输入的密码有误，您还有2次机会重新输入！");
const QString kWrongPassword1 = QStringLiteral("您输入的密码有误，您还有1次机会重新输入！");
const QString kLockedOut = QStringLiteral("您输入错误密码已超过3次，您无权进入系统，谢谢！");
const QString kExitQuestion = QStringLiteral("您确定要退出当前系统吗？");

// True only when all three menus are enabled and N16 is visible; a fresh main window has every one
// of them off, so this tells a successful log-in from a failed one.
bool unlocked()
{
    return frmmain->N9->isEnabled() && frmmain->J1->isEnabled() && frmmain->R1->isEnabled() && frmmain->N16->isVisible();
}

} // namespace

class LoginTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

private slots:
    // Each test builds its own App; counts such as LoginTries being exactly 1 after one try rely
    // on starting from it.
    void init() { app = std::make_unique<App>(); }
    void cleanup() { app.reset(); }

    void codeLookUpFillsTheName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Row one: the blanks around the code are ignored for the look-up, yet the edit keeps '
        // 001 ' as typed. Row three: a code that would match every user if pasted into query text;
        // finding no name shows it is matched as a plain value.
        QTest::newRow("known, blanks around") << " 001 " << QStringLiteral("系统管理员");
        QTest::newRow("unknown") << "999" << QString();
        QTest::newRow("a quote stays text") << "001' or '1'='1" << QString();
    }
    void codeLookUpFillsTheName()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // The steps run when the dialog is shown, which is why the N17 trigger comes after
        // registering them.
        app->onLoginDialog([&](TEnter_F& d) {
            apptest::typeInto(d.RzEdit2, code);
            QTest::keyClick(d.RzEdit2, Qt::Key_Return);
            QCOMPARE(d.RzEdit3->text(), name);
            // An unknown code is emptied and named; Enter never counts as OK.
            QCOMPARE(d.RzEdit2->text(), name.isEmpty() ? QString() : code);
            QVERIFY(d.isVisible());
        });
        frmmain->N17->trigger();
        // Only the unknown code raises a message, and it is a Plain one; LoginTries stays 0
        // because a look-up on Enter is not a log-in try.
        QCOMPARE(app->messages().texts(), name.isEmpty() ? QStringList{QStringLiteral("用户代码错误!")} : QStringList{});
        if (name.isEmpty())
            QCOMPARE(app->messages().last().kind, ShownMessage::Plain);
        QCOMPARE(LoginTries, 0);
    }

    void unknownCodeCountsATry()
    {
        // An unknown code gets an error dialog rather than the warning box used for wrong
        // passwords, and the try still counts.
        app->logIn(QStringLiteral("999"), QStringLiteral("639"), false);
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("用户帐号错误")});
        QCOMPARE(app->messages().last().kind, ShownMessage::Dialog);
        QCOMPARE(app->messages().last().icon, Icon::Error);
        QCOMPARE(LoginTries, 1);
        // An unknown code leaves the operator pane empty and the menus locked.
        QVERIFY(frmmain->RzStatusPane3->text().isEmpty()); // no operator: the log-in failed
        QVERIFY(!unlocked());
    }

    void threeWrongPasswordsEndInTheExitQuestion()
    {
        // The first two wrong passwords bring kWrongPassword2 then kWrongPassword1; the Cancel
        // given before the third try is the reply the exit question receives, which is what keeps
        // the program running.
        app->logIn(QStringLiteral("001"), QStringLiteral("1"));
        app->logIn(QStringLiteral("001"), QStringLiteral("2"));
        app->messages().answer(Button::Cancel);
        app->logIn(QStringLiteral("001"), QStringLiteral("3"));
        QCOMPARE(app->messages().texts(), (QStringList{kWrongPassword2, kWrongPassword1, kLockedOut, kExitQuestion}));
        // The three password messages share one form: a Box captioned 错误 with a warning icon and
        // only OK. The exit question at index 3 is not part of this check.
        for (int i : {0, 1, 2}) {
            const ShownMessage& m = app->messages().shown().at(i);
            QCOMPARE(m.kind, ShownMessage::Box);
            QCOMPARE(m.caption, QStringLiteral("错误"));
            QCOMPARE(m.icon, Icon::Warning);
            QCOMPARE(m.buttons, ui::Buttons(Button::Ok));
        }
        // Cancel on the question keeps the program; the count is never reset.
        QVERIFY(!applicationTerminating());
        QCOMPARE(LoginTries, 3);

        // Fourth try: no Cancel is given this time, so the lockout text is shown again and the
        // exit question ends the program.
        app->messages().clear();
        app->logIn(QStringLiteral("001"), QStringLiteral("4"));
        QCOMPARE(app->messages().texts(), (QStringList{kLockedOut, kExitQuestion}));
        QVERIFY(applicationTerminating());
    }

    // The operator pane names the operator only once a log-in succeeded, and a later failed one
    // leaves it naming that operator.
    void successAfterFailuresUnlocksTheMenus()
    {
        // One wrong password leaves everything locked; the right password then unlocks without
        // adding a message, so the whole log holds only kWrongPassword2.
        app->logIn(QStringLiteral("001"), QStringLiteral("wrong"));
        QVERIFY(!unlocked());
        QVERIFY(frmmain->RzStatusPane3->text().isEmpty());
        app->logIn(QStringLiteral("001"), QStringLiteral("639"));
        QVERIFY(unlocked());
        QCOMPARE(app->messages().texts(), QStringList{kWrongPassword2});
        QCOMPARE(OperatorName, QStringLiteral("系统管理员"));
        QCOMPARE(frmmain->RzStatusPane3->text(), QStringLiteral("[操作员] 001"));
        // A failed log-in with an unknown code changes neither the pane nor OperatorName.
        app->logIn(QStringLiteral("999"), QStringLiteral("639"), false);
        QCOMPARE(frmmain->RzStatusPane3->text(), QStringLiteral("[操作员] 001"));
        // Nor do notes get stamped with the name of a log-in that failed.
        QCOMPARE(OperatorName, QStringLiteral("系统管理员"));

        // Past the third try a correct password still logs in; a wrong one locks out.
        app->messages().clear();
        // The Cancel answers the exit question this wrong password brings, so the program stays
        // for the correct password that follows, which unlocks with no message.
        app->messages().answer(Button::Cancel);
        app->logIn(QStringLiteral("001"), QStringLiteral("wrong"));
        QCOMPARE(app->messages().texts(), (QStringList{kLockedOut, kExitQuestion}));
        app->messages().clear();
        app->logIn(QStringLiteral("001"), QStringLiteral("639"));
        QVERIFY(app->messages().texts().isEmpty());
        QVERIFY(unlocked());
        QVERIFY(!applicationTerminating());
    }

    // The check cannot reach the database: its own message, the try counted, nothing unlocked.
    void checkFailureIsReported()
    {
        // After valid texts are typed, the connection is closed and pointed at a link file that
        // does not exist, so the check run on OK cannot reach the database.
        app->onLoginDialog([](TEnter_F& d) {
            apptest::typeInto(d.RzEdit2, QStringLiteral("001"));
            apptest::typeInto(d.RzEdit1, QStringLiteral("639"));
            DM->ADOCon->close();
            DM->ADOCon->setConnectionString(QStringLiteral("File name=/nonexistent/condb.udl"));
            QTest::mouseClick(d.RzBitBtn1, Qt::LeftButton);
        });
        frmmain->N17->trigger();
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("连接数据库出错")});
        QCOMPARE(app->messages().last().kind, ShownMessage::Dialog);
        QCOMPARE(app->messages().last().icon, Icon::Error);
        QCOMPARE(app->messages().last().buttons, ui::Buttons(Button::Ok));
        // The failed check counts as a try but neither unlocks nor ends the program.
        QCOMPARE(LoginTries, 1);
        QVERIFY(!unlocked());
        QVERIFY(!applicationTerminating());
    }

    void passwordIsComparedAsTyped()
    {
        // A trailing blank makes the password wrong, unlike the blanks around the code and the old
        // password in passwordChange, and LoginPassword keeps the text with its blank.
        app->logIn(QStringLiteral("001"), QStringLiteral("639 "));
        QCOMPARE(app->messages().texts(), QStringList{kWrongPassword2});
        QCOMPARE(LoginPassword, QStringLiteral("639 "));
    }

    void okTakesTheTextsAsTheyStand()
    {
        // No Enter in the code edit: the name typed by hand is the operator name.
        app->onLoginDialog([](TEnter_F& d) {
            apptest::typeInto(d.RzEdit2, QStringLiteral("001"));
            apptest::typeInto(d.RzEdit3, QStringLiteral("张三 "));
            apptest::typeInto(d.RzEdit1, QStringLiteral("639"));
            QTest::mouseClick(d.RzBitBtn1, Qt::LeftButton);
        });
        frmmain->N17->trigger();
        QVERIFY(unlocked());
        // The hand-typed name, trailing blank included, becomes OperatorName unchanged, while the
        // pane shows the code, not the name.
        QCOMPARE(OperatorName, QStringLiteral("张三 "));
        QCOMPARE(LoginCode, QStringLiteral("001"));
        QCOMPARE(frmmain->RzStatusPane3->text(), QStringLiteral("[操作员] 001"));
    }

    void cancelCountsNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消") << false;
        QTest::newRow("Esc") << true;
    }
    // Both ways close the dialog after a successful look-up and a right password, yet the dialog
    // showed once and nothing is counted, named, shown or unlocked.
    void cancelCountsNothing()
    {
        QFETCH(bool, escape);
        app->onLoginDialog([&](TEnter_F& d) {
            apptest::typeInto(d.RzEdit2, QStringLiteral("001"));
            QTest::keyClick(d.RzEdit2, Qt::Key_Return);
            apptest::typeInto(d.RzEdit1, QStringLiteral("639"));
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(d.RzBitBtn2, Qt::LeftButton);
        });
        frmmain->N17->trigger();
        QCOMPARE(app->loginDialogShowings(), 1);
        QCOMPARE(LoginTries, 0);
        QVERIFY(OperatorName.isEmpty());
        QVERIFY(frmmain->RzStatusPane3->text().isEmpty());
        QVERIFY(!unlocked());
        QVERIFY(app->messages().texts().isEmpty());
    }

    void showingEmptiesTheEdits()
    {
        // A log-in fills all three edits; the second showing, through ToolButton5, must find them
        // empty.
        app->logIn(QStringLiteral("001"), QStringLiteral("639"));
        app->onLoginDialog([](TEnter_F& d) {
            QVERIFY(d.RzEdit2->text().isEmpty());
            QVERIFY(d.RzEdit3->text().isEmpty());
            QVERIFY(d.RzEdit1->text().isEmpty());
        });
        frmmain->ToolButton5->trigger();
        QCOMPARE(app->loginDialogShowings(), 2);
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<bool>("changed");
        // Blanks around the old password are ignored; the new password is typed with two trailing
        // blanks that the stored value must not keep.
        QTest::newRow("right old password") << "639" << true;
        QTest::newRow("blanks around are ignored") << " 639  " << true;
        QTest::newRow("wrong old password") << "638" << false;
    }
    void passwordChange()
    {
        QFETCH(QString, oldPassword);
        QFETCH(bool, changed);
        app->onLoginDialog([&](TEnter_F& d) {
            // The code carries a trailing blank, which the change accepts; Button2 opens GroupBox1
            // and Button1 submits the change.
            apptest::typeInto(d.RzEdit2, QStringLiteral("001 "));
            QTest::mouseClick(d.Button2, Qt::LeftButton);
            QVERIFY(d.GroupBox1->isVisibleTo(&d));
            apptest::typeInto(d.Edit1, oldPassword);
            apptest::typeInto(d.Edit2, QStringLiteral("new pw  "));
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            // On success the group hides and Edit1 keeps the old password; on failure the group
            // stays open and only Edit1 is emptied. RzBitBtn2 then closes the dialog without a
            // log-in.
            QCOMPARE(d.GroupBox1->isVisibleTo(&d), !changed);
            QCOMPARE(d.Edit1->text(), changed ? oldPassword : QString());
            QTest::mouseClick(d.RzBitBtn2, Qt::LeftButton);
        });
        frmmain->N17->trigger();
        QCOMPARE(app->messages().last().kind, ShownMessage::Plain);
        QCOMPARE(app->messages().last().text,
                 changed ? QStringLiteral("修改成功!") : QStringLiteral("用户代码错误或原密码有误!"));

        // The stored value is read back from tuser: 'new pw' verifying shows the trailing blanks
        // were dropped, and the stored text not containing 'new pw' shows the password is not kept
        // as typed.
        const QString stored = app->scalar(QStringLiteral("select fpwd from tuser where fCode='001'")).toString();
        QCOMPARE(database::verifyPassword(stored, QStringLiteral("new pw")), changed);
        QCOMPARE(database::verifyPassword(stored, QStringLiteral("639")), !changed);
        QVERIFY(!stored.contains(QStringLiteral("new pw")));

        if (!changed) {
            // The next showing finds the group still open with what was left in it.
            app->onLoginDialog([](TEnter_F& d) {
                QVERIFY(d.GroupBox1->isVisibleTo(&d));
                // Unlike the three log-in edits, the change group's edits are not emptied when the
                // dialog is shown again; reject closes this showing without a log-in.
                QVERIFY(d.Edit1->text().isEmpty());
                QCOMPARE(d.Edit2->text(), QStringLiteral("new pw  "));
                d.reject();
            });
            frmmain->N17->trigger();
            QCOMPARE(app->loginDialogShowings(), 2);
        }
        if (changed) {
            app->messages().clear();
            // After a change the new password, without its blanks, logs in with no message.
            app->logIn(QStringLiteral("001"), QStringLiteral("new pw"));
            QVERIFY(unlocked());
            QVERIFY(app->messages().texts().isEmpty());
        }
    }

    void passwordChangeNeedsACode()
    {
        app->onLoginDialog([](TEnter_F& d) {
            // A code of blanks only counts as no code: the group stays hidden and a prompt asks
            // for the code.
            apptest::typeInto(d.RzEdit2, QStringLiteral("  "));
            QTest::mouseClick(d.Button2, Qt::LeftButton);
            QVERIFY(!d.GroupBox1->isVisibleTo(&d));
        });
        frmmain->N17->trigger();
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("请输入用户代码!")});
    }
};

GOODS_QT_TEST(LoginTest)
#include "LoginTest.moc"
