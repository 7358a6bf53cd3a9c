/*
 * Checks that each master-data menu item opens its window only once: the first trigger builds an
 * MDI child of the expected class, maximised or not, hides the main tool bar and registers it with
 * ExistForm, and a later trigger only brings that same window forward. Closing the window destroys
 * it, empties the main window's slot for it and shows the tool bar again, except for the company
 * window.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "frames/FormBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolBar>

using apptest::settle;
using mdtest::Fixture;

namespace {

// settle() runs first so windows just closed no longer count; hidden frames are skipped.
int openChildren()
{
    settle();
    int n = 0;
    for (QMdiSubWindow* frame : frmmain->mdiArea()->subWindowList())
        if (!frame->isHidden())
            ++n;
    return n;
}

} // namespace

class OpenCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void menuOpensTheWindowOnce_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("showsToolBarOnClose");
        // Columns: the action's object name, the class the window must have, whether its
        // sub-window is maximised, and whether closing it shows the tool bar again.
        QTest::newRow("区域设置") << "N22" << "TfrmBaseArea" << true << true;
        QTest::newRow("产品类别") << "N23" << "TfrmBaseProductType" << true << true;
        QTest::newRow("计量单位") << "N11" << "TfrmBaseUnits" << false << true;
        QTest::newRow("客户资料") << "N12" << "TfrmBaseCustomer" << true << true;
        QTest::newRow("产品资料") << "N7" << "TfrmBaseProduct" << true << true;
        QTest::newRow("企业信息") << "N14" << "TfrmBaseCompanyInfo" << false << false;
    }

    // The first use opens the window (hiding the main tool bar), a second one brings the same
    // window to the front; closing it shows the tool bar again unless it is the company window.
    void menuOpensTheWindowOnce()
    {
        QFETCH(QString, item);
        QFETCH(QString, className);
        QFETCH(bool, maximised);
        QFETCH(bool, showsToolBarOnClose);
        // Maps each row key to its action and the address of its window slot, so ref below follows
        // the slot itself rather than a copy.
        const QHash<QString, QPair<QAction*, QPointer<QWidget>*>> items = {
            {QStringLiteral("N22"), {frmmain->N22, &frmmain->windowSlot("frmBaseArea")}},
            {QStringLiteral("N23"), {frmmain->N23, &frmmain->windowSlot("frmBaseProductType")}},
            {QStringLiteral("N11"), {frmmain->N11, &frmmain->windowSlot("frmBaseUnits")}},
            {QStringLiteral("N12"), {frmmain->N12, &frmmain->windowSlot("frmBaseCustomer")}},
            {QStringLiteral("N7"), {frmmain->N7, &frmmain->windowSlot("frmBaseProduct")}},
            {QStringLiteral("N14"), {frmmain->N14, &frmmain->windowSlot("frmBaseCompanyInfo")}},
        };
        QAction* action = items.value(item).first;
        QPointer<QWidget>& ref = *items.value(item).second;

        action->trigger();
        QVERIFY(ref);
        QCOMPARE(QString::fromLatin1(ref->metaObject()->className()), className);
        auto* form = qobject_cast<TfrmBase*>(ref.data());
        QVERIFY(form && form->subWindow());
        QCOMPARE(form->subWindow()->isMaximized(), maximised);
        QVERIFY(frmmain->CoolBar1->isHidden());
        QVERIFY(frmmain->ExistForm(form->objectName()));

        QPointer<QWidget> first = ref;
        (item == QLatin1String("N11") ? frmmain->N14 : frmmain->N11)->trigger();
        QVERIFY(frmmain->mdiArea()->activeSubWindow() != form->subWindow());
        // The tool bar is shown so the check after the trigger can see that bringing forward
        // leaves it alone.
        frmmain->CoolBar1->show();
        action->trigger();
        QCOMPARE(ref, first);
        QCOMPARE(frmmain->mdiArea()->activeSubWindow(), form->subWindow());
        QCOMPARE(openChildren(), 2);
        QVERIFY(!frmmain->CoolBar1->isHidden()); // bringing forward leaves the tool bar alone

        // The tool bar is hidden before the close so whether closing shows it again can be seen.
        frmmain->CoolBar1->hide();
        form->close();
        settle();
        // Closing destroys the window and empties the slot; the second window stays open.
        QVERIFY(!first && !ref);
        QCOMPARE(openChildren(), 1);
        QCOMPARE(frmmain->CoolBar1->isHidden(), !showsToolBarOnClose);
    }
};

GOODS_QT_TEST(OpenCommandsTest)
#include "OpenCommandsTest.moc"
