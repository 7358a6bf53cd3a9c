/*
 * Checks how modal runs end when a ScopedModalDriver handles each shown window instead of a user.
 * A ModalDialog<int> yields its accepted value as an optional. ui::runModal returns a dialog's
 * done code or a plain window's "modalResult" property. Drivers nest, and the innermost live one
 * handles the window.
 */
#include "ModalDialog.h"
#include "QtTestMain.h"

#include <QPointer>
#include <QtTest>

using ui::ModalDialog;
using ui::ScopedModalDriver;

class ModalDialogTest : public QObject {
    Q_OBJECT
private slots:
    void typedResult();
    void windowResult();
    void driverIsScoped();
};

void ModalDialogTest::typedResult()
{
    ModalDialog<int> dialog;
    bool shown = false;
    {
        ScopedModalDriver driver([&](QWidget& w) {
            shown = w.isVisible();
            static_cast<ModalDialog<int>&>(w).accept(42);
        });
        // The driver runs while the dialog is shown, so shown records visibility at that moment;
        // this block then drops the driver before the next runs.
        QCOMPARE(dialog.run(), std::optional<int>(42));
    }
    QVERIFY(shown);
    QVERIFY(!dialog.isVisible());

    // Rejected, or left open by the driver: no value, even after an accepted run.
    ScopedModalDriver reject([](QWidget& w) { static_cast<QDialog&>(w).reject(); });
    QCOMPARE(dialog.run(), std::nullopt);
    ScopedModalDriver leave([](QWidget&) {});
    // With both reject and leave alive, the later leave driver is the one used, so the dialog
    // stays open and still yields no value.
    QCOMPARE(dialog.run(), std::nullopt);
    QVERIFY(!dialog.isVisible());
}

// A plain window hands back its "modalResult", also when it frees itself on closing.
void ModalDialogTest::windowResult()
{
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    ScopedModalDriver driver([](QWidget& w) {
        w.setProperty("modalResult", 6);
        w.close();
    });
    QCOMPARE(ui::runModal(*window), 6);
    QTRY_VERIFY(!window);
}

void ModalDialogTest::driverIsScoped()
{
    QVERIFY(!ui::modalDriver());
    {
        ScopedModalDriver outer([](QWidget& w) { static_cast<QDialog&>(w).done(1); });
        {
            ScopedModalDriver inner([](QWidget& w) { static_cast<QDialog&>(w).done(2); });
            QDialog dialog;
            QCOMPARE(ui::runModal(dialog), 2);
        }
        QDialog dialog;
        QCOMPARE(ui::runModal(dialog), 1);
    }
    QVERIFY(!ui::modalDriver());
}

GOODS_QT_TEST(ModalDialogTest)
#include "ModalDialogTest.moc"
