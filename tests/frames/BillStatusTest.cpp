// What the sign-back and void flags allow, in one table: a bill open for changes until it is signed
// back, signing and taking back never on a voided bill, voiding only a signed, unvoided one.
#include "QtTestMain.h"

#include "BillStatus.h"

#include <QTest>

class BillStatusTest : public QObject {
    Q_OBJECT

private slots:
    void flagsAllow_data()
    {
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("takeBack");
        QTest::addColumn<bool>("voiding");
        QTest::newRow("new") << false << false << true << true << false << false;
        QTest::newRow("signed back") << true << false << false << false << true << true;
        QTest::newRow("signed back and voided") << true << true << false << false << false << false;
        QTest::newRow("voided unsigned (stored by hand)") << false << true << true << false << false << false;
    }
    void flagsAllow()
    {
        QFETCH(bool, submitted);
        QFETCH(bool, cancelled);
        QFETCH(bool, change);
        QFETCH(bool, sign);
        QFETCH(bool, takeBack);
        QFETCH(bool, voiding);
        const BillStatus status(submitted, cancelled);
        QCOMPARE(status.allowsChange(), change);
        QCOMPARE(status.allowsSigning(true), sign);
        QCOMPARE(status.allowsSigning(false), takeBack);
        QCOMPARE(status.allowsSigning(), !cancelled);
        QCOMPARE(status.allowsVoid(), voiding);
    }
};

GOODS_QT_TEST(BillStatusTest)
#include "BillStatusTest.moc"
