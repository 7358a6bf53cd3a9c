/*
 * Checks the main window: its locked start, status-bar hints and sizing, reconnecting the database
 * on activation and on the log-in commands, reporting connection failures and ending the program,
 * keeping unsaved work, asking windows to save before a reconnect, ExistForm matching, the exit
 * flow, the open commands and finding the backup program. The Child window counts the CloseQuery
 * and CheckSaved calls the main window makes and can refuse either, so a test can tell which
 * windows were asked and what a refusal stops. Connection failures are made by pointing the
 * program folder at a temporary folder with chosen link and database files.
 */
#include "AppFixture.h"
#include "QtTestMain.h"

#include "app/DataModules.h"
#include "app/Enter.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Qxgl.h"
#include "DataSet.h"
#include "Database.h"
#include "frames/FormBase.h"

#include <QStatusBar>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QStatusTipEvent>

using apptest::App;
using apptest::settle;
using ui::Button;
using ui::Icon;

namespace {

const QString kExitQuestion = QStringLiteral("您确定要退出当前系统吗？");

// A data window that counts the questions put to it and may refuse to close.
class Child : public TfrmBase {
public:
    Child(const QString& name, bool refuse = false) : TfrmBase(name), refuse_(refuse) {}
    bool CloseQuery() override
    {
        ++asked;
        return !refuse_;
    }
    // CheckSaved counts each request to settle changes; cancelSave makes it answer as a cancel,
    // which stops the 登录 command.
    bool CheckSaved() override
    {
        ++saveAsked;
        return !cancelSave;
    }
    int asked = 0;
    int saveAsked = 0;
    bool cancelSave = false;

private:
    bool refuse_;
};

// Shows the window as an MDI child; callers wanting a top-level window call setMdiChild(false)
// before showForm instead.
Child* openChild(const QString& name, bool refuse = false)
{
    auto* child = new Child(name, refuse);
    child->showForm();
    return child;
}

// settle() runs first, as after each close in these tests, so windows just closed no longer count;
// frames that are hidden are skipped.
int openChildren()
{
    settle();
    int n = 0;
    for (QMdiSubWindow* frame : frmmain->mdiArea()->subWindowList())
        if (!frame->isHidden())
            ++n;
    return n;
}

// Sends the activation event straight to the main window, which is what starts its reconnect on
// activation.
void activate()
{
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(frmmain, &event);
}

// A failing QVERIFY returns only from this helper, so the test goes on and fails on its later
// checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

private slots:
    void init() { app = std::make_unique<App>(); }
    void cleanup() { app.reset(); }

    // The three menus and four items are what a successful log-in turns on; N2 and N6, the window
    // commands, enable once a child window is open.
    void startsLocked()
    {
        QCOMPARE(frmmain->windowTitle(), QStringLiteral("Brimvale 送货单管理系统(V 090603)"));
        for (QAction* menu : {frmmain->N9, frmmain->J1, frmmain->R1})
            QVERIFY(!menu->isEnabled());
        for (QAction* item : {frmmain->N16, frmmain->N10, frmmain->N21, frmmain->N19})
            QVERIFY(!item->isVisible());
        // The window commands wait for a child window.
        QVERIFY(!frmmain->N2->isEnabled());
        openChild(QStringLiteral("frmBaseUnits"));
        QVERIFY(frmmain->N2->isEnabled() && frmmain->N6->isEnabled());
        QVERIFY(!frmmain->CoolBar1->isHidden());
        QCOMPARE(frmmain->CoolBar1->objectName(), QStringLiteral("CoolBar1"));
    }

    // A button's hint stays in the status bar while the pointer is on the button only: leaving it,
    // the button hidden or destroyed under the pointer (a window closed by its own button) clear it.
    void hintGoesWithItsButton_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("pointer leaves") << 0;
        QTest::newRow("button hidden") << 1;
        QTest::newRow("window closed") << 2;
    }
    void hintGoesWithItsButton()
    {
        QFETCH(int, how);
        Child* child = openChild(QStringLiteral("frmHints"));
        auto* button = new QToolButton(child);
        button->setStatusTip(QStringLiteral("关闭"));
        button->show();
        // The status-tip event is what a hovered button sends; sending it by hand puts the hint in
        // the bar without a real pointer.
        QStatusTipEvent tip(button->statusTip());
        QCoreApplication::sendEvent(button, &tip);
        QCOMPARE(frmmain->statusBar()->currentMessage(), QStringLiteral("关闭"));
        if (how == 0) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        } else if (how == 1) {
            button->hide();
        } else {
            child->close();
            settle();
        }
        // Each of the three ways leaves the status bar empty.
        QCOMPARE(frmmain->statusBar()->currentMessage(), QString());
        // Another message stays.
        frmmain->statusBar()->showMessage(QStringLiteral("其他"));
        // With the hint gone, hiding the button must not clear a message it did not put there; in
        // the closed-window row the button was destroyed with its window, so it is not touched.
        if (how != 2)
            button->hide();
        QCOMPARE(frmmain->statusBar()->currentMessage(), QStringLiteral("其他"));
    }

    void clockPaneReadsInChinese()
    {
        // clockText is static and zero-pads each field, so month 6 shows as 06 and hour 8 as 08,
        // followed by the weekday written in Chinese.
        const QDateTime moment(QDate(2009, 6, 7), QTime(8, 5, 3));
        QCOMPARE(Tfrmmain::clockText(moment), QStringLiteral("2009年06月07日 星期日 08:05:03"));
    }

    // The status panes fit a 1024-pixel screen, whatever their texts.
    void statusBarFitsASmallScreen()
    {
        QStatusBar* bar = frmmain->statusBar();
        // 400 wide characters would need far more than 1000 pixels if the pane took its text's
        // width, so the bound shows long texts do not widen the bar.
        frmmain->RzStatusPane1->setText(QString(400, QChar(u'长')));
        frmmain->RzStatusPane3->setText(QStringLiteral("[操作员] 系统管理员"));
        QVERIFY2(bar->minimumSizeHint().width() <= 1000, qPrintable(QString::number(bar->minimumSizeHint().width())));
        // Where there is room each pane is as wide as designed.
        bar->resize(1400, bar->height());
        frmmain->resize(1400, 800);
        frmmain->show();
        QCoreApplication::processEvents();
        // With 1400 pixels to share, RzStatusPane2 must get at least 345 of them.
        QVERIFY(frmmain->RzStatusPane2->width() >= 345);
    }

    void activationReconnectsADOCon()
    {
        activate();
        QVERIFY(DM->ADOCon->isOpen());
        // Q_qxgl is a dataset on ADOCon and QCompanyInfo one on adocnClothing; their states after
        // the next activation show which connection was reopened.
        DM->Q_qxgl->open();
        dmClient->adocnClothing->setConnectionString(connectionString());
        dmClient->QCompanyInfo->open();

        // A second activation reopens only ADOCon: Q_qxgl is closed by it, while QCompanyInfo
        // stays active.
        activate();
        QVERIFY(DM->ADOCon->isOpen());
        QVERIFY(!DM->Q_qxgl->isActive());
        QVERIFY(dmClient->QCompanyInfo->isActive());

        // The log-in command reconnects both, even when the dialog is cancelled.
        app->onLoginDialog([](TEnter_F& d) { d.reject(); });
        // N17 reconnects both connections whatever happens in the dialog, so both datasets are
        // closed after the rejected dialog and no message is shown.
        DM->Q_qxgl->open();
        frmmain->N17->trigger();
        QVERIFY(!DM->Q_qxgl->isActive());
        QVERIFY(!dmClient->QCompanyInfo->isActive());
        QVERIFY(DM->ADOCon->isOpen() && dmClient->adocnClothing->isOpen());
        QVERIFY(app->messages().texts().isEmpty());
    }

    void connectionFailureEndsTheProgram_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("activation") << "activate";
        QTest::newRow("登录") << "N17";
        QTest::newRow("操作员登录") << "ToolButton5";
    }
    void connectionFailureEndsTheProgram()
    {
        QFETCH(QString, command);
        QTemporaryDir elsewhere;
        // The empty temporary folder has no condb.udl; the dialog's accept step is registered yet
        // the dialog never shows.
        setProgramFolder(elsewhere.path());
        app->onLoginDialog([](TEnter_F& d) { d.accept(); });
        if (command == QLatin1String("activate"))
            activate();
        else
            frmmain->findChild<QAction*>(command)->trigger();

        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("请您先连接数据库，再登录系统！")});
        const ui::ShownMessage& m = app->messages().last();
        QCOMPARE(m.kind, ui::ShownMessage::Box);
        QCOMPARE(m.caption, QStringLiteral("错误"));
        QCOMPARE(m.icon, Icon::Warning);
        QCOMPARE(m.buttons, ui::Buttons(Button::Ok));
        // The box text stays the same for every cause; the cause goes into the details only.
        QVERIFY2(m.detail.startsWith(QStringLiteral("找不到数据连接文件")), qPrintable(m.detail));
        QVERIFY(applicationTerminating());
        QCOMPARE(app->loginDialogShowings(), 0);
        QCOMPARE(LoginTries, 0);

        // While the program ends, activations try nothing more.
        activate();
        // Still one message: the activation during termination shows the box no second time.
        QCOMPARE(app->messages().shown().size(), 1);
    }

    // The box keeps its text and names the cause in its details.
    void connectionFailureTellsTheCause_data()
    {
        QTest::addColumn<QByteArray>("link");     // condb.udl's bytes; empty: no file
        QTest::addColumn<QByteArray>("database"); // goods.db's bytes; null: no file
        QTest::addColumn<QString>("cause");
        // Builds a link file from the text's UTF-16 code units as they lie in memory, preceded by
        // the bytes FF FE only when mark is set.
        auto utf16 = [](const QString& text, bool mark) {
            QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
            bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return bytes;
        };
        const QString sqlite = QStringLiteral("[oledb]\r\n; comment\r\nProvider=SQLite;Data Source=goods.db\r\n");
        QTest::newRow("no link file") << QByteArray() << QByteArray() << "找不到数据连接文件";
        QTest::newRow("UTF-16 without mark") << utf16(sqlite, false) << QByteArray("x") << "数据连接文件是没有字节顺序标记的 UTF-16 文件";
        QTest::newRow("no database file") << utf16(sqlite, true) << QByteArray() << "数据库文件不存在";
        // QByteArray("") is empty but not null, so a zero-byte goods.db is written, whereas
        // QByteArray() writes no file; an empty link likewise means no condb.udl.
        QTest::newRow("empty database file") << utf16(sqlite, true) << QByteArray("") << "文件为空";
        QTest::newRow("not a database") << utf16(sqlite, true) << QByteArray("just text") << "不是本系统的数据库文件";
        // A PostgreSQL link to port 1 on the loopback address moves the failure from the files to
        // the server connection, so no database file is written.
        QTest::newRow("server unreachable")
            << utf16(QStringLiteral("[oledb]\r\n; comment\r\nProvider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x\r\n"), true)
            << QByteArray() << "无法连接数据库";
    }
    void connectionFailureTellsTheCause()
    {
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, database);
        QFETCH(QString, cause);
        QTemporaryDir elsewhere;
        if (!link.isEmpty())
            writeFile(elsewhere.filePath(QStringLiteral("condb.udl")), link);
        if (!database.isNull())
            writeFile(elsewhere.filePath(QStringLiteral("goods.db")), database);
        setProgramFolder(elsewhere.path());
        activate();
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("请您先连接数据库，再登录系统！")});
        QCOMPARE(app->messages().last().caption, QStringLiteral("错误"));
        QVERIFY2(app->messages().last().detail.contains(cause), qPrintable(app->messages().last().detail));
        QVERIFY(applicationTerminating());
        QCOMPARE(terminationExitCode(), EXIT_FAILURE); // a failure, not a normal end
    }

    // A database of another schema version is refused; the details say what to do about it.
    void otherSchemaVersionIsRefused_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("cause");
        QTest::newRow("older") << -1 << QStringLiteral("请先升级数据库：goods-mkdb --udl ");
        QTest::newRow("newer") << 1 << QStringLiteral("请使用新版本的程序");
    }
    void otherSchemaVersionIsRefused()
    {
        QFETCH(int, offset);
        QFETCH(QString, cause);
        // Sets the test database's stored version one below or above the current one, so the next
        // activation meets a version it refuses.
        app->scalar(QStringLiteral("UPDATE tSchemaVersion SET fVersion = :p0"),
                    {database::currentSchemaVersion() + offset});
        activate();
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("请您先连接数据库，再登录系统！")});
        const QString detail = app->messages().last().detail;
        QVERIFY2(detail.contains(cause), qPrintable(detail));
        // Only the older case ends its details with the link file's path in the platform's own
        // separators, completing the upgrade instruction.
        if (offset < 0)
            QVERIFY2(detail.endsWith(QDir::toNativeSeparators(app->database().udlPath())), qPrintable(detail));
        // The refused database leaves ADOCon closed.
        QVERIFY(!DM->ADOCon->isOpen());
        QVERIFY(applicationTerminating());
    }

    // Mid-session a failed reconnect does not end the program while a dataset holds unsaved work.
    void connectionFailureKeepsUnsavedWork_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("row being edited") << false;
        QTest::newRow("batch changes") << true;
    }
    void connectionFailureKeepsUnsavedWork()
    {
        QFETCH(bool, batch);
        db::DataSet* company = dmClient->QCompanyInfo;
        dmClient->adocnClothing->setConnectionString(connectionString());
        // In the edited-row case the new row is only appended; in batch mode post() moves it into
        // the pending batch changes. Either way the connection reports pending changes.
        company->setBatchMode(batch);
        company->open();
        company->append();
        company->field(QStringLiteral("fCompanyName")).setValue(QStringLiteral("未保存"));
        if (batch)
            company->post();
        QCOMPARE(dmClient->adocnClothing->hasPendingChanges(), true);

        const QString home = app->database().folder();
        QTemporaryDir elsewhere;
        setProgramFolder(elsewhere.path());
        // A failure mid-session shows the same box but holds back termination, and the dataset
        // stays open with its unsaved value.
        activate();
        QCOMPARE(app->messages().texts(), QStringList{QStringLiteral("请您先连接数据库，再登录系统！")});
        QVERIFY(!applicationTerminating());
        QVERIFY(company->isActive());
        QCOMPARE(company->field(QStringLiteral("fCompanyName")).asString(), QStringLiteral("未保存"));

        // Once the database is back the work can be saved.
        setProgramFolder(home);
        activate();
        QVERIFY(DM->ADOCon->isOpen());
        // In batch mode applyBatch writes the pending change; otherwise post() finishes the edited
        // row. Exactly one matching row shows the work was saved once.
        if (batch)
            company->applyBatch();
        else
            company->post();
        QCOMPARE(app->scalar(QStringLiteral("select count(*) from tCompanyInfo where fCompanyName = :p0"), {QStringLiteral("未保存")}).toInt(), 1);
        // The failure box is the only message of the whole test; the successful reconnect adds
        // none.
        QCOMPARE(app->messages().shown().size(), 1);
    }

    // 登录 reconnects both connections, which closes every dataset: each open window settles its
    // changes first, and a Cancel stops the command.
    void logInAsksEveryWindowToSaveFirst_data()
    {
        QTest::addColumn<int>("cancelling"); // -1: none; 0: the MDI child; 1: the top-level window
        QTest::newRow("both save") << -1;
        QTest::newRow("MDI child cancels") << 0;
        QTest::newRow("top-level window cancels") << 1;
    }
    void logInAsksEveryWindowToSaveFirst()
    {
        QFETCH(int, cancelling);
        // inside is an MDI child and outside a top-level window; Q_qxgl is opened so its state
        // afterwards tells whether the reconnect happened.
        Child* inside = openChild(QStringLiteral("frmBaseUnits"));
        auto* outside = new Child(QStringLiteral("frmCustomerOut"));
        outside->setMdiChild(false);
        outside->showForm();
        inside->cancelSave = cancelling == 0;
        outside->cancelSave = cancelling == 1;
        DM->Q_qxgl->open();

        app->onLoginDialog([](TEnter_F& d) { d.reject(); });
        frmmain->N17->trigger();
        // The MDI child is always asked once; when it cancels, outside is never asked. The dialog
        // shows only when no window cancels, and openChildren counts only the MDI child, which
        // stays open in every row.
        QCOMPARE(inside->saveAsked, 1);
        QCOMPARE(outside->saveAsked, cancelling == 0 ? 0 : 1);
        QCOMPARE(app->loginDialogShowings(), cancelling < 0 ? 1 : 0);
        QCOMPARE(DM->Q_qxgl->isActive(), cancelling >= 0); // not reconnected after a Cancel
        QCOMPARE(openChildren(), 1);
        // outside is a top-level window, outside the MDI area, so it is closed by hand.
        outside->close();
    }

    void existFormMatchesWholeNames_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        // The match ignores case but covers the whole name: an open window whose name merely
        // starts with, or is a prefix of, the asked name does not count.
        QTest::newRow("same") << "frmBaseProduct" << "frmBaseProduct" << true;
        QTest::newRow("other case") << "frmBaseArea" << "frmbasearea" << true;
        QTest::newRow("prefix") << "frmBaseProductType" << "frmBaseProduct" << false;
        QTest::newRow("longer") << "frmBaseProduct" << "frmBaseProductType" << false;
    }
    void existFormMatchesWholeNames()
    {
        QFETCH(QString, open);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        openChild(open);
        QCOMPARE(frmmain->ExistForm(asked), found);
    }

    void existFormIgnoresTopLevelWindows()
    {
        auto* window = new Child(QStringLiteral("frmCustomerOut"));
        window->setMdiChild(false);
        window->showForm();
        // Only MDI children are searched, so a top-level window of the same name is not found.
        QVERIFY(!frmmain->ExistForm(QStringLiteral("frmCustomerOut")));
        window->close();
    }

    void exitStopsWhenAChildRefuses()
    {
        Child* willing = openChild(QStringLiteral("frmBaseUnits"));
        Child* refusing = openChild(QStringLiteral("frmBaseArea"), true);
        // Closing fails when one child refuses; each child is still asked once, and no exit
        // question is put.
        QVERIFY(!frmmain->close());
        QVERIFY(app->messages().texts().isEmpty());
        QCOMPARE(openChildren(), 2);
        QCOMPARE(willing->asked, 1);
        QCOMPARE(refusing->asked, 1);
        QVERIFY(!applicationTerminating());
    }

    void exitQuestion_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::newRow("OK") << Button::Ok;
        QTest::newRow("Cancel") << Button::Cancel;
    }
    void exitQuestion()
    {
        QFETCH(Button, answer);
        openChild(QStringLiteral("frmBaseUnits"));
        openChild(QStringLiteral("frmBaseArea"));
        frmmain->N16->trigger(); // a top-level window is neither asked nor closed
        // users watches the top-level window, which must outlive the close in both rows.
        QPointer<QWidget> users = frmmain->windowSlot("QXGL_F");
        QVERIFY(users);

        app->messages().answer(answer);
        // close() succeeds only for OK; whatever the answer, the exit question is asked once and
        // the MDI children end up closed, while the exit code stays 0 for a normal end.
        QCOMPARE(frmmain->close(), answer == Button::Ok);
        QCOMPARE(app->messages().texts(), QStringList{kExitQuestion});
        const ui::ShownMessage& m = app->messages().last();
        QCOMPARE(m.caption, QStringLiteral("询问"));
        QCOMPARE(m.icon, Icon::Question);
        QCOMPARE(m.buttons, Button::Ok | Button::Cancel);
        QCOMPARE(openChildren(), 0);
        QCOMPARE(applicationTerminating(), answer == Button::Ok);
        QCOMPARE(terminationExitCode(), 0);
        QVERIFY(users);
    }

    void openCommands()
    {
        // Windows not built yet open nothing and leave the tool bar alone.
        for (const OpenCommand& command : ::openCommands()) {
            // The handler name with its last five characters dropped is the action's object name.
            QAction* item = frmmain->findChild<QAction*>(command.handler.chopped(5));
            // Commands that build a window, or have no menu action, are skipped.
            if (command.factory || !item)
                continue;
            item->trigger();
            QVERIFY2(!frmmain->CoolBar1->isHidden(), qPrintable(command.handler));
            QVERIFY(!frmmain->windowSlot(command.slot));
        }
        QCOMPARE(openChildren(), 0);

        // 用户设置 opens another top-level window each time and hides the tool bar for good.
        frmmain->N16->trigger();
        QPointer<QWidget> first = frmmain->windowSlot("QXGL_F");
        frmmain->N16->trigger();
        // Each N16 opens a new window and windowSlot keeps only the newest; the first stays alive,
        // tracked by its own QPointer.
        QVERIFY(first && frmmain->windowSlot("QXGL_F") && first != frmmain->windowSlot("QXGL_F"));
        QVERIFY(frmmain->windowSlot("QXGL_F")->isWindow());
        QVERIFY(frmmain->CoolBar1->isHidden());
        frmmain->windowSlot("QXGL_F")->close();
        first->close();
        settle();
        // Once both close and settle() runs, both pointers are null, and the tool bar stays
        // hidden.
        QVERIFY(!first && !frmmain->windowSlot("QXGL_F"));
        QVERIFY(frmmain->CoolBar1->isHidden());
    }

    void openCommandBringsAnOpenWindowForward()
    {
        // The tool bar is shown first so the check below can see that bringing a window forward
        // leaves it shown.
        frmmain->CoolBar1->show();
        Child* units = openChild(QStringLiteral("frmBaseUnits"));
        // Filling the slot by hand makes N11 find units already open and activate it rather than
        // build a window.
        frmmain->windowSlot("frmBaseUnits") = units;
        openChild(QStringLiteral("frmBaseArea"));
        QVERIFY(frmmain->mdiArea()->activeSubWindow() != units->subWindow());
        frmmain->N11->trigger();
        QCOMPARE(frmmain->mdiArea()->activeSubWindow(), units->subWindow());
        QVERIFY(!frmmain->CoolBar1->isHidden());
        QCOMPARE(openChildren(), 2);
    }

    void backupProgramIsLookedUpOnThePathOnly()
    {
        QTemporaryDir bin;
        QTemporaryDir work;
        const QString log = bin.filePath(QStringLiteral("args.txt"));
        // The script writes the arguments it is started with into args.txt in the bin folder, so a
        // run can be told by that file.
        auto writeScript = [&](const QString& folder) {
            QFile script(folder + QStringLiteral("/velsorn"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
        };
        writeScript(work.path());
        const QByteArray savedPath = qgetenv("PATH");
        const QString savedDir = QDir::currentPath();
        QDir::setCurrent(work.path());

        // Only in the working folder: not found, not started, nothing said.
        qputenv("PATH", QByteArray(".::relative"));
        QVERIFY(Tfrmmain::backupProgram().isEmpty());
        frmmain->N10->trigger();

        writeScript(bin.path());
        // bin goes in front of the saved PATH, so its script is the one found, at its absolute
        // path.
        qputenv("PATH", bin.path().toUtf8() + ':' + savedPath);
        QCOMPARE(Tfrmmain::backupProgram(), bin.filePath(QStringLiteral("velsorn")));
        frmmain->N10->trigger();
        auto written = [&] {
            QFile result(log);
            return result.open(QIODevice::ReadOnly) ? result.readAll().trimmed() : QByteArray();
        };
        // The program runs on its own, so QTRY_COMPARE polls until the log holds the single
        // argument -s.
        QTRY_COMPARE(written(), QByteArray("-s"));

        // PATH and the working folder are put back before the last check.
        qputenv("PATH", savedPath);
        QDir::setCurrent(savedDir);
        QVERIFY(app->messages().texts().isEmpty());
    }
};

GOODS_QT_TEST(MainWindowTest)
#include "MainWindowTest.moc"
