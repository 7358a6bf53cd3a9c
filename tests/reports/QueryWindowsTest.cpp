/*
 * Seeds a fresh test database with products, customers, packing records, stock markers and
 * returns, then drives two query windows that the main window opens: the return-details window
 * (Ttkmxform) and the barcode query window (Ttmcxform). QtTest calls init before each test
 * function and each data row, so every row works on the same seed data. Each test fills a window's
 * inputs and starts the query either by clicking ToolButton6 or by pressing Return in a named
 * field. It then checks the dataset's fbarcode column, query parameters, fixture messages and grid
 * footer totals. cleanup deletes any window left open and then drops the fixture.
 */
#include "MasterData.h"

#include "DataSet.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "StoredProc.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "reports/Tkmx.h"
#include "reports/Tmcx.h"
#include "QtTestMain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// Barcodes B001, B002 (box X1, order SC01, product CP01) packed 2024-01-05, B003 (X2, SC02, CP02)
// packed 2024-01-06, B%04 (X3, SC03, CP01) packed 2024-01-06; B001 and B003 are in stock.
// Returns: B001, B002 to 甲公司 on 03-01, B003 to 乙公司 on 03-05.
class QueryWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fx_ = std::make_unique<mdtest::Fixture>();
        db::Connection& c = fx_->other();
        c.execute("INSERT INTO tProduct (fCode, fName, fSpec, fxs) VALUES ('CP01', '冰箱', 'L', 2), ('CP02', '空调', 'M', 1)");
        c.execute("INSERT INTO tcustomer (fCode, fName) VALUES ('K1', '甲公司'), ('K2', '乙公司')");
        // Product and customer IDs are read back by code, so the test does not depend on which fID
        // values the inserts were given.
        const int fridge = fx_->scalar("SELECT fID FROM tProduct WHERE fCode = 'CP01'").toInt();
        const int aircon = fx_->scalar("SELECT fID FROM tProduct WHERE fCode = 'CP02'").toInt();
        // Every packing row gets quantity 1 and a time of 08:30 on the given January 2024 day.
        const auto pack = [&](const char* barcode, const char* box, const char* order, int product, int day) {
            c.execute(QStringLiteral("INSERT INTO tPacking (fbarcode, fboxno, fscpo, fProductID, fnumer, fDate)"
                                     " VALUES (:b, :x, :o, :p, 1, :d)"),
                      {{"b", barcode}, {"x", box}, {"o", order}, {"p", product},
                       {"d", QDateTime(QDate(2024, 1, day), QTime(8, 30))}});
        };
        pack("B001", "X1", "SC01", fridge, 5);
        pack("B002", "X1", "SC01", fridge, 5);
        pack("B003", "X2", "SC02", aircon, 6);
        // This barcode holds a literal percent sign, so barcodeQuery can check that a typed % is
        // matched as a plain character.
        pack("B%04", "X3", "SC03", fridge, 6);
        // 'B003  ' has trailing spaces, yet the "in stock, trimmed" row expects B003 to count as
        // in stock.
        c.execute("INSERT INTO tcptmrk (fbarcode) VALUES ('B001'), ('B003  ')");
        const int k1 = fx_->scalar("SELECT fID FROM tcustomer WHERE fCode = 'K1'").toInt();
        const int k2 = fx_->scalar("SELECT fID FROM tcustomer WHERE fCode = 'K2'").toInt();
        // Returns fall on March 2024 days at 09:00 with quantity 1. TK01 covers two barcodes, so
        // one return number spans several rows.
        const auto back = [&](const char* no, int day, const char* barcode, int customer) {
            c.execute(QStringLiteral("INSERT INTO tStockReturn (ftkno, ftkrq, fbarcode, fCustomerID, fQty) VALUES (:n, :d, :b, :c, 1)"),
                      {{"n", no}, {"d", QDateTime(QDate(2024, 3, day), QTime(9, 0))}, {"b", barcode}, {"c", customer}});
        };
        back("TK01", 1, "B001", k1);
        back("TK01", 1, "B002", k1);
        back("TK02", 5, "B003", k2);
    }
    void cleanup()
    {
        // Open windows are deleted so that the next row's menu call builds a new window whose
        // pickers start at today and whose query is closed. The fixture is reset only after the
        // windows are gone.
        for (QPointer<QWidget>* ref : {&frmmain->windowSlot("tkmxform"), &frmmain->windowSlot("tmcxform")})
            if (*ref)
                delete ref->data();
        fx_.reset();
    }

    // 查询 by every criterion, Enter in a date picker, 箱码 or 条码, and Enter elsewhere.
    void returnDetails_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("barcode");
        // enterIn is the objectName of the widget that gets Return. An empty value means 查询 is
        // clicked instead.
        QTest::addColumn<QString>("enterIn");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("tag");
        const QStringList all{"B001", "B002", "B003"};
        // The test sets the dates to March 1–31, so all three returns are in range. The expected
        // @tag1 is "1" for 查询, "2" for Enter in Edit3 and "3" for Enter in Edit4.
        QTest::newRow("查询, nothing given") << "" << "" << "" << "" << "" << "" << all << "1";
        QTest::newRow("customer by name") << "甲公司" << "" << "" << "" << "" << "" << QStringList{"B001", "B002"} << "1";
        QTest::newRow("production order") << "" << "SC02" << "" << "" << "" << "" << QStringList{"B003"} << "1";
        QTest::newRow("product name typed by hand") << "" << "" << "空调" << "" << "" << "" << QStringList{"B003"} << "1";
        QTest::newRow("Enter in a date picker runs 查询") << "乙公司" << "" << "" << "" << "" << "dt2" << QStringList{"B003"} << "1";
        // The customer 乙公司 is ignored here. Box X1 holds B001 and B002, which went to 甲公司, and
        // both are still expected.
        QTest::newRow("Enter in 箱码: that box alone") << "乙公司" << "" << "" << "X1" << "" << "Edit3"
                                                   << QStringList{"B001", "B002"} << "2";
        QTest::newRow("Enter in 条码: that barcode alone") << "甲公司" << "" << "" << "" << "B003" << "Edit4"
                                                     << QStringList{"B003"} << "3";
        // The empty row list is never compared, because the test returns early for Edit5.
        QTest::newRow("Enter in 生产单号 starts nothing") << "" << "SC02" << "" << "" << "" << "Edit5" << QStringList{} << "1";
        // The quotes and OR are expected to match as one literal customer name, giving no rows and
        // the no-data message.
        QTest::newRow("a quote stays inside the value") << "甲' OR '1'='1" << "" << "" << "" << "" << "" << QStringList{} << "1";
    }
    void returnDetails()
    {
        QFETCH(QString, customer);
        QFETCH(QString, order);
        QFETCH(QString, name);
        QFETCH(QString, box);
        QFETCH(QString, barcode);
        QFETCH(QString, enterIn);
        QFETCH(QStringList, rows);
        QFETCH(QString, tag);
        frmmain->N21Click();
        auto* w = qobject_cast<Ttkmxform*>(frmmain->windowSlot("tkmxform").data());
        QVERIFY(w);
        // Both checks depend on cleanup having deleted the previous window.
        QCOMPARE(w->dt1->date(), QDate::currentDate());
        QVERIFY(!w->qrkmx->isActive());
        w->dt1->setDate(QDate(2024, 3, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->dblk1->setText(customer);
        w->Edit5->setText(order);
        w->Edit1->setText(name);
        w->Edit3->setText(box);
        w->Edit4->setText(barcode);
        // Earlier messages are cleared so the comparison below sees only what this query raised.
        fx_->messages().clear();
        if (enterIn.isEmpty()) {
            w->ToolButton6->click();
        } else {
            QWidget* target = w->findChild<QWidget*>(enterIn);
            QVERIFY(target);
            QTest::keyClick(target, Qt::Key_Return);
        }
        // Return in Edit5 must leave qrkmx closed, so the result checks do not apply.
        if (enterIn == QLatin1String("Edit5")) {
            QVERIFY(!w->qrkmx->isActive());
            return;
        }
        // The QStringList comparison is order-sensitive, so each expected list also fixes the row
        // order.
        QCOMPARE(mdtest::column(w->qrkmx, "fbarcode"), rows);
        QCOMPARE(w->qrkmx->param(QStringLiteral("@tag1")).value.toString(), tag);
        // An empty result must show exactly "无相应数据!". Any result with rows must show no message at
        // all.
        QCOMPARE(fx_->messages().texts(), rows.isEmpty() ? QStringList{"无相应数据!"} : QStringList{});
        // The footer of column 11 equals the row count. For example, 2 rows give "2".
        QCOMPARE(w->dxDBGrid1->model()->totalText(11), QString::number(rows.size()));
    }

    void returnDetailsSingleCodeKeepsTheOtherValues()
    {
        frmmain->N21Click();
        auto* w = qobject_cast<Ttkmxform*>(frmmain->windowSlot("tkmxform").data());
        // Before any query the declared values stand.
        QCOMPARE(w->qrkmx->param(QStringLiteral("@startday")).value.toString(), QStringLiteral("2008-10-01"));
        QCOMPARE(w->qrkmx->param(QStringLiteral("@fKH")).value.toString(), QStringLiteral(" "));
        w->dt1->setDate(QDate(2024, 3, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->dblk1->setText(QStringLiteral("甲公司"));
        w->ToolButton6->click();
        // Only the customer changes before Enter in 箱码. After that query @fKH still holds 甲公司, so
        // the single-code query sets its own parameters and keeps the rest.
        w->dblk1->setText(QStringLiteral("乙公司"));
        w->Edit3->setText(QStringLiteral("X2"));
        QTest::keyClick(w->Edit3, Qt::Key_Return);
        QCOMPARE(w->qrkmx->param(QStringLiteral("@fKH")).value.toString(), QStringLiteral("甲公司"));
        // Box X2 holds only B003.
        QCOMPARE(mdtest::column(w->qrkmx, "fbarcode"), QStringList{"B003"});
        // 查询 sets everything again.
        w->ToolButton6->click();
        QCOMPARE(w->qrkmx->param(QStringLiteral("@tag1")).value.toString(), QStringLiteral("1"));
        QCOMPARE(mdtest::column(w->qrkmx, "fbarcode"), QStringList{"B003"});
    }

    void barcodeQuery_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("enterIn");
        QTest::addColumn<QStringList>("rows");
        // The packing dates are in January 2024. A row using today's dates can therefore find
        // something only if its query ignores the date range.
        const QDate jan5(2024, 1, 5), jan6(2024, 1, 6), today = QDate::currentDate();
        QTest::newRow("all of both days") << "" << "" << "" << "" << jan5 << jan6 << "全部条码" << ""
                                          << QStringList{"B001", "B002", "B003", "B%04"};
        QTest::newRow("one day") << "" << "" << "" << "" << jan6 << jan6 << "全部条码" << "" << QStringList{"B003", "B%04"};
        QTest::newRow("from after to") << "" << "" << "" << "" << jan6 << jan5 << "全部条码" << "" << QStringList{};
        QTest::newRow("not in stock") << "" << "" << "" << "" << jan5 << jan6 << "未入库条码" << ""
                                      << QStringList{"B002", "B%04"};
        QTest::newRow("in stock, trimmed") << "" << "" << "" << "" << jan5 << jan6 << "入库条码" << ""
                                           << QStringList{"B001", "B003"};
        // 已入库条码 is none of the three states used above, and it is expected to act like 全部条码.
        QTest::newRow("typed state counts as all") << "" << "" << "" << "" << jan5 << jan6 << "已入库条码" << ""
                                                   << QStringList{"B001", "B002", "B003", "B%04"};
        // Every field is a prefix. B00 keeps B001–B003, X1 keeps B001 and B002, and CP01 and SC
        // agree with both of these.
        QTest::newRow("prefixes") << "B00" << "X1" << "CP01" << "SC" << jan5 << jan6 << "全部条码" << ""
                                  << QStringList{"B001", "B002"};
        QTest::newRow("a typed % is a plain character") << "B%" << "" << "" << "" << jan5 << jan6 << "全部条码" << ""
                                                        << QStringList{"B%04"};
        // Enter in 条码 finds B003 even though box X9 and 未入库条码 (B003 is in stock) would exclude it,
        // so only the barcode is used.
        QTest::newRow("Enter in 条码: whatever the dates") << "B003" << "X9" << "" << "" << today << today << "未入库条码"
                                                       << "Edit1" << QStringList{"B003"};
        QTest::newRow("Enter in 箱码") << "" << "X1" << "" << "" << today << today << "全部条码" << "Edit2"
                                     << QStringList{"B001", "B002"};
        QTest::newRow("Enter in 生产单号") << "" << "" << "" << "SC03" << today << today << "全部条码" << "Edit3"
                                        << QStringList{"B%04"};
        // Enter in 条码 needs the whole barcode, so the prefix B00 finds nothing and the field is
        // expected to be emptied.
        QTest::newRow("Enter with a prefix only finds nothing") << "B00" << "" << "" << "" << jan5 << jan6 << "全部条码"
                                                               << "Edit1" << QStringList{};
    }
    void barcodeQuery()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, box);
        QFETCH(QString, product);
        QFETCH(QString, order);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, state);
        QFETCH(QString, enterIn);
        QFETCH(QStringList, rows);
        frmmain->N24Click();
        auto* w = qobject_cast<Ttmcxform*>(frmmain->windowSlot("tmcxform").data());
        QVERIFY(w);
        QVERIFY(!w->Qrkmx->isActive());
        w->Edit1->setText(barcode);
        w->Edit2->setText(box);
        w->Edit4->setText(product);
        w->Edit3->setText(order);
        w->dt1->setDate(from);
        w->dt2->setDate(to);
        w->cb1->setCurrentText(state);
        fx_->messages().clear();
        // An empty enterIn, or a name with no matching QLineEdit, gives nullptr, and the 查询 button
        // is clicked instead.
        QLineEdit* entered = enterIn.isEmpty() ? nullptr : w->findChild<QLineEdit*>(enterIn);
        if (entered)
            QTest::keyClick(entered, Qt::Key_Return);
        else
            w->ToolButton6->click();
        QCOMPARE(mdtest::column(w->Qrkmx, "fbarcode"), rows);
        QCOMPARE(fx_->messages().texts(), rows.isEmpty() ? QStringList{"无相应数据!"} : QStringList{});
        // The field check runs only for Enter rows that found nothing.
        if (entered && rows.isEmpty())
            QVERIFY(entered->text().isEmpty()); // emptied for the next scan
        // With rows, the footer of column 9 shows the row count with two decimals. For example, 2
        // rows give "2.00".
        if (!rows.isEmpty())
            QCOMPARE(w->dxDBGrid1->model()->totalText(9), QStringLiteral("%1.00").arg(rows.size()));
    }

private:
    // Created in init and reset in cleanup, so each test row owns one fixture.
    std::unique_ptr<mdtest::Fixture> fx_;
};

GOODS_QT_TEST(QueryWindowsTest)

#include "QueryWindowsTest.moc"
