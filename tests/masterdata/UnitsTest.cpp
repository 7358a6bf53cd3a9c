/*
 * Drives the units window on a fresh fixture for each test. nameIsLimitedAndRequired covers an
 * empty name, an over-long name and a duplicate name. theGridEndsTheEdit covers choosing another
 * grid row while a row is edited or newly added. Each test seeds units through the fixture, shows
 * the window and triggers its actions. It then checks the dataset's state and cursor, the rows
 * stored in tUnits, and the messages the fixture recorded.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "DbGrid.h"
#include "DbControls.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "masterdata/Units.h"

#include <QTest>

using mdtest::Fixture;

class UnitsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    // A new fixture for every test function, so no units or recorded messages carry over from one
    // test to the next; cleanup drops it.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void nameIsLimitedAndRequired()
    {
        f->addUnit(QStringLiteral("箱"));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("计量单位基础资料"));

        w->acNew->trigger();
        // The save must come after the new row's name entry has taken focus; the wait gives up
        // after 1000 ms and fails the check.
        QVERIFY(QTest::qWaitFor([w] { return w->DBEdit2->hasFocus(); }, 1000));
        w->acSave->trigger();
        QCOMPARE(f->messages().texts(), QStringList{QStringLiteral("单位名称不能为空，请重新输入！")});
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Insert);
        // The refused save leaves no transaction open on the shared connection.
        QVERIFY(!dmClient->adocnClothing->inTransaction());

        mdtest::type(w->DBEdit2, QStringLiteral("一二三四五六七八九十百千"));
        // Twelve characters typed, ten kept: the entry holds at most ten.
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("一二三四五六七八九十"));
        w->acSave->trigger();
        // The new row is read back by the fID the dataset now holds for it.
        QCOMPARE(f->scalar(QStringLiteral("SELECT fName FROM tUnits WHERE fID = :id"),
                           {{QStringLiteral("id"), w->QBaseInfo->field(QStringLiteral("fID")).value()}})
                     .toString(),
                 QStringLiteral("一二三四五六七八九十"));

        // Nothing keeps two units from sharing a name.
        w->acNew->trigger();
        mdtest::type(w->DBEdit2, QStringLiteral("箱"));
        w->acSave->trigger();
        QCOMPARE(f->count(QStringLiteral("tUnits"), QStringLiteral("fName = '箱'")), 2);
        // Still the one message from the first refusal, since nothing cleared the record: the
        // duplicate name is saved without a word.
        QCOMPARE(f->messages().shown().size(), 1);
    }

    // The grid stays usable while a unit is edited: choosing another row there saves a changed
    // row (through the window's check and transaction) and drops a new row left untouched.
    void theGridEndsTheEdit()
    {
        for (const char* name : {"个", "件", "箱"})
            f->addUnit(QString::fromUtf8(name));
        auto* w = new TfrmBaseUnits;
        Fixture::show(w);
        auto choose = [w](int row) { w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(row, 0)); };

        w->acModify->trigger();
        QVERIFY(w->DBGrid1->isEnabled());
        w->DBEdit2->selectAll();
        mdtest::type(w->DBEdit2, QStringLiteral("只"));
        // Choosing row 1 with a changed name saves it and leaves the dataset browsing on the
        // chosen row.
        choose(1);
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        QCOMPARE(w->QBaseInfo->recNo(), 1);
        QCOMPARE(f->count(QStringLiteral("tUnits"), QStringLiteral("fName = '只'")), 1);
        QVERIFY(!dmClient->adocnClothing->inTransaction());

        w->acNew->trigger();
        // 新增 adds a fourth row to the dataset only; choosing row 0 drops it untouched, so both the
        // dataset and tUnits hold three.
        QCOMPARE(w->QBaseInfo->recordCount(), 4);
        choose(0);
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
        QCOMPARE(w->QBaseInfo->recordCount(), 3);
        QCOMPARE(f->count(QStringLiteral("tUnits")), 3);
        QVERIFY(f->messages().shown().isEmpty());

        // A changed row that the check refuses stays being edited.
        w->acModify->trigger();
        w->DBEdit2->selectAll();
        QTest::keyClick(w->DBEdit2, Qt::Key_Delete);
        // The name was emptied, so the check refuses the save that choosing row 2 starts; the
        // cursor stays on row 0 in Edit.
        choose(2);
        QCOMPARE(f->messages().texts(), QStringList{QStringLiteral("单位名称不能为空，请重新输入！")});
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
        QCOMPARE(w->QBaseInfo->recNo(), 0);
    }
};

GOODS_QT_TEST(UnitsTest)
#include "UnitsTest.moc"
