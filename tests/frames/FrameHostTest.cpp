// The window frameworks built and used without the program: a host of the test's own gives the
// connection, and the frameworks reach nothing else of the program.
#include "QtTestMain.h"

#include "DataSet.h"
#include "DbControls.h"
#include "FrameHost.h"
#include "BaseInfoBase.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "TestDatabase.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTest>

namespace {

// The frameworks' whole view of the program: the given connection, a rights flag they set and read
// back, an optional MDI area and a count of requests for the main tool bar; runModal always
// returns 0.
class TestHost final : public FrameHost {
public:
    explicit TestHost(db::Connection* connection) : connection_(connection) {}

    db::Connection* connection() override { return connection_; }
    QString operatorName() override { return QStringLiteral("test"); }
    bool allRights() override { return allRights_; }
    void setAllRights(bool all) override { allRights_ = all; }
    QMdiArea* mdiArea() override { return area_; }
    // Without an area, no subwindow is made and nullptr is returned.
    QMdiSubWindow* addMdiChild(QWidget* window) override { return area_ ? area_->addSubWindow(window) : nullptr; }
    QRect mainFrameGeometry() override { return {}; }
    void showMainToolBar() override { ++toolBarShown; }
    int runModal(QWidget&) override { return 0; }

    QMdiArea* area_ = nullptr;
    bool allRights_ = false;
    int toolBarShown = 0;

private:
    db::Connection* connection_;
};

// The smallest master-data window: the units' name in one edit.
class UnitsWindow : public TfrmBaseInfoBase {
public:
    // The query text is set and the edit bound to the data source before open(); FormCreate() is
    // called at the end, on the opened set.
    UnitsWindow() : TfrmBaseInfoBase(QStringLiteral("frmTestUnits"))
    {
        QBaseInfo->setSql(QStringLiteral("select * from tUnits"));
        name = new ui::DbEdit(dsBaseInfo, QStringLiteral("fName"), splitClientArea());
        QBaseInfo->open();
        FormCreate();
    }
    ui::DbEdit* name;
};

} // namespace

class FrameHostTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAHostTheFrameworksSaySo()
    {
        // setFrameHost returns the host it replaces; it is put back before QVERIFY, so a failing
        // check does not leave the program without a host.
        FrameHost* before = setFrameHost(nullptr);
        bool refused = false;
        try {
            frameHost();
        } catch (const std::exception& e) {
            // Only the word "installed" in the exception's message is checked.
            refused = QString::fromUtf8(e.what()).contains(QStringLiteral("installed"));
        }
        setFrameHost(before);
        QVERIFY(refused);
    }

    void aWindowSavesThroughTheHostsConnectionInItsWorkArea()
    {
        testsupport::TestDatabase database;
        std::unique_ptr<db::Connection> connection = database.connect();
        TestHost host(connection.get());
        QMdiArea area;
        host.area_ = &area;
        area.show();
        // The previous host is kept to be restored at the end of the test.
        FrameHost* before = setFrameHost(&host);
        ui::ScriptedMessages messages;
        // The scripted messages record every message box, so the save can be shown to raise none.
        ui::Messages::install(&messages);

        {
            auto* window = new UnitsWindow;
            window->showForm();
            QCOMPARE(area.subWindowList().size(), 1);
            QVERIFY(host.allRights_); // granted on showing, then read back into the actions
            QVERIFY(window->acNew->isEnabled());

            window->acNew->trigger();
            QTest::keyClicks(window->name, QStringLiteral("Box"));
            window->acSave->trigger();
            QCOMPARE(messages.shown().size(), 0);
            QCOMPARE(connection->scalar(QStringLiteral("select count(*) from tUnits where fName = :n"),
                                        {{QStringLiteral("n"), QStringLiteral("Box")}})
                         .toInt(),
                     1);
            // processEvents runs the events the close queued before toolBarShown is checked.
            window->acExit->trigger();
            QCoreApplication::processEvents();
        }
        QVERIFY(host.toolBarShown > 0);

        // Messages and host are undone in the reverse order of their installation.
        ui::Messages::install(nullptr);
        setFrameHost(before);
    }
};

GOODS_QT_TEST(FrameHostTest)
#include "FrameHostTest.moc"
