/*
 * Tests the stock query window against a small seeded stock. init gives each test a fresh fixture
 * and writes warehouses, product types, products, stock movements and held totals through the
 * fixture's own connection. Each test opens the window through the main window's menu handler,
 * picks a warehouse and dates, and presses 查询. The filter dialog is driven by a modal runner that
 * fills the dialog and confirms it. cleanup clears the runner and the save-file chooser, deletes
 * the window and only then drops the fixture.
 */
#include "MasterData.h"

#include "DataSet.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "SaveFile.h"
#include "StoredProc.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "reports/QueryStore.h"
#include "QtTestMain.h"

#include <QAction>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

// Warehouse 成品库: 空调 KT-1 (type 0101) received 10 and issued 4 in March, 冰箱 BX-1 (type 0201)
// received 5 in February, and both are held so; warehouse 其他 holds 电扇 DS-1 (type 0101).
class StockWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new fixture for every test, so no rows or windows carry over from the last test.
        fx_ = std::make_unique<mdtest::Fixture>();
        db::Connection& c = fx_->other();
        c.execute("INSERT INTO tStorage (fCode, fName) VALUES ('01', '成品库'), ('02', '其他')");
        // The ids are read back by code because the database assigns fID.
        store_ = fx_->scalar("SELECT fID FROM tStorage WHERE fCode = '01'").toInt();
        other_ = fx_->scalar("SELECT fID FROM tStorage WHERE fCode = '02'").toInt();
        c.execute("INSERT INTO tProductType (fCode, fName, fParentID) VALUES ('0101', '空调类', 0), ('0201', '冰箱类', 0)");
        c.execute("INSERT INTO tProduct (fCode, fName, fSpec, fTypeCode) VALUES ('KT-1', '空调', '1P', '0101'),"
                  " ('BX-1', '冰箱', '200L', '0201'), ('DS-1', '电扇', 'S', '0101')");
        const auto product = [&](const char* code) {
            return fx_->scalar("SELECT fID FROM tProduct WHERE fCode = :c", {{"c", code}}).toInt();
        };
        // Each movement is stamped 10:00 on its day, so a date range that ends on that day still
        // includes it.
        const auto move = [&](int storage, int p, QDate day, int type, double qty) {
            c.execute("INSERT INTO tStorageIO (fStorageID, fProductID, fDate, fIOType, fQty) VALUES (:s, :p, :d, :t, :q)",
                      {{"s", storage}, {"p", p}, {"d", QDateTime(day, QTime(10, 0))}, {"t", type}, {"q", qty}});
        };
        move(store_, product("KT-1"), QDate(2024, 3, 2), 1, 10);
        move(store_, product("KT-1"), QDate(2024, 3, 5), 3, 4);
        move(store_, product("BX-1"), QDate(2024, 2, 5), 1, 5);
        move(other_, product("DS-1"), QDate(2024, 3, 2), 1, 7);
        // The held totals agree with the movements: KT-1 is 10 − 4 = 6, BX-1 is 5 and DS-1 is 7.
        const auto held = [&](int storage, int p, double qty) {
            c.execute("INSERT INTO tStoragetotal (fStorageID, fProductID, fCurQty) VALUES (:s, :p, :q)",
                      {{"s", storage}, {"p", p}, {"q", qty}});
        };
        held(store_, product("KT-1"), 6);
        held(store_, product("BX-1"), 5);
        held(other_, product("DS-1"), 7);
    }
    void cleanup()
    {
        // The runners and the chooser can capture this test's locals by reference (the print
        // test's `path`), so they are cleared before those locals are gone.
        setModalRunner({});
        ui::setSaveFileChooser({});
        // The window is deleted while the fixture and its connections still exist.
        if (frmmain->windowSlot("frmQueryStore"))
            delete frmmain->windowSlot("frmQueryStore").data();
        fx_.reset();
    }

    void queryFilterAndSums()
    {
        TfrmQueryStore* w = open();
        // Opening the window does not run the procedure by itself.
        QVERIFY(!w->proc_kccx->isActive());
        QCOMPARE(w->dt1->date(), QDate::currentDate());
        QCOMPARE(w->acFind->text(), QStringLiteral("过滤"));
        QCOMPARE(w->acFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        // Without a warehouse 查询 does nothing.
        w->Button1->click();
        QVERIFY(!w->proc_kccx->isActive());

        w->wwDBLookupCombo1->setValue(store_);
        // The close-up handler is called directly. It loads the warehouse's current stock: KT-1
        // and BX-1, without DS-1, which lies in 其他.
        w->wwDBLookupCombo1CloseUp();
        QCOMPARE(w->QQuery->recordCount(), 2); // the warehouse's current stock
        w->dt1->setDate(QDate(2024, 3, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->Button1->click();
        QCOMPARE(names(w), QStringList({"冰箱", "空调"}));
        ui::ListGridModel* m = w->dxDBGrid1->model();
        // Worked totals for 1–31 March: opening is BX-1's February 5 plus KT-1's 0; received is
        // KT-1's 10; issued is its 4; closing is 5 + 10 − 4 = 11.
        QCOMPARE(m->totalText(4), QStringLiteral("5"));  // opening
        QCOMPARE(m->totalText(5), QStringLiteral("10")); // received
        QCOMPARE(m->totalText(7), QStringLiteral("4"));  // issued
        QCOMPARE(m->totalText(9), QStringLiteral("11")); // closing

        // The type condition is always there: the picker stands on the first type until one is chosen.
        filter(w, QString(), QString(), QStringLiteral("冰"));
        // With the picker on the first type and the name part 冰, no row in this warehouse matches
        // both, so nothing is shown.
        QCOMPARE(names(w), QStringList());
        // 过滤 by type and a part of the name; the sums follow the rows shown.
        filter(w, QStringLiteral("0201"), QString(), QStringLiteral("冰"));
        QCOMPARE(names(w), QStringList({"冰箱"}));
        // Only BX-1 is left, so the closing sum falls from 11 to its 5.
        QCOMPARE(m->totalText(9), QStringLiteral("5"));
        // The filter stays for the next 查询; a cancelled dialog changes nothing.
        setModalRunner([](QWidget&) { return 2; });
        w->acFind->trigger();
        w->Button1->click();
        QCOMPARE(names(w), QStringList({"冰箱"}));
        // A chosen type restricts to types whose code contains it; a typed % is a plain character.
        filter(w, QStringLiteral("0101"), QString(), QString());
        // Of the two rows in 成品库, only KT-1 has type 0101. DS-1 also has type 0101 but is in the
        // other warehouse.
        QCOMPARE(names(w), QStringList({"空调"}));
        filter(w, QString(), QStringLiteral("%"), QString());
        // No product code contains a literal %. If % were a wildcard, both rows would match.
        QCOMPARE(names(w), QStringList());
    }

    // A filter set before any query has been run still applies to the first one.
    void filterBeforeTheFirstQuery()
    {
        TfrmQueryStore* w = open();
        filter(w, QString(), QStringLiteral("KT"), QString());
        w->wwDBLookupCombo1->setValue(store_);
        // The range starts in January, so BX-1's February receipt falls inside it. BX-1 is dropped
        // only by the code part KT.
        w->dt1->setDate(QDate(2024, 1, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->Button1->click();
        QCOMPARE(names(w), QStringList({"空调"}));
    }

    void printWritesTheGridOrNothing()
    {
        TfrmQueryStore* w = open();
        w->wwDBLookupCombo1->setValue(store_);
        w->Button1->click();
        // QTemporaryDir removes itself and its contents when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stock"));
        // An empty path from the chooser must write nothing.
        ui::setSaveFileChooser([](QWidget*, const QString&) { return QString(); });
        w->acPrint->trigger();
        QVERIFY(QDir(dir.path()).isEmpty());
        // `path` is captured by reference; cleanup clears the chooser before the test's locals are
        // gone.
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return path; });
        w->acPrint->trigger();
        QVERIFY(!QDir(dir.path()).isEmpty());
    }

private:
    TfrmQueryStore* open()
    {
        // The menu handler creates the window and stores it in the main window's slot, which is
        // read back here.
        frmmain->N19Click();
        auto* w = qobject_cast<TfrmQueryStore*>(frmmain->windowSlot("frmQueryStore").data());
        // Q_ASSERT checks only in debug builds; in other builds a null pointer would be returned.
        Q_ASSERT(w);
        return w;
    }

    // 过滤 with a type code chosen (empty: the picker's row stays), a code and a name.
    void filter(TfrmQueryStore* w, const QString& type, const QString& code, const QString& name)
    {
        // The lambda captures the arguments by reference. That is valid only because the runner is
        // cleared before this function returns.
        setModalRunner([&](QWidget& window) {
            // The cast assumes that the one modal window raised by 过滤 is the filter dialog.
            auto& dialog = static_cast<TfrmStorageFilter&>(window);
            if (!type.isEmpty())
                dialog.QProductType->locate(QStringLiteral("fCode"), type);
            dialog.edtCode->setText(code);
            dialog.edtName->setText(name);
            dialog.btOk->click();
            // 1 is the modal result after OK is clicked, in contrast to the 2 the cancel case
            // returns.
            return 1;
        });
        w->acFind->trigger();
        setModalRunner({});
    }

    // The first grid column, in the order the grid shows its rows; an empty list when no rows are
    // shown.
    static QStringList names(TfrmQueryStore* w)
    {
        QStringList out;
        ui::ListGridModel* m = w->dxDBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0)).toString();
        return out;
    }

    std::unique_ptr<mdtest::Fixture> fx_;
    int store_ = 0;
    int other_ = 0;
};

GOODS_QT_TEST(StockWindowTest)

#include "StockWindowTest.moc"
