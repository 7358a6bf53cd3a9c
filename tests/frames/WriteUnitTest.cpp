// The write unit owns one transaction on one connection; the program holds two connections to
// one database, so a unit over datasets of both would leave the second's rows outside it.
#include "QtTestMain.h"

#include "Connection.h"
#include "DataSet.h"
#include "Errors.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "TestDatabase.h"
#include "WindowWrite.h"
#include "WriteUnit.h"

#include <QTest>
#include <QWidget>
#include <functional>

// Tests the write unit's refusal of datasets on two connections, and the window save protocol's
// undo when a step fails.
class WriteUnitTest : public QObject {
    Q_OBJECT

private slots:
    // A prepare that mixes connections must throw before any transaction starts, naming both
    // datasets by their object names, and leave the unit unprepared.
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
        // A begin on a unit whose prepare was refused must open no transaction on either
        // connection.
        unit.begin();
        QVERIFY(!first->inTransaction());
        QVERIFY(!second->inTransaction());

        // Both of one connection: one transaction, undone as a whole.
        db::DataSet more(first.get());
        more.setSql(QStringLiteral("select * from tArea"));
        more.open();
        // The same unit, refused once, can be prepared again with two datasets of the first
        // connection.
        unit.prepare({&units, &more});
        unit.begin();
        QVERIFY(first->inTransaction());
        units.append();
        units.field(QStringLiteral("fName")).setValue(QStringLiteral("箱"));
        units.post();
        // The count is read through the second connection, so it sees only committed rows: 0 means
        // fail rolled back the posted row.
        unit.fail();
        QVERIFY(!first->inTransaction());
        QCOMPARE(second->scalar(QStringLiteral("select count(*) from tUnits")).toInt(), 0);
    }

    // The windows' save protocol: whatever step fails, the rows written before it are undone, the
    // dataset is as it was, one box tells why under the write's text, and the action ends silently.
    void aFailedStepUndoesTheWriteAndTellsWhy()
    {
        testsupport::TestDatabase database;
        std::unique_ptr<db::Connection> connection = database.connect();
        ui::ScriptedMessages messages;
        // Boxes go to the scripted sink, which records them instead of showing them; installing
        // nullptr at the end removes it.
        ui::Messages::install(&messages);
        QWidget owner;
        // This is the box text expected when the database refuses a duplicate key, used by the
        // third case.
        const QString duplicate = QStringLiteral("该编号（代码）已经存在，不能重复，请改用其他编号后再保存。");
        const auto failStep = [] { throw db::Exception(QStringLiteral("第二步坏了")); };
        // Each case names a step that throws after the row is posted. Without its own text, a
        // step's error follows the prepare text directly: "存盘失败!" + "第二步坏了". With one, the step's
        // prefix and separator are used instead: "存盘失败！" + "\r\n" + "第二步坏了".
        const struct {
            const char* what;
            std::function<void(WindowWrite&)> after; // what runs once the row is written
            QString text;                            // empty: no box
            bool detail;
        } cases[] = {
            {"a step", [&](WindowWrite& w) { w.step(failStep); }, QStringLiteral("存盘失败!第二步坏了"), false},
            {"a step told on its own", [&](WindowWrite& w) { w.step(failStep, QStringLiteral("存盘失败！"), QStringLiteral("\r\n")); },
             QStringLiteral("存盘失败！\r\n第二步坏了"), false},
            {"a duplicate key",
             [&](WindowWrite& w) {
                 // The second insert repeats fID 7 and is refused; the first insert must be undone
                 // too, which the tArea count checks.
                 w.step([&] {
                     connection->execute(QStringLiteral("INSERT INTO tArea (fID, fCode, fName) VALUES (7, 'A', 'a')"));
                     connection->execute(QStringLiteral("INSERT INTO tArea (fID, fCode, fName) VALUES (7, 'B', 'b')"));
                 });
             },
             QStringLiteral("存盘失败!\n") + duplicate, true},
            {"an abort the user chose", [](WindowWrite& w) { w.step([] { db::abortSilently(); }); }, QString(), false},
        };
        // Each case gets a fresh dataset and WindowWrite and clears the recorded boxes, so counts
        // and the last box belong to that case alone.
        for (const auto& c : cases) {
            db::DataSet units(connection.get());
            units.setSql(QStringLiteral("select * from tUnits"));
            units.open();
            messages.clear();
            WindowWrite write(&owner);
            bool aborted = false;
            // Whatever the failing step threw, the caller sees only db::Abort.
            try {
                write.prepare({&units}, QStringLiteral("存盘失败!"));
                write.begin();
                units.append();
                units.field(QStringLiteral("fName")).setValue(QStringLiteral("箱"));
                units.post();
                c.after(write);
                // Every case throws before this point, so commit is never reached.
                write.commit();
            } catch (const db::Abort&) {
                aborted = true;
            }
            QVERIFY2(aborted, c.what);
            QVERIFY2(!connection->inTransaction(), c.what);
            QCOMPARE(connection->scalar(QStringLiteral("select count(*) from tUnits")).toInt(), 0);
            QCOMPARE(connection->scalar(QStringLiteral("select count(*) from tArea")).toInt(), 0);
            // The posted row must be gone from the dataset as well, and the dataset must be back
            // in Browse.
            QVERIFY2(units.isEmpty() && units.state() == db::DataSetState::Browse, c.what);
            // Empty text is the user's own abort, which shows no box.
            if (c.text.isEmpty()) {
                QVERIFY2(messages.shown().isEmpty(), c.what);
                continue;
            }
            QCOMPARE(messages.shown().size(), 1);
            QCOMPARE(messages.last().text, c.text);
            // Only the duplicate-key case carries the database's detail under the box text.
            QCOMPARE(!messages.last().detail.isEmpty(), c.detail);
        }
        ui::Messages::install(nullptr);
    }
};

GOODS_QT_TEST(WriteUnitTest)
#include "WriteUnitTest.moc"
