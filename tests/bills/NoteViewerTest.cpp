#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "DbControls.h"
#include "LookupCombo.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"
#include "bills/QueryCustomerOut.h"

#include <QPointer>
#include <QTest>

using notetest::NoteSession;
using notetest::addLine;

namespace {

// Two saved notes of one customer, the first with two lines, the second with one.
QList<int> seedNotes(NoteSession& s)
{
    const int customer = s.addCustomer(QStringLiteral("C01"), QStringLiteral("东方商行"));
    const int storage = s.addStorage(QStringLiteral("01"), QStringLiteral("成品仓"));
    const int product = s.addProduct(QStringLiteral("P01"), QStringLiteral("衬衫"));
    TfrmCustomerOut* note = s.openNote();
    QList<int> ids;
    for (int lines : {2, 1}) {
        note->acNew->trigger();
        note->wwDBLookupCombo2->setValue(customer);
        note->wwDBLookupCombo3->setValue(storage);
        for (int i = 0; i < lines; ++i)
            addLine(note, product, 1, 2);
        note->acSave->trigger();
        ids << note->QMaster->field(QStringLiteral("fID")).asInteger();
    }
    return ids;
}

} // namespace

class NoteViewerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { apptest::settle(); }

    // A report row opens its note in the one viewer; another row re-points it; the editing
    // buttons are hidden; sign-back works as in the note window.
    void viewer()
    {
        NoteSession s;
        const QList<int> ids = seedNotes(s);
        QPointer<TfrmCustomerOut> noteWindow = qobject_cast<TfrmCustomerOut*>(frmmain->windowSlot("frmCustomerOut").data());
        auto report = std::make_unique<QWidget>();

        TfrmQueryCustomerOut* viewer = TfrmQueryCustomerOut::showNote(report.get(), QStringLiteral(" %1 ").arg(ids[0]));
        QVERIFY(viewer);
        QCOMPARE(frmQueryCustomerOut.data(), viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("送货单查询"));
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->QMaster->recordCount(), 1); // a note not signed back opens too
        QCOMPARE(viewer->QDetail->recordCount(), 2);
        QCOMPARE(viewer->wwDBEdit6->text(), QString::number(ids[0]));
        for (ui::Action* a : {viewer->acNew, viewer->acModify, viewer->acDelete, viewer->acSave, viewer->acCancel,
                              viewer->acAddLine, viewer->acDelLine})
            QVERIFY2(!a->isVisible(), qPrintable(a->name()));
        for (ui::Action* a : {viewer->acFirst, viewer->acConfirm, viewer->acCounteract, viewer->acPrint,
                              viewer->acFind, viewer->acExit})
            QVERIFY2(a->isVisible(), qPrintable(a->name()));

        QCOMPARE(TfrmQueryCustomerOut::showNote(report.get(), QString::number(ids[1])), viewer);
        QCOMPARE(viewer->QMaster->field(QStringLiteral("fID")).asInteger(), ids[1]);
        QCOMPARE(viewer->QDetail->recordCount(), 1);

        viewer->acConfirm->trigger();
        QCOMPARE(s.scalar("select fSubmitFlag from tSellOut where fID = :p0", {ids[1]}).toBool(), true);

        for (const QString& id : {QString(), QStringLiteral("x1' or '1'='1")}) {
            TfrmQueryCustomerOut::showNote(report.get(), id);
            QVERIFY(viewer->QMaster->isEmpty());
            QVERIFY(viewer->QDetail->isEmpty());
        }

        // Closing the viewer leaves the note window alone; the next row opens a new viewer,
        // which goes with the report window that owns it.
        viewer->acExit->trigger();
        apptest::settle();
        QVERIFY(!frmQueryCustomerOut);
        QVERIFY(noteWindow);
        QCOMPARE(frmmain->windowSlot("frmCustomerOut").data(), noteWindow.data());
        QPointer<TfrmQueryCustomerOut> second = TfrmQueryCustomerOut::showNote(report.get(), QString::number(ids[0]));
        QVERIFY(second);
        report.reset();
        apptest::settle();
        QVERIFY(!second);
        QVERIFY(!frmQueryCustomerOut);
        noteWindow->close();
    }

};

GOODS_QT_TEST(NoteViewerTest)
#include "NoteViewerTest.moc"
