/*
 * Tests the MDI helpers. findMdiChild finds a form by its whole objectName, ignoring case.
 * MdiWindowActions holds the cascade, tile and minimize actions for a QMdiArea, and these are
 * enabled only while a sub-window is open and visible. ChildMnemonics is attached only in the
 * teardown test. addForm wraps a plain named widget in a sub-window via addSubWindow and shows it,
 * so the area owns both.
 */
#include "ChildMnemonics.h"
#include "Mdi.h"
#include "MdiWindowActions.h"
#include "QtTestMain.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

class MdiTest : public QObject {
    Q_OBJECT
private slots:
    void findsByWholeNameIgnoringCase_data();
    void findsByWholeNameIgnoringCase();
    void actionsNeedAnOpenChild();
    void arrangements();
    void mainWindowEndsWithWindowsOpen();

private:
    static QWidget* addForm(QMdiArea& area, const QString& name)
    {
        // Created without a parent; addSubWindow puts it inside a new QMdiSubWindow, which then
        // owns it.
        auto* form = new QWidget;
        form->setObjectName(name);
        form->resize(200, 150);
        area.addSubWindow(form)->show();
        return form;
    }
};

void MdiTest::findsByWholeNameIgnoringCase_data()
{
    QTest::addColumn<QString>("name");
    // An empty expected name means findMdiChild returns null.
    QTest::addColumn<QString>("found"); // empty: none
    QTest::newRow("same spelling") << "frmBaseArea" << "frmBaseArea";
    QTest::newRow("other case") << "FRMBASEAREA" << "frmBaseArea";
    QTest::newRow("lower case of the longer name") << "frmbaseproducttype" << "frmBaseProductType";
    QTest::newRow("a prefix is no match") << "frmBaseProduct" << "";
    QTest::newRow("a suffix is no match") << "BaseArea" << "";
    QTest::newRow("empty name") << "" << "";
}

void MdiTest::findsByWholeNameIgnoringCase()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.show();
    addForm(*area, QStringLiteral("frmBaseProductType"));
    addForm(*area, QStringLiteral("frmBaseArea"));
    QWidget* w = ui::findMdiChild(area, name);
    QCOMPARE(w ? w->objectName() : QString(), found);
}

void MdiTest::actionsNeedAnOpenChild()
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(800, 600);
    main.show();
    ui::MdiWindowActions actions(area);
    const QList<QAction*> all{actions.cascade(), actions.tileVertical(), actions.tileHorizontal(), actions.minimizeAll()};
    auto enabled = [&] {
        int n = 0;
        for (QAction* a : all)
            n += a->isEnabled() ? 1 : 0;
        return n;
    };
    QCOMPARE(enabled(), 0);

    QWidget* a = addForm(*area, QStringLiteral("frmA"));
    QCOMPARE(enabled(), 4);
    QWidget* b = addForm(*area, QStringLiteral("frmB"));

    // Sub-windows of addSubWindow delete themselves on close.
    QPointer<QWidget> aWindow = a->parentWidget();
    aWindow->close();
    // Deletion after close is deferred, so QTRY_VERIFY spins the event loop until the sub-window
    // is gone. With b still open, all four actions stay enabled.
    QTRY_VERIFY(aWindow.isNull());
    QCOMPARE(enabled(), 4);
    b->parentWidget()->close();
    // The actions are disabled as soon as b closes, before its deferred deletion; the subwindow
    // list empties only later.
    QCOMPARE(enabled(), 0);
    QTRY_VERIFY(area->subWindowList().isEmpty());
    QCOMPARE(enabled(), 0);

    // A window kept after closing (hidden) counts as closed too; showing it again counts.
    QWidget* kept = addForm(*area, QStringLiteral("frmKept"));
    QMdiSubWindow* keptWindow = area->subWindowList().constFirst();
    // Without delete-on-close, close() only hides the sub-window, so enablement must follow
    // visibility and not mere existence.
    keptWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(enabled(), 4);
    keptWindow->close();
    QCOMPARE(enabled(), 0);
    keptWindow->show();
    QCOMPARE(enabled(), 4);
    // Deleting the sub-window outright, rather than closing it, must also disable the actions.
    delete kept->parentWidget();
    QCOMPARE(enabled(), 0);
}

void MdiTest::arrangements()
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(900, 600);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    ui::MdiWindowActions actions(area);
    QWidget* a = addForm(*area, QStringLiteral("frmA"));
    QWidget* b = addForm(*area, QStringLiteral("frmB"));
    QMdiSubWindow* sa = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    QMdiSubWindow* sb = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    // The tile checks below add the two windows' sizes to get exactly this viewport rectangle, so
    // there may be no gap or overlap between them.
    const QRect space = area->viewport()->rect();

    actions.tileVertical()->trigger();
    QCOMPARE(sa->geometry().top(), sb->geometry().top());
    // After tileVertical, the two windows stand side by side at full height, and their widths add
    // up to the viewport width.
    QCOMPARE(sa->height(), space.height());
    QVERIFY(sa->geometry().left() != sb->geometry().left());
    QCOMPARE(sa->width() + sb->width(), space.width());

    actions.tileHorizontal()->trigger();
    QCOMPARE(sa->geometry().left(), sb->geometry().left());
    QCOMPARE(sa->width(), space.width());
    QVERIFY(sa->geometry().top() != sb->geometry().top());
    // After tileHorizontal, the two windows are stacked at full width, and their heights add up to
    // the viewport height.
    QCOMPARE(sa->height() + sb->height(), space.height());

    actions.cascade()->trigger();
    // For cascade, the test only requires that the two windows have different top-left corners.
    QVERIFY(sa->geometry().topLeft() != sb->geometry().topLeft());

    actions.minimizeAll()->trigger();
    QVERIFY(sa->isMinimized());
    QVERIFY(sb->isMinimized());
}

// The main window ends with windows open, as at every exit: the sub-windows go while the area is
// being destroyed, and the actions must not ask it anything then.
void MdiTest::mainWindowEndsWithWindowsOpen()
{
    auto* main = new QMainWindow;
    auto* area = new QMdiArea;
    main->setCentralWidget(area);
    // The actions are parented to main, so deleting main deletes them; the QPointer below confirms
    // that.
    auto* actions = new ui::MdiWindowActions(area, main);
    new ui::ChildMnemonics(area);
    main->resize(800, 600);
    main->show();
    addForm(*area, QStringLiteral("frmA"));
    // One sub-window is left maximized, so the area is destroyed while holding a maximized child
    // as well as a normal one.
    addForm(*area, QStringLiteral("frmB"))->parentWidget()->showMaximized();
    QVERIFY(actions->cascade()->isEnabled());
    QPointer<ui::MdiWindowActions> watch(actions);
    // Destroying main tears down the area and its sub-windows. The test passes only if the actions
    // come through that without crashing and are then deleted with main.
    delete main;
    QVERIFY(watch.isNull());
}

GOODS_QT_TEST(MdiTest)
#include "MdiTest.moc"
