// A record another workstation changed while this one shows it, in every master-data window: the
// refused save and 取消 both read the record again, so the window shows what is stored and the
// next save is not refused for the same stale values.
#include "MasterData.h"
#include "QtTestMain.h"

#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/Area.h"
#include "masterdata/BaseCustomer.h"
#include "masterdata/BaseProduct.h"
#include "masterdata/CompanyInfo.h"
#include "masterdata/ProductType.h"
#include "masterdata/Units.h"

#include <QPushButton>
#include <QTest>
#include <functional>

using mdtest::Fixture;

namespace {

// A window as the test drives it: its record's dataset and its 编辑, 保存 and 取消.
struct Window {
    db::DataSet* set = nullptr;
    std::function<void()> modify;
    std::function<void()> save;
    std::function<void()> cancel;
};

enum class Kind { Units, Area, ProductType, Customer, Product, Company };

Window infoWindow(TfrmInfoBase* w)
{
    Fixture::show(w);
    return {w->QBaseInfo, [w] { w->acModify->trigger(); }, [w] { w->acSave->trigger(); },
            [w] { w->acCancel->trigger(); }};
}

// Seeds one record and opens its window on it.
Window open(Fixture& f, Kind kind)
{
    switch (kind) {
    case Kind::Units:
        f.addUnit(QStringLiteral("个"));
        return infoWindow(new TfrmBaseUnits);
    case Kind::Area:
        f.addArea(QStringLiteral("A"));
        return infoWindow(new TfrmBaseArea);
    case Kind::ProductType:
        f.addProductType(QStringLiteral("T"));
        return infoWindow(new TfrmBaseProductType);
    case Kind::Customer:
        f.addArea(QStringLiteral("A"));
        f.addCustomer(QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("A"));
        return infoWindow(Fixture::open<TfrmBaseCustomer>(frmmain->windowSlot("frmBaseCustomer")));
    case Kind::Product:
        f.addProductType(QStringLiteral("T"));
        f.addProduct(QStringLiteral("P1"), QStringLiteral("甲"), QStringLiteral("T"));
        return infoWindow(Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct")));
    case Kind::Company: {
        f.other().execute(QStringLiteral("INSERT INTO tCompanyInfo (fCompanyName) VALUES ('甲')"));
        auto* w = new TfrmBaseCompanyInfo;
        Fixture::show(w);
        return {dmClient->QCompanyInfo, [w] { w->btModify->click(); }, [w] { w->btSave->click(); },
                [w] { w->btCancel->click(); }};
    }
    }
    return {};
}

} // namespace

class StaleRecordTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void changedElsewhere_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("mine");   // the field this window changes
        QTest::addColumn<QString>("theirs"); // a field only the other workstation changes
        QTest::newRow("计量单位") << Kind::Units << "tUnits" << "fName" << "fNotes";
        QTest::newRow("地区") << Kind::Area << "tArea" << "fName" << "fNotes";
        QTest::newRow("产品类别") << Kind::ProductType << "tProductType" << "fName" << "fNotes";
        QTest::newRow("客户资料") << Kind::Customer << "tcustomer" << "fAddress" << "fTel";
        QTest::newRow("产品资料") << Kind::Product << "tProduct" << "fName" << "fSpec";
        QTest::newRow("企业资料") << Kind::Company << "tCompanyInfo" << "fAddress" << "fTel";
    }

    void changedElsewhere()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, table);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        const Window w = open(*f, kind);
        QVERIFY(w.set->isActive() && w.set->recordCount() == 1);
        auto stored = [&](const QString& field) {
            return f->scalar(QStringLiteral("SELECT %1 FROM %2").arg(field, table)).toString();
        };
        auto shown = [&](const QString& field) { return w.set->field(field).asString(); };
        auto elsewhere = [&](const QString& assignments) {
            f->other().execute(QStringLiteral("UPDATE %1 SET %2").arg(table, assignments));
        };

        // Both change the same field: the save is refused, the edit stays with the typed value and
        // the rest of the record as now stored; saving again writes it over the stored record.
        w.modify();
        w.set->field(mine).setValue(QStringLiteral("我改"));
        elsewhere(QStringLiteral("%1 = '他改', %2 = '他填'").arg(mine, theirs));
        w.save();
        QCOMPARE(f->messages().shown().size(), 1);
        QVERIFY2(f->messages().last().text.contains(db::DataSet::conflictText()), qPrintable(f->messages().last().text));
        QCOMPARE(w.set->state(), db::DataSetState::Edit);
        QCOMPARE(shown(mine), QStringLiteral("我改"));
        QCOMPARE(shown(theirs), QStringLiteral("他填"));
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        f->messages().clear();
        w.save();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join(u'|')));
        QCOMPARE(w.set->state(), db::DataSetState::Browse);
        QCOMPARE(stored(mine), QStringLiteral("我改"));
        QCOMPARE(stored(theirs), QStringLiteral("他填"));

        // 取消 shows the record as stored, not as first read; the field changed elsewhere can
        // then be saved at once.
        w.modify();
        w.set->field(mine).setValue(QStringLiteral("不要"));
        elsewhere(QStringLiteral("%1 = '又填'").arg(theirs));
        w.cancel();
        QCOMPARE(w.set->state(), db::DataSetState::Browse);
        QCOMPARE(shown(mine), QStringLiteral("我改"));
        QCOMPARE(shown(theirs), QStringLiteral("又填"));
        w.modify();
        w.set->field(theirs).setValue(QStringLiteral("我填"));
        f->messages().clear();
        w.save();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join(u'|')));
        QCOMPARE(w.set->state(), db::DataSetState::Browse);
        QCOMPARE(stored(theirs), QStringLiteral("我填"));
        QCOMPARE(stored(mine), QStringLiteral("我改"));
    }
};

GOODS_QT_TEST(StaleRecordTest)
#include "StaleRecordTest.moc"
