/*
 * Tests the user management window, opened from the main window's N16 action, against a fresh App
 * per test row. The helpers open the window, unlock it by typing an access code into Edit2 with
 * Return, and submit a user through the three line edits and the QXZX_FBtn button. The tests check
 * the grid's columns and rows, which typed codes reveal the delete and add buttons, and how a
 * goods.ini hash replaces the built-in code or is refused for its cost. They also cover hashed
 * storage of a new user, a refused duplicate and the delete confirmation, and count users with SQL
 * on tuser rather than through the window's dataset.
 */
#include "AppFixture.h"
#include "QtTestMain.h"

#include "DbGrid.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Qxgl.h"
#include "Database.h"

#include <QFile>
#include <QTest>

using apptest::App;
using apptest::settle;
using ui::Button;

namespace {

// Triggering N16 registers the window under "QXGL_F" in the main window's slots; qobject_cast
// gives null if that slot is empty or holds another type.
TQXGL_F* openUsers()
{
    frmmain->N16->trigger();
    return qobject_cast<TQXGL_F*>(frmmain->windowSlot("QXGL_F").data());
}

// With the default settings this reveals the delete and add buttons, as
// accessCodeRevealsTheButtons shows, so the tests that add or delete call it first.
void unlock(TQXGL_F* w)
{
    apptest::typeInto(w->Edit2, QStringLiteral("KALDOR"));
    QTest::keyClick(w->Edit2, Qt::Key_Return);
}

// The edits are cleared first so the helper can run twice on one window, as
// aRefusedUserDoesNotStayPending does. Values are typed exactly as given, blanks included, and the
// click submits them.
void addUser(TQXGL_F* w, const QString& code, const QString& name, const QString& password)
{
    for (QLineEdit* edit : {w->QXBH_FE, w->QXXM_FE, w->XMM_FE})
        edit->clear();
    apptest::typeInto(w->QXBH_FE, code);
    apptest::typeInto(w->QXXM_FE, name);
    apptest::typeInto(w->XMM_FE, password);
    QTest::mouseClick(w->QXZX_FBtn, Qt::LeftButton);
}

} // namespace

class UsersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

    // Counts in the table itself, so it shows what was really stored, whatever the grid holds.
    int users() { return app->scalar(QStringLiteral("select count(*) from tuser")).toInt(); }

private slots:
    // Qt Test runs init and cleanup around every data row as well, so each row starts with its own
    // App and no window or data left over.
    void init() { app = std::make_unique<App>(); }
    void cleanup() { app.reset(); }

    void listShowsCodesAndNames()
    {
        TQXGL_F* w = openUsers();
        QVERIFY(DM->Q_qxgl->isActive());
        const ui::DataSetModel* model = w->QX_DG->dataSetModel();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
        // The starting database holds the single user 001, which later tests use as the baseline
        // count of 1 and as the duplicate code.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("001"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("系统管理员"));
        QCOMPARE(w->windowTitle(), QStringLiteral("用户管理"));
    }

    void accessCodeRevealsTheButtons_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("revealed");
        // Together the rows show that outer blanks are trimmed before the comparison, while case
        // and inner blanks are kept.
        QTest::newRow("the code") << "KALDOR" << true;
        QTest::newRow("blanks around") << "  KALDOR " << true;
        QTest::newRow("other case") << "kaldor" << false;
        QTest::newRow("inner blank") << "KAL DOR" << false;
        QTest::newRow("empty") << "" << false;
    }
    void accessCodeRevealsTheButtons()
    {
        QFETCH(QString, typed);
        QFETCH(bool, revealed);
        TQXGL_F* w = openUsers();
        QVERIFY(w->QXDel_FBtn->isHidden() && w->QXZX_FBtn->isHidden());
        apptest::typeInto(w->Edit2, typed);
        QTest::keyClick(w->Edit2, Qt::Key_Return);
        QCOMPARE(!w->QXDel_FBtn->isHidden(), revealed);
        QCOMPARE(!w->QXZX_FBtn->isHidden(), revealed);
        // A wrong code shows no message: the buttons simply stay hidden.
        QVERIFY(app->messages().texts().isEmpty());

        // Another window starts with the buttons hidden again.
        TQXGL_F* other = openUsers();
        QVERIFY(other->QXDel_FBtn->isHidden() && other->QXZX_FBtn->isHidden());
    }

    void accessCodeComesFromTheSettings_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::newRow("quoted") << true;
        QTest::newRow("as typed by hand") << false;
    }
    void accessCodeComesFromTheSettings()
    {
        QFETCH(bool, quoted);
        // Writing goods.ini replaces the built-in code with the hash of "Other1", so KALDOR stops
        // matching; the quoted and the hand-typed form must both be read.
        QFile ini(programFolder() + QStringLiteral("/goods.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QString hash = database::hashPassword(QStringLiteral("Other1"));
        ini.write(QStringLiteral("[security]\naccessCodeHash=%1\n").arg(quoted ? '"' + hash + '"' : hash).toUtf8());
        ini.close();
        // The leading blank checks that trimming happens before the hash is verified.
        QVERIFY(TQXGL_F::isAccessCode(QStringLiteral(" Other1")));
        QVERIFY(!TQXGL_F::isAccessCode(QStringLiteral("KALDOR")));
    }

    void anUnsaneAccessCodeHashIsRefused_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("far beyond any level") << QByteArray("m=4194304,t=100000,p=1");
        // Within what libsodium itself accepts, yet seconds and a gigabyte at every check.
        QTest::newRow("libsodium's sensitive level") << QByteArray("m=1048576,t=4,p=1");
    }

    // A hash whose cost lies well above the program's own is never computed: the window says the
    // setting is broken and stays locked.
    void anUnsaneAccessCodeHashIsRefused()
    {
        QFETCH(QByteArray, settings);
        QFile ini(programFolder() + QStringLiteral("/goods.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Only the cost parameters differ between rows; salt and digest are fixed.
        ini.write("[security]\naccessCodeHash=\"$argon2id$v=19$" + settings + "$T7YvC+TDjbXUF1Zi1nEk/Q$"
                  "sLrk8wmdMgPI37xGVovQMBHQYUGbaXTI7qajDhPhxAQ\"\n");
        ini.close();
        TQXGL_F* w = openUsers();
        unlock(w);
        // Exactly one error, naming the setting key, is expected, so a bad hash is reported rather
        // than treated as a wrong code.
        QCOMPARE(app->messages().shown().size(), 1);
        QCOMPARE(app->messages().last().kind, ui::ShownMessage::Error);
        QVERIFY2(app->messages().last().text.contains(QStringLiteral("accessCodeHash")), qPrintable(app->messages().last().text));
        QVERIFY(w->QXDel_FBtn->isHidden() && w->QXZX_FBtn->isHidden());
    }

    void addStoresTheUserWithAHashedPassword()
    {
        TQXGL_F* w = openUsers();
        unlock(w);
        // Blanks around all three values are trimmed before storing: the code becomes 002, and the
        // password verifies as "pw2" and appears nowhere in the stored text. The edit itself keeps
        // " 002 ", and the dataset's current record moves to the new user.
        addUser(w, QStringLiteral(" 002 "), QStringLiteral(" 李四 "), QStringLiteral(" pw2 "));
        QVERIFY(app->messages().texts().isEmpty());
        QCOMPARE(users(), 2);
        QCOMPARE(app->scalar(QStringLiteral("select fName from tuser where fCode=:p0"), {QStringLiteral("002")}).toString(),
                 QStringLiteral("李四"));
        const QString stored =
            app->scalar(QStringLiteral("select fpwd from tuser where fCode=:p0"), {QStringLiteral("002")}).toString();
        QVERIFY(database::verifyPassword(stored, QStringLiteral("pw2")));
        QVERIFY(!stored.contains(QStringLiteral("pw2")));
        QCOMPARE(DM->Q_qxgl->field(QStringLiteral("fCode")).asString(), QStringLiteral("002"));
        QCOMPARE(w->QXBH_FE->text(), QStringLiteral(" 002 "));

        // Logging in with the new credentials proves that the stored hash is usable by the login
        // path.
        app->logIn(QStringLiteral("002"), QStringLiteral("pw2"));
        QVERIFY(frmmain->N9->isEnabled());
    }

    void aRefusedUserDoesNotStayPending()
    {
        TQXGL_F* w = openUsers();
        unlock(w);
        // Code 001 already exists: after the one error, the dataset must be back in Browse with
        // one record, so no half-made insert is left to block the next add.
        addUser(w, QStringLiteral("001"), QStringLiteral("dup"), QStringLiteral("x"));
        QCOMPARE(app->messages().shown().size(), 1);
        QCOMPARE(app->messages().last().kind, ui::ShownMessage::Error);
        QCOMPARE(DM->Q_qxgl->state(), db::DataSetState::Browse);
        QCOMPARE(DM->Q_qxgl->recordCount(), 1);
        QCOMPARE(users(), 1);

        addUser(w, QStringLiteral("003"), QStringLiteral("王五"), QStringLiteral("x"));
        // The count stays at 1 because the valid add shows no further message.
        QCOMPARE(app->messages().shown().size(), 1);
        QCOMPARE(users(), 2);
        QCOMPARE(DM->Q_qxgl->recordCount(), 2);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::addColumn<int>("left");
        // addUser leaves 002 as the current record, so OK deletes it (2 − 1 = 1 left, 0 rows for
        // 002), while Cancel keeps both (2 left, 1 row for 002).
        QTest::newRow("OK") << Button::Ok << 1;
        QTest::newRow("Cancel") << Button::Cancel << 2;
    }
    void deleteAsksFirst()
    {
        QFETCH(Button, answer);
        QFETCH(int, left);
        TQXGL_F* w = openUsers();
        unlock(w);
        addUser(w, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("x"));
        // The answer is queued before the click so the modal confirmation returns at once instead
        // of waiting for input.
        app->messages().answer(answer);
        QTest::mouseClick(w->QXDel_FBtn, Qt::LeftButton);
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("警告：删除是永久的不可恢复的！确认删除吗？")});
        const ui::ShownMessage& m = app->messages().last();
        QCOMPARE(m.caption, QStringLiteral("确认删除"));
        QCOMPARE(m.icon, ui::Icon::Warning);
        QCOMPARE(m.buttons, Button::Ok | Button::Cancel);
        QCOMPARE(users(), left);
        QCOMPARE(app->scalar(QStringLiteral("select count(*) from tuser where fCode=:p0"), {QStringLiteral("002")}).toInt(),
                 left - 1);
    }

    void reactivationEmptiesTheListUntilShownAgain()
    {
        TQXGL_F* w = openUsers();
        // Activating the main window empties the open user list; closing it and settling clears
        // the slot, so the next open builds a new window that queries again.
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(frmmain, &activation);
        QCOMPARE(w->QX_DG->dataSetModel()->rowCount(), 0);
        w->close();
        settle();
        QVERIFY(frmmain->windowSlot("QXGL_F").isNull());
        w = openUsers();
        QCOMPARE(w->QX_DG->dataSetModel()->rowCount(), 1);
    }
};

GOODS_QT_TEST(UsersTest)
#include "UsersTest.moc"
