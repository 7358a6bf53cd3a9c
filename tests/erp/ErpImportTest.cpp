/*
 * Runs ErpImport and the ufckmx window against the seeded ERP fixture and a local master-data
 * fixture. The tests check which vouchers and lines are copied, which customers, areas, products,
 * types and units are created, and which ERP vouchers get marked. They also check that failed,
 * repeated or concurrent runs leave nothing doubled and hand the import turn on. init gives every
 * test fresh databases plus local area 01 and product type 01, the only parents imported classes
 * can find. The helpers read results: localIds queries the local connection, and erpMarks reads
 * the ERP as "id:mark" strings.
 */
#include "ErpFixture.h"
#include "MasterData.h"

#include "CommitRefusal.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "ExclusiveRun.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "erp/ErpImport.h"
#include "erp/Ufckmx.h"
#include "masterdata/BaseProduct.h"
#include "QtTestMain.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The range bounds are dates without times. Voucher 4, at 23:00 on the 31st, is expected to be
// imported, and voucher 7, at midnight on the next day, is not.
const QDate kMarch1(2024, 3, 1);
const QDate kMarch31(2024, 3, 31);

} // namespace

class ErpImportTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new local fixture and ERP database per test means no test sees another test's copies
        // or marks.
        fx_ = std::make_unique<mdtest::Fixture>();
        erp_ = std::make_unique<erptest::ErpDatabase>();
        // Local area 01 and type 01 are the parents for ERP classes 0101 and 0102. 0201 and 0301
        // find no local parent.
        areaEast_ = fx_->addArea(QStringLiteral("01"), 0, {}, QStringLiteral("华东"));
        typeElectric_ = fx_->addProductType(QStringLiteral("01"), 0, {}, QStringLiteral("电器"));
    }
    void cleanup()
    {
        // Deleting the windows makes the next openWindow build a fresh window instead of reusing
        // one with old dates and text.
        if (frmmain->windowSlot("ufckmxform"))
            delete frmmain->windowSlot("ufckmxform").data();
        if (frmmain->windowSlot("frmBaseProduct"))
            delete frmmain->windowSlot("frmBaseProduct").data();
        // The link file must not outlive the test, because the "no erp.udl" case depends on its
        // absence.
        QFile::remove(erpLinkPath());
        DM->yccn->close();
        // The ERP database is released before the local fixture, the reverse of the order init
        // builds them in.
        erp_.reset();
        fx_.reset();
    }

    // What one run over March copies, creates and marks.
    void importCopiesCreatesAndMarks()
    {
        // Vouchers 1, 2, 4 and 8 are copied. 3 is already marked, 5 has another source, 6 another
        // warehouse and 7 lies outside the range. Voucher 4 is copied even though its customer and
        // product are not in the ERP.
        runImport(false);
        QCOMPARE(localIds("SELECT id FROM rdrecord ORDER BY id"), QStringList({"1", "2", "4", "8"}));
        QCOMPARE(localIds("SELECT autoid FROM rdrecords ORDER BY autoid"), QStringList({"101", "102", "201", "401", "801"}));
        QCOMPARE(fx_->scalar("SELECT ccode FROM rdrecord WHERE id = 8").toString(), QStringLiteral("FH0008"));
        // Every copied voucher is marked "a", replacing 4's "k" and 8's "x". Vouchers 5 to 7 stay
        // empty.
        QCOMPARE(erpMarks(), QStringList({"1:a", "2:a", "3:a", "4:a", "5:", "6:", "7:", "8:a"}));

        // Customers held by the ERP; C009 is not, C003's voucher was done already.
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM tcustomer ORDER BY fCode"), QStringList({"C001", "C002"}));
        // fName comes from the ERP abbreviation and fFullName from the full name. fRelation and
        // fMobilePhone come from ccusperson and cCusDefine4.
        QCOMPARE(fx_->scalar("SELECT fName FROM tcustomer WHERE fCode = 'C001'").toString(), QStringLiteral("上海一号"));
        QCOMPARE(fx_->scalar("SELECT fFullName FROM tcustomer WHERE fCode = 'C001'").toString(),
                 QStringLiteral("上海一号贸易有限公司"));
        QCOMPARE(fx_->scalar("SELECT fRelation FROM tcustomer WHERE fCode = 'C001'").toString(), QStringLiteral("联系人C001"));
        QCOMPARE(fx_->scalar("SELECT fMobilePhone FROM tcustomer WHERE fCode = 'C001'").toString(), QStringLiteral("mob-C001"));
        // Area 0101 is made under 01 and given to C001; 0201 has no local parent.
        const int shanghai = fx_->scalar("SELECT fID FROM tArea WHERE fCode = '0101'").toInt();
        QVERIFY(shanghai > 0);
        // The new area's parent is the local area 01 created in init, found through the code
        // prefix of 0101.
        QCOMPARE(fx_->scalar("SELECT fParentID FROM tArea WHERE fID = :id", {{"id", shanghai}}).toInt(), areaEast_);
        QCOMPARE(fx_->scalar("SELECT fName FROM tArea WHERE fID = :id", {{"id", shanghai}}).toString(), QStringLiteral("上海"));
        QCOMPARE(fx_->scalar("SELECT fAreaID FROM tcustomer WHERE fCode = 'C001'").toInt(), shanghai);
        QCOMPARE(fx_->count("tArea", "fCode = '0201'"), 0);
        QCOMPARE(fx_->scalar("SELECT COALESCE(fAreaID, 0) FROM tcustomer WHERE fCode = 'C002'").toInt(), 0);

        // Products: unit 台, the ERP unit kept, factor from its rate, type found or created.
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM tProduct ORDER BY fCode"), QStringList({"I001", "I002", "I003"}));
        QCOMPARE(localIds("SELECT rtrim(fUnitsName) FROM tProduct ORDER BY fCode"), QStringList({"台", "台", "台"}));
        QCOMPARE(localIds("SELECT rtrim(funitsname2) FROM tProduct ORDER BY fCode"), QStringList({"U1", "U2", "U9"}));
        // U9 has a NULL rate, so I003's factor is 0.
        QCOMPARE(localIds("SELECT CAST(fxs AS INTEGER) FROM tProduct ORDER BY fCode"), QStringList({"10", "20", "0"}));
        const int aircon = fx_->scalar("SELECT fID FROM tProductType WHERE fCode = '0102'").toInt();
        QVERIFY(aircon > 0);
        QCOMPARE(fx_->scalar("SELECT fParentID FROM tProductType WHERE fID = :id", {{"id", aircon}}).toInt(), typeElectric_);
        QCOMPARE(fx_->scalar("SELECT fTypeID FROM tProduct WHERE fCode = 'I001'").toInt(), aircon);
        // I002's class 01 already exists locally, so it is used as is and not created again.
        QCOMPARE(fx_->scalar("SELECT fTypeID FROM tProduct WHERE fCode = 'I002'").toInt(), typeElectric_);
        QCOMPARE(fx_->scalar("SELECT COALESCE(fTypeID, 0) FROM tProduct WHERE fCode = 'I003'").toInt(), 0);
        QCOMPARE(fx_->count("tProductType", "fCode = '0301'"), 0);
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM bill_zhxs ORDER BY fCode"), QStringList({"U1", "U2"}));

        // A second run finds nothing due and creates nothing twice.
        runImport(false);
        // The first run marked every due voucher, so the second run copies nothing. tArea holds 01
        // and 0101, and tProductType holds 01 and 0102.
        QCOMPARE(fx_->count("rdrecord"), 4);
        QCOMPARE(fx_->count("rdrecords"), 5);
        QCOMPARE(fx_->count("tcustomer"), 2);
        QCOMPARE(fx_->count("tArea"), 2);
        QCOMPARE(fx_->count("tProduct"), 3);
        QCOMPARE(fx_->count("tProductType"), 2);
        QCOMPARE(fx_->count("bill_zhxs"), 2);
    }

    void verifiedOnly()
    {
        // Voucher 2 has no verification date, so it is skipped and left unmarked. at(1) is voucher
        // 2 because erpMarks orders by id.
        runImport(true);
        QCOMPARE(localIds("SELECT id FROM rdrecord ORDER BY id"), QStringList({"1", "4", "8"}));
        QCOMPARE(erpMarks().at(1), QStringLiteral("2:"));
    }

    // A run stopped half-way, then run again, holds each voucher and line once.
    void rerunAfterFailureCopiesNothingTwice_data()
    {
        // Three ways a run can stop: an error between vouchers, a refused commit, and a commit
        // whose ERP mark never lands.
        QTest::addColumn<QString>("how");
        QTest::newRow("error before the second voucher") << "throw";
        QTest::newRow("commit refused") << "commit";
        QTest::newRow("copy committed, mark lost") << "mark";
    }
    void rerunAfterFailureCopiesNothingTwice()
    {
        QFETCH(QString, how);
        ErpImport import(erp_->connection(), fx_->other());
        if (how == QLatin1String("throw")) {
            import.beforeVoucher = [](int id) {
                if (id == 2)
                    throw db::Exception(QStringLiteral("断电"));
            };
            QVERIFY_THROWS_EXCEPTION(db::Exception, import.run(kMarch1, kMarch31, false));
            QCOMPARE(localIds("SELECT id FROM rdrecord ORDER BY id"), QStringList({"1"}));
            QCOMPARE(erpMarks().mid(0, 2), QStringList({"1:a", "2:"}));
        } else if (how == QLatin1String("commit")) {
            // With commits on rdrecords refused, the expectations show that no voucher is kept and
            // none is marked, so a mark follows only a kept copy.
            testsupport::refuseCommits(fx_->other(), QStringLiteral("rdrecords"));
            QVERIFY_THROWS_EXCEPTION(std::exception, import.run(kMarch1, kMarch31, false));
            testsupport::allowCommits(fx_->other(), QStringLiteral("rdrecords"));
            QCOMPARE(fx_->count("rdrecord"), 0);
            QCOMPARE(fx_->count("rdrecords"), 0);
            QCOMPARE(erpMarks().at(0), QStringLiteral("1:")); // not marked: nothing was kept
        } else {
            // The copy of voucher 1 was committed, its mark never reached the ERP.
            fx_->other().execute("INSERT INTO rdrecord (id, ccode) VALUES (1, 'FH0001')");
            fx_->other().execute("INSERT INTO rdrecords (autoid, id, cinvcode) VALUES (101, 1, 'I001')");
        }
        // In all three cases a fresh import must end in the same state as a clean run, so existing
        // local ids and autoids are not inserted a second time.
        ErpImport again(erp_->connection(), fx_->other());
        again.run(kMarch1, kMarch31, false);
        QCOMPARE(localIds("SELECT id FROM rdrecord ORDER BY id"), QStringList({"1", "2", "4", "8"}));
        QCOMPARE(localIds("SELECT autoid FROM rdrecords ORDER BY autoid"), QStringList({"101", "102", "201", "401", "801"}));
        QCOMPARE(erpMarks(), QStringList({"1:a", "2:a", "3:a", "4:a", "5:", "6:", "7:", "8:a"}));
    }

    // Two workstations import at once: the second is refused before it reads or writes anything and
    // has its turn once the first is done; nothing is created twice.
    void importsTakeTurns()
    {
        // A second connection to the local database stands in for another workstation.
        std::unique_ptr<db::Connection> second = fx_->app().database().connect();
        QString refused;
        QStringList marksWhenRefused;
        ErpImport first(erp_->connection(), fx_->other());
        // Fires before voucher 1 while the first import holds its turn. The nested run must throw
        // the refusal, and the marks captured afterwards show that nothing was marked yet.
        first.beforeVoucher = [&](int id) {
            if (id != 1)
                return;
            try {
                ErpImport(erp_->connection(), *second).run(kMarch1, kMarch31, false);
            } catch (const db::Exception& e) {
                refused = e.message();
            }
            marksWhenRefused = erpMarks();
        };
        first.run(kMarch1, kMarch31, false);
        QCOMPARE(refused, QStringLiteral("另一个工作站正在导入用友数据，请等它完成后再导入。"));
        QCOMPARE(marksWhenRefused, QStringList({"1:", "2:", "3:a", "4:k", "5:", "6:", "7:", "8:"}));

        // Once the first import has finished, the second takes its turn and finds nothing left to
        // copy or create.
        ErpImport(erp_->connection(), *second).run(kMarch1, kMarch31, false);
        QCOMPARE(fx_->count("rdrecord"), 4);
        QCOMPARE(fx_->count("rdrecords"), 5);
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM tcustomer ORDER BY fCode"), QStringList({"C001", "C002"}));
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM tProduct ORDER BY fCode"), QStringList({"I001", "I002", "I003"}));
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM bill_zhxs ORDER BY fCode"), QStringList({"U1", "U2"}));
        QCOMPARE(fx_->count("tArea"), 2);
        QCOMPARE(fx_->count("tProductType"), 2);
    }

    // 导入 while another workstation imports: its sentence, and nothing read, copied or marked.
    void windowToldAnotherWorkstationImports()
    {
        // Holding the ErpImport job on another connection makes the window's run look like it was
        // started while another workstation imports.
        database::ExclusiveRun elsewhere(fx_->other(), database::ExclusiveRun::Job::ErpImport);
        Tufckmxform* w = openWindow();
        erp_->writeLink(erpLinkPath());
        w->dt1->setDate(kMarch1);
        w->dt2->setDate(kMarch31);
        fx_->messages().clear();
        w->Button1->click();
        QCOMPARE(fx_->messages().texts(), QStringList({"另一个工作站正在导入用友数据，请等它完成后再导入。"}));
        QCOMPARE(fx_->count("rdrecord"), 0);
        QCOMPARE(erpMarks(), QStringList({"1:", "2:", "3:a", "4:k", "5:", "6:", "7:", "8:"}));
        // After release the same click must succeed and copy the four due vouchers.
        elsewhere.release();
        fx_->messages().clear();
        w->Button1->click();
        QCOMPARE(fx_->messages().texts(), QStringList({"导入成功!"}));
        QCOMPARE(fx_->count("rdrecord"), 4);
    }

    // A run that fails gives its turn up: another workstation imports at once.
    void aFailedRunGivesUpItsTurn_data()
    {
        // The turn must be given up both when an exception leaves the run and when the commit is
        // refused.
        QTest::addColumn<bool>("atCommit");
        QTest::newRow("error before the second voucher") << false;
        QTest::newRow("commit refused") << true;
    }
    void aFailedRunGivesUpItsTurn()
    {
        QFETCH(bool, atCommit);
        ErpImport first(erp_->connection(), fx_->other());
        if (atCommit) {
            testsupport::refuseCommits(fx_->other(), QStringLiteral("rdrecords"));
        } else {
            first.beforeVoucher = [](int id) {
                if (id == 2)
                    throw db::Exception(QStringLiteral("断电"));
            };
        }
        // Any std::exception is accepted, because a refused commit may not raise db::Exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, first.run(kMarch1, kMarch31, false));
        if (atCommit)
            testsupport::allowCommits(fx_->other(), QStringLiteral("rdrecords"));
        std::unique_ptr<db::Connection> second = fx_->app().database().connect();
        // If the failed run still held its turn, this run would be refused instead of importing.
        ErpImport(erp_->connection(), *second).run(kMarch1, kMarch31, false);
        QCOMPARE(localIds("SELECT id FROM rdrecord ORDER BY id"), QStringList({"1", "2", "4", "8"}));
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM tProduct ORDER BY fCode"), QStringList({"I001", "I002", "I003"}));
    }

    // A product saved by a window after the import read the missing codes is kept, not doubled.
    // (SQLite lets no other session write while the import's transaction is open.)
    void aProductSavedMeanwhileIsKept()
    {
        // Skipped on SQLite, which blocks other writers while the import's transaction is open.
        if (!testsupport::onPostgres())
            QSKIP("only a server lets another session write during the import's transaction");
        std::unique_ptr<db::Connection> window = fx_->app().database().connect();
        bool saved = false;
        ErpImport import(erp_->connection(), fx_->other());
        import.onStep = [&] {
            if (saved || fx_->other().scalar("SELECT COUNT(*) FROM tProduct WHERE fCode = 'I001'").toInt() == 0)
                return;
            window->execute("INSERT INTO tProduct (fCode, fName, fIsPackage) VALUES ('I002', '窗口电扇', TRUE)");
            saved = true;
        };
        import.run(kMarch1, kMarch31, false);
        QVERIFY(saved);
        QCOMPARE(localIds("SELECT rtrim(fName) FROM tProduct WHERE fCode = 'I002'"), QStringList({"窗口电扇"}));
        // The window's I002 keeps its name, and tProduct still holds each code only once.
        QCOMPARE(localIds("SELECT rtrim(fCode) FROM tProduct ORDER BY fCode"), QStringList({"I001", "I002", "I003"}));
    }

    // The product window saves an imported product as it stands: its assembly flag is false, not
    // empty, and its factor was written at its column's two decimals from a rate of four.
    void productWindowSavesAnImportedProduct()
    {
        // Worked rounding for the assertions below: rate 0.0833 is stored as 0.08 in fxs but kept
        // as 0.0833 in bill_zhxs, inum 1.005 becomes 1.01, and iinvexchrate 0.33335 becomes
        // 0.3334.
        erp_->connection().execute(QStringLiteral("UPDATE ComputationUnit SET ichangrate = 0.0833 WHERE ccomunitcode = 'U2'"));
        erp_->connection().execute(QStringLiteral("UPDATE rdrecords SET iinvexchrate = 0.33335, inum = 1.005 WHERE autoid = 102"));
        runImport(false);
        QCOMPARE(fx_->scalar("SELECT fxs FROM tProduct WHERE fCode = 'I002'").toDouble(), 0.08);
        QCOMPARE(fx_->scalar("SELECT fRate FROM bill_zhxs WHERE fCode = 'U2'").toDouble(), 0.0833);
        QCOMPARE(fx_->scalar("SELECT inum FROM rdrecords WHERE autoid = 102").toDouble(), 1.01);
        QCOMPARE(fx_->scalar("SELECT iinvexchrate FROM rdrecords WHERE autoid = 102").toDouble(), 0.3334);
        const QVariant flag = fx_->scalar("SELECT fIsPackage FROM tProduct WHERE fCode = 'I002'");
        // The imported assembly flag must be stored as false, not NULL, for the window's save to
        // pass.
        QVERIFY(!flag.isNull());
        QCOMPARE(flag.toBool(), false);
        // Locating, editing and saving I002 must show no message, and the imported flag must
        // survive the save unchanged.
        auto* w = mdtest::Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("I002"));
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fCode")).asString().trimmed(), QStringLiteral("I002"));
        w->acModify->trigger();
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("落地电扇"));
        fx_->messages().clear();
        w->acSave->trigger();
        QVERIFY2(fx_->messages().shown().isEmpty(), qPrintable(fx_->messages().texts().join('|')));
        QCOMPARE(fx_->scalar("SELECT fName FROM tProduct WHERE fCode = 'I002'").toString(), QStringLiteral("落地电扇"));
        QCOMPARE(fx_->scalar("SELECT fIsPackage FROM tProduct WHERE fCode = 'I002'").toBool(), false);
    }

    // The window from its open operation: import, both lists, the cleanup flag.
    void windowImportsAndLists()
    {
        Tufckmxform* w = openWindow();
        // The window opens on the voucher grid.
        QCOMPARE(w->PageControl1->currentWidget(), static_cast<QWidget*>(w->wwDBGrid1));
        erp_->writeLink(erpLinkPath());
        w->dt1->setDate(kMarch1);
        w->dt2->setDate(kMarch31);
        fx_->messages().clear();
        w->Button1->click();
        QCOMPARE(fx_->messages().texts(), QStringList({"导入成功!"}));
        // The progress bar is hidden after a successful import. The failure test expects it to
        // stay visible.
        QVERIFY(w->pb1->isHidden());
        QCOMPARE(fx_->count("rdrecord"), 4);

        // 明细: lines whose customer, product and number are all present (C009 has no customer).
        w->ToolButton6->click();
        QCOMPARE(w->PageControl1->currentWidget(), static_cast<QWidget*>(w->dxDBGrid2));
        QCOMPARE(mdtest::column(w->Qrkmx, "cinvcode"), QStringList({"I001", "I002", "I003", "I001"}));
        QCOMPARE(w->dxDBGrid1->model()->totalText(9), QStringLiteral("83.00"));

        // 掌机数据清理: tick one voucher; it leaves the list of vouchers not cleaned.
        w->CheckBox2->setChecked(true);
        w->Button2->click();
        QCOMPARE(mdtest::column(w->Qsjql, "ccode"), QStringList({"FH0001", "FH0002", "FH0008"}));
        w->Qsjql->first();
        w->toggleCleanup();
        QCOMPARE(fx_->scalar("SELECT ftag1 FROM rdrecord WHERE id = 1").toBool(), true);
        w->Button2->click();
        QCOMPARE(mdtest::column(w->Qsjql, "ccode"), QStringList({"FH0002", "FH0008"}));
        w->CheckBox2->setChecked(false);
        w->Button2->click();
        QCOMPARE(mdtest::column(w->Qsjql, "ccode"), QStringList({"FH0001"}));
    }

    void searchCriteria_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("codes");
        // C001's names start with 上海, which matches voucher 1's two lines and voucher 8. I00
        // matches all four lines, and 008 matches inside FH0008.
        QTest::newRow("customer prefix") << "上海" << "" << "" << QStringList{"FH0001", "FH0001", "FH0008"};
        QTest::newRow("product prefix") << "" << "I00" << "" << QStringList{"FH0001", "FH0001", "FH0002", "FH0008"};
        QTest::newRow("number anywhere") << "" << "" << "008" << QStringList{"FH0008"};
        // The last three rows need the typed text matched literally, so %, _ and a quote find no
        // rows.
        QTest::newRow("a typed % is a plain character") << "%" << "" << "" << QStringList{};
        QTest::newRow("a typed _ is a plain character") << "" << "I_01" << "" << QStringList{};
        QTest::newRow("a quote stays inside the value") << "' OR 1=1 --" << "" << "" << QStringList{};
    }
    void searchCriteria()
    {
        QFETCH(QString, customer);
        QFETCH(QString, product);
        QFETCH(QString, number);
        QFETCH(QStringList, codes);
        // The import is run directly, not through the window, so no link file is needed here.
        ErpImport(erp_->connection(), fx_->other()).run(kMarch1, kMarch31, false);
        Tufckmxform* w = openWindow();
        w->dt1->setDate(kMarch1);
        w->dt2->setDate(kMarch31);
        w->dblk1->setText(customer);
        w->dblk2->setText(product);
        w->Edit5->setText(number);
        fx_->messages().clear();
        w->ToolButton6->click();
        QCOMPARE(mdtest::column(w->Qrkmx, "ccode"), codes);
        // An empty result shows exactly one message, and a non-empty one shows none.
        QCOMPARE(fx_->messages().texts(), codes.isEmpty() ? QStringList{"无相应数据!"} : QStringList{});
    }

    // file: the bytes of a file that the link names as %1 (none: no such file is made).
    void missingOrUnreachableErpWritesNothing_data()
    {
        // An empty link writes no link file. %1 in a link is replaced by the path of erp.db in a
        // temporary folder.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("start");
        QTest::newRow("no erp.udl") << "" << QByteArray() << "找不到用友数据库的连接文件";
        QTest::newRow("database file missing") << "Provider=SQLite;Data Source=/nonexistent/erp.db" << QByteArray()
                                               << "无法连接用友数据库";
        QTest::newRow("zero-byte file") << "Provider=SQLite;Data Source=%1" << QByteArray("") << "无法连接用友数据库";
        QTest::newRow("not a database") << "Provider=SQLite;Data Source=%1" << QByteArray("id;ccode\n1;FH0001\n")
                                        << "无法连接用友数据库";
        QTest::newRow("closed port") << "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=erp;User ID=erp"
                                     << QByteArray() << "无法连接用友数据库";
    }
    void missingOrUnreachableErpWritesNothing()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, file);
        QFETCH(QString, start);
        QTemporaryDir dir;
        const QString named = dir.filePath(QStringLiteral("erp.db"));
        // A null array makes no file. QByteArray("") is not null, so the zero-byte row creates an
        // empty file.
        if (!file.isNull()) {
            QFile f(named);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        if (!link.isEmpty())
            testsupport::writeDataLink(erpLinkPath(), link.contains(QLatin1String("%1")) ? link.arg(named) : link);
        Tufckmxform* w = openWindow();
        w->dt1->setDate(kMarch1);
        w->dt2->setDate(kMarch31);
        fx_->messages().clear();
        w->Button1->click();
        // Each case shows exactly one message, starting with the expected sentence, and nothing is
        // copied locally.
        QCOMPARE(fx_->messages().shown().size(), 1);
        QVERIFY2(fx_->messages().last().text.startsWith(start), qPrintable(fx_->messages().last().text));
        QCOMPARE(fx_->count("rdrecord"), 0);
        QCOMPARE(fx_->count("bill_zhxs"), 0);
        QVERIFY(w->pb1->isVisible());
        // The named file is left as it was.
        if (!file.isNull()) {
            QFile f(named);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), file);
        }
    }

private:
    Tufckmxform* openWindow()
    {
        // N25Click opens the window and stores it in the "ufckmxform" slot. Q_ASSERT only checks
        // this in debug builds.
        frmmain->N25Click();
        auto* w = qobject_cast<Tufckmxform*>(frmmain->windowSlot("ufckmxform").data());
        Q_ASSERT(w);
        return w;
    }

    void runImport(bool verified)
    {
        // Each call builds its own ErpImport over the same two connections, so a repeated call is
        // a second run.
        ErpImport import(erp_->connection(), fx_->other());
        import.run(kMarch1, kMarch31, verified);
    }

    QStringList localIds(const char* sql)
    {
        // Collects the first column of every row from the local connection, as text and in query
        // order.
        QStringList out;
        QSqlQuery q = fx_->other().run(QString::fromUtf8(sql));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    QStringList erpMarks()
    {
        QStringList out;
        // A mark of "x" is shown as empty, and so is NULL, which is why voucher 8 reads "8:"
        // before an import.
        QSqlQuery q = erp_->connection().run(QStringLiteral("SELECT id, cdefine14 FROM rdrecord ORDER BY id"));
        while (q.next())
            out << q.value(0).toString() + u':' + (q.value(1).toString() == QLatin1String("x") ? QString() : q.value(1).toString());
        return out;
    }

    std::unique_ptr<mdtest::Fixture> fx_;
    std::unique_ptr<erptest::ErpDatabase> erp_;
    // Ids of the local area 01 and product type 01 created in init, which the assertions compare
    // against.
    int areaEast_ = 0;
    int typeElectric_ = 0;
};

GOODS_QT_TEST(ErpImportTest)

#include "ErpImportTest.moc"
