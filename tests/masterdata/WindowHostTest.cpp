// A task window built and used with a host of the test's own: the masterdata library links and
// runs without the program, and what the window leaves for the main window reaches the host.
#include "QtTestMain.h"

#include "CompanyInfo.h"
#include "DataSet.h"
#include "DbControls.h"
#include "FrameHost.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "TestDatabase.h"
#include "WindowHost.h"

#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <map>

namespace {

// A host that serves both the frame and the window interfaces over one connection. It keeps its
// MDI area, company dataset, window slots and tool-bar count in public fields the test reads and
// sets.
class TestHost final : public FrameHost, public WindowHost {
public:
    explicit TestHost(db::Connection* connection) : connection_(connection) {}

    db::Connection* connection() override { return connection_; }
    QString operatorName() override { return QStringLiteral("test"); }
    // Rights start false, so the check after showForm shows the window granted them through
    // setAllRights.
    bool allRights() override { return allRights_; }
    void setAllRights(bool all) override { allRights_ = all; }
    QMdiArea* mdiArea() override { return &area; }
    // Added windows go into the test's own MDI area, where the test counts its sub-windows.
    QMdiSubWindow* addMdiChild(QWidget* window) override { return area.addSubWindow(window); }
    QRect mainFrameGeometry() override { return {}; }
    // Counts the calls, so the test can check that closing the window asked for the main tool bar
    // not once.
    void showMainToolBar() override { ++toolBarShown; }
    // A modal run returns 0 at once; no dialog is shown.
    int runModal(QWidget&) override { return 0; }

    db::Connection* listConnection() override { return connection_; }
    db::DataSet* companyInfo() override { return company; }
    db::DataSource* salesmen() override { return nullptr; }
    db::DataSet* spareQuery() override { return nullptr; }
    db::Connection* reconnectErp() override { return nullptr; }
    QString programFolder() override { return {}; }
    bool accountStarted() override { return false; }
    // std::map's operator[] makes an empty slot on first use, and the returned reference stays
    // valid because map nodes do not move.
    QPointer<QWidget>& windowSlot(const QString& name) override { return windows[name]; }
    void showNote(QWidget*, const QString&) override {}

    QMdiArea area;
    db::DataSet* company = nullptr;
    std::map<QString, QPointer<QWidget>> windows;
    int toolBarShown = 0;

private:
    db::Connection* connection_;
    bool allRights_ = false;
};

} // namespace

class WindowHostTest : public QObject {
    Q_OBJECT

private slots:
    // The company window edits the host's company record, takes its rights from the host and,
    // closing, empties its slot and leaves the main tool bar as it was.
    void theCompanyWindowWorksOnTheHostsRecord()
    {
        testsupport::TestDatabase database;
        std::unique_ptr<db::Connection> connection = database.connect();
        TestHost host(connection.get());
        db::DataSet company(connection.get());
        company.setSql(QStringLiteral("Select * from tCompanyInfo"));
        host.company = &company;
        host.area.show();
        // The test's host is installed for both interfaces; the ones before are kept and put back
        // at the end.
        FrameHost* frameBefore = setFrameHost(&host);
        WindowHost* windowBefore = setWindowHost(&host);
        ui::ScriptedMessages messages;
        // Messages go to the scripted recorder, so none opens on screen and the test can check
        // that none was shown.
        ui::Messages::install(&messages);

        QPointer<QWidget>& slot = host.windowSlot(QStringLiteral("frmBaseCompanyInfo"));
        auto* window = new TfrmBaseCompanyInfo;
        // The slot is filled as the main window would fill it; the QPointer turns null once the
        // window is deleted.
        slot = window;
        window->showForm();
        QCOMPARE(host.area.subWindowList().size(), 1);
        QVERIFY(host.allRights());
        QVERIFY(company.isActive());

        window->btModify->click();
        // 编辑 on the host's company dataset goes into Insert here.
        QCOMPARE(company.state(), db::DataSetState::Insert);
        QTest::keyClicks(window->edCompanyName, QStringLiteral("Brim"));
        window->btSave->click();
        QCOMPARE(connection->scalar(QStringLiteral("select fCompanyName from tCompanyInfo")).toString(),
                 QStringLiteral("Brim"));

        window->btExit->click();
        // Pending events run, so the closed window's deletion has reached the slot before it is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(!slot);
        QCOMPARE(host.toolBarShown, 0);
        QVERIFY(messages.shown().isEmpty());

        // Uninstall and restore in reverse order of installation.
        ui::Messages::install(nullptr);
        setWindowHost(windowBefore);
        setFrameHost(frameBefore);
    }
};

GOODS_QT_TEST(WindowHostTest)
#include "WindowHostTest.moc"
