#include "MasterData.h"
#include "QtTestMain.h"

#include "DbControls.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/BaseCustomer.h"
#include "masterdata/BaseProduct.h"
#include "masterdata/CompanyInfo.h"
#include "masterdata/LookupProCus.h"
#include "masterdata/LookupProduct.h"
#include "masterdata/Units.h"

#include <QGroupBox>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using mdtest::Fixture;

// Windows keep a sound shape whatever room they get: a maximised form does not spread its
// fields, a window opens within the work area, a dialog has no empty band.
class WindowSizesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void companyFormStaysCompactWhenMaximised()
    {
        auto* w = new TfrmBaseCompanyInfo;
        Fixture::show(w);
        const int nameWidth = w->edCompanyName->width();
        const QRect buttons = w->btExit->geometry();
        // At its designed size the form fills the window, the buttons at the bottom.
        QVERIFY2(w->height() - buttons.bottom() < 20, qPrintable(QString::number(w->height() - buttons.bottom())));
        // As maximised on a large screen.
        w->subWindow()->resize(1400, 1000);
        QApplication::processEvents();
        QVERIFY(w->width() > 1300);
        QCOMPARE(w->edCompanyName->width(), nameWidth);
        QCOMPARE(w->edTel->width(), 177);
        // The buttons stay under the fields.
        QVERIFY2(w->btExit->geometry().right() < 530 && w->btExit->geometry().bottom() < 470,
                 qPrintable(QStringLiteral("%1 was %2").arg(w->btExit->geometry().bottom()).arg(buttons.bottom())));
    }

    void windowOpensWithinTheWorkArea()
    {
        frmmain->showNormal();
        frmmain->resize(700, 380);
        QApplication::processEvents();
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        const QRect room = frmmain->mdiArea()->viewport()->rect();
        QVERIFY2(room.contains(w->subWindow()->geometry()),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(w->subWindow()->width())
                                .arg(w->subWindow()->height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    // A window of its own opens within the screen's work area, whatever size it was given.
    void topLevelWindowOpensWithinTheScreen()
    {
        auto* w = new TfrmBase(QStringLiteral("frmLarge"));
        w->setMdiChild(false);
        w->resize(4000, 3000);
        w->showForm();
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(room.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(w->frameGeometry().x()).arg(w->frameGeometry().y()).arg(w->frameGeometry().width()).arg(w->frameGeometry().height()).arg(room.width()).arg(room.height())));
        w->close();
    }

    void searchDialogsHaveNoEmptyBand()
    {
        Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer"));
        Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        for (SearchDialog* d : {static_cast<SearchDialog*>(frmLookupProCus), static_cast<SearchDialog*>(frmLookupProduct)}) {
            QVERIFY(d && d->isVisible());
            const int gap = d->btOk->geometry().top() - d->GroupBox1->geometry().bottom();
            QVERIFY2(gap >= 0 && gap <= 16, qPrintable(QString::number(gap)));
            QVERIFY2(d->height() - d->btOk->geometry().bottom() <= 16, qPrintable(QString::number(d->height())));
            // The entries hold no more than the code and name columns do.
            QCOMPARE(d->edtCode->maxLength(), 50);
            QCOMPARE(d->edtName->maxLength(), 50);
        }
    }
};

GOODS_QT_TEST(WindowSizesTest)
#include "WindowSizesTest.moc"
