// The write unit owns one transaction on one connection; the program holds two connections to
// one database, so a unit over datasets of both would leave the second's rows outside it.
#include "ui/QtTestMain.h"

#include "Connection.h"
#include "DataSet.h"
#include "Errors.h"
#include "TestDatabase.h"
#include "WriteUnit.h"

#include <QTest>

class WriteUnitTest : public QObject {
    Q_OBJECT

private slots:
    void datasetsOfTwoConnectionsAreRefused()
    {
        testsupport::TestDatabase database;
        std::unique_ptr<db::Connection> first = database.connect();
        std::unique_ptr<db::Connection> second = database.connect();
        db::DataSet units(first.get());
        units.setObjectName(QStringLiteral("QUnits"));
        units.setSql(QStringLiteral("select * from tUnits"));
        units.open();
        db::DataSet areas(second.get());
        areas.setObjectName(QStringLiteral("QArea"));
        areas.setSql(QStringLiteral("select * from tArea"));
        areas.open();

        WriteUnit unit;
        QString refusal;
        try {
            unit.prepare({&units, &areas});
        } catch (const db::Exception& e) {
            refusal = e.message();
        }
        QVERIFY2(refusal.contains(QStringLiteral("同一个数据库连接")), qPrintable(refusal));
        QVERIFY(refusal.contains(QStringLiteral("QUnits")) && refusal.contains(QStringLiteral("QArea")));
        QVERIFY(!unit.prepared());
        unit.begin();
        QVERIFY(!first->inTransaction());
        QVERIFY(!second->inTransaction());

        // Both of one connection: one transaction, undone as a whole.
        db::DataSet more(first.get());
        more.setSql(QStringLiteral("select * from tArea"));
        more.open();
        unit.prepare({&units, &more});
        unit.begin();
        QVERIFY(first->inTransaction());
        units.append();
        units.field(QStringLiteral("fName")).setValue(QStringLiteral("箱"));
        units.post();
        unit.fail();
        QVERIFY(!first->inTransaction());
        QCOMPARE(second->scalar(QStringLiteral("select count(*) from tUnits")).toInt(), 0);
    }
};

GOODS_QT_TEST(WriteUnitTest)
#include "WriteUnitTest.moc"
