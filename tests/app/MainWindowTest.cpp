#include "AppFixture.h"
#include "ui/QtTestMain.h"

#include "app/DataModules.h"
#include "app/Enter.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Qxgl.h"
#include "frames/FormBase.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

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
    int asked = 0;

private:
    bool refuse_;
};

Child* openChild(const QString& name, bool refuse = false)
{
    auto* child = new Child(name, refuse);
    child->showForm();
    return child;
}

int openChildren()
{
    settle();
    int n = 0;
    for (QMdiSubWindow* frame : frmmain->mdiArea()->subWindowList())
        if (!frame->isHidden())
            ++n;
    return n;
}

void activate()
{
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(frmmain, &event);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

private slots:
    void init() { app = std::make_unique<App>(); }
    void cleanup() { app.reset(); }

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

    void clockPaneReadsInChinese()
    {
        const QDateTime moment(QDate(2009, 6, 7), QTime(8, 5, 3));
        QCOMPARE(Tfrmmain::clockText(moment), QStringLiteral("2009年06月07日 星期日 08:05:03"));
    }

    void activationReconnectsADOCon()
    {
        activate();
        QVERIFY(DM->ADOCon->isOpen());
        DM->Q_qxgl->open();
        dmClient->adocnClothing->setConnectionString(connectionString());
        dmClient->QCompanyInfo->open();

        activate();
        QVERIFY(DM->ADOCon->isOpen());
        QVERIFY(!DM->Q_qxgl->isActive());
        QVERIFY(dmClient->QCompanyInfo->isActive());

        // The log-in command reconnects both, even when the dialog is cancelled.
        app->onLoginDialog([](TEnter_F& d) { d.reject(); });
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
        QVERIFY(applicationTerminating());
        QCOMPARE(app->loginDialogShowings(), 0);
        QCOMPARE(LoginTries, 0);

        // While the program ends, activations try nothing more.
        activate();
        QCOMPARE(app->messages().shown().size(), 1);
    }

    void existFormMatchesWholeNames_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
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
        QVERIFY(!frmmain->ExistForm(QStringLiteral("frmCustomerOut")));
        window->close();
    }

    void exitStopsWhenAChildRefuses()
    {
        Child* willing = openChild(QStringLiteral("frmBaseUnits"));
        Child* refusing = openChild(QStringLiteral("frmBaseArea"), true);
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
        QPointer<QWidget> users = QXGL_F;
        QVERIFY(users);

        app->messages().answer(answer);
        QCOMPARE(frmmain->close(), answer == Button::Ok);
        QCOMPARE(app->messages().texts(), QStringList{kExitQuestion});
        const ui::ShownMessage& m = app->messages().last();
        QCOMPARE(m.caption, QStringLiteral("询问"));
        QCOMPARE(m.icon, Icon::Question);
        QCOMPARE(m.buttons, Button::Ok | Button::Cancel);
        QCOMPARE(openChildren(), 0);
        QCOMPARE(applicationTerminating(), answer == Button::Ok);
        QVERIFY(users);
    }

    void openCommands()
    {
        // Windows not built yet open nothing and leave the tool bar alone.
        for (const OpenCommand& command : ::openCommands()) {
            QAction* item = frmmain->findChild<QAction*>(command.handler.chopped(5));
            if (command.factory || !item)
                continue;
            item->trigger();
            QVERIFY2(!frmmain->CoolBar1->isHidden(), qPrintable(command.handler));
            QVERIFY(!*command.ref);
        }
        QCOMPARE(openChildren(), 0);

        // 用户设置 opens another top-level window each time and hides the tool bar for good.
        frmmain->N16->trigger();
        QPointer<QWidget> first = QXGL_F;
        frmmain->N16->trigger();
        QVERIFY(first && QXGL_F && first != QXGL_F);
        QVERIFY(QXGL_F->isWindow());
        QVERIFY(frmmain->CoolBar1->isHidden());
        QXGL_F->close();
        first->close();
        settle();
        QVERIFY(!first && !QXGL_F);
        QVERIFY(frmmain->CoolBar1->isHidden());
    }

    void openCommandBringsAnOpenWindowForward()
    {
        frmmain->CoolBar1->show();
        Child* units = openChild(QStringLiteral("frmBaseUnits"));
        frmBaseUnits = units;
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
        qputenv("PATH", bin.path().toUtf8() + ':' + savedPath);
        QCOMPARE(Tfrmmain::backupProgram(), bin.filePath(QStringLiteral("velsorn")));
        frmmain->N10->trigger();
        auto written = [&] {
            QFile result(log);
            return result.open(QIODevice::ReadOnly) ? result.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE(written(), QByteArray("-s"));

        qputenv("PATH", savedPath);
        QDir::setCurrent(savedDir);
        QVERIFY(app->messages().texts().isEmpty());
    }
};

GOODS_QT_TEST(MainWindowTest)
#include "MainWindowTest.moc"
