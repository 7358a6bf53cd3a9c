/*
 * Exercises the salesmen list window Tbmszform and its edit dialog Tbmszeditform against the
 * tseller table, using the shared data-module query DM->Qdepartment as the list that both of them
 * read. Each test opens the window through frmmain->N20Click, presses its buttons, and checks the
 * query, the message boxes the fixture recorded, and row counts read from the database. Dialogs
 * run modally through a runner set in init, which plays the next closure from scripts_ against the
 * dialog. A test must therefore queue its script before the click that opens the dialog. Rows
 * written through fx_->other() reach the table outside the window's query.
 */
#include "MasterData.h"

#include "CommitRefusal.h"
#include "DataSet.h"
#include "ListGrid.h"
#include "QtTestMain.h"
#include "SaveFile.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/Salesmen.h"
#include "XlsxRead.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// The salesmen window and, through it, the list-window base: export, close rules, the edit dialog.
class SalesmenTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The three salesmen include X%9 with the name 赵_六, so searches for % and _ each have
        // exactly one literal match.
        fx_ = std::make_unique<mdtest::Fixture>();
        for (const auto& s : {std::pair{"S01", "王五"}, std::pair{"S02", "李四"}, std::pair{"X%9", "赵_六"}})
            addSeller(QString::fromUtf8(s.first), QString::fromUtf8(s.second));
        // The shared query starts from its design statement for every test.
        DM->Qdepartment->close();
        DM->Qdepartment->setSql(QStringLiteral("select fCode,fName,fNotes from Tseller order by fName"));
        // The runner replaces the modal loop. With no script queued, the dialog is never shown.
        // Otherwise it shows the dialog, runs the oldest queued script on it, and hides it if the
        // script left it open. Each opening of a dialog consumes one script.
        setModalRunner([this](QWidget& window) {
            if (scripts_.isEmpty())
                return 0;
            window.show();
            scripts_.takeFirst()(window);
            if (window.isVisible())
                window.hide();
            return 0;
        });
    }
    void cleanup()
    {
        // Both hooks are reset so that a runner capturing this test's fx_, or a save-file answer,
        // does not outlive the test. The list window, if still in its slot, is deleted while the
        // fixture still exists.
        setModalRunner({});
        ui::setSaveFileChooser({});
        if (frmmain->windowSlot("bmszform"))
            delete frmmain->windowSlot("bmszform").data();
        fx_.reset();
    }

    // Both boxes match by part of a value. '  0 ' is trimmed to 0 and found inside S01 and S02. %
    // and _ match only the salesman that contains them literally. A quote together with SQL text
    // finds nothing instead of widening the result.
    void searchIsLiteralAndKeepsItsStatement_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("both empty: all, by code") << "" << "" << QStringList{"S01", "S02", "X%9"};
        QTest::newRow("trimmed code part") << "  0 " << "" << QStringList{"S01", "S02"};
        QTest::newRow("percent is literal") << "%" << "" << QStringList{"X%9"};
        QTest::newRow("underscore is literal") << "" << "_" << QStringList{"X%9"};
        QTest::newRow("a quote finds nothing, breaks nothing") << "'" << "' or 1=1 --" << QStringList{};
        QTest::newRow("name part") << "" << "四" << QStringList{"S02"};
    }
    void searchIsLiteralAndKeepsItsStatement()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        auto* w = open();
        w->Edit1->setText(code);
        w->Edit2->setText(name);
        // Return in the name box runs the search with both texts at once.
        QTest::keyClick(w->Edit2, Qt::Key_Return);
        QCOMPARE(codes(), found);
        // Reopening the window shows the same list.
        w->ToolButton9->click();
        apptest::settle();
        open();
        QCOMPARE(codes(), found);
    }

    void addSavesAndRefusesABlankName()
    {
        auto* w = open();
        scripts_ << [this](QWidget& d) {
            auto& e = static_cast<Tbmszeditform&>(d);
            // The add dialog shows SpeedButton1 as its save button and hides editbutton, which the
            // modify dialog uses.
            QVERIFY(e.SpeedButton1->isVisible());
            QVERIFY(!e.editbutton->isVisible());
            e.FlatEdit1->setText(QStringLiteral(" S03 "));
            // A name made only of blanks counts as empty, so the first click is refused with a 提示
            // box and no row is inserted.
            e.FlatEdit2->setText(QStringLiteral("   "));
            e.FlatMemo1->setPlainText(QStringLiteral("备注"));
            e.SpeedButton1->click();
            QCOMPARE(fx_->messages().last().text, QStringLiteral("名称不能为空，请名称。"));
            QCOMPARE(fx_->messages().last().caption, QStringLiteral("提示"));
            // Nothing typed is lost to the refusal.
            QCOMPARE(e.FlatEdit1->text(), QStringLiteral(" S03 "));
            QCOMPARE(e.FlatMemo1->toPlainText(), QStringLiteral("备注"));
            QCOMPARE(fx_->count(QStringLiteral("tseller")), 3);
            // Enter in the notes moves on instead of starting a line.
            e.FlatMemo1->setFocus();
            QTest::keyClick(e.FlatMemo1, Qt::Key_Return);
            QCOMPARE(e.FlatMemo1->toPlainText(), QStringLiteral("备注"));
            e.FlatEdit2->setText(QStringLiteral(" 孙七 "));
            e.FlatMemo1->setPlainText(QStringLiteral("新 "));
            // Code, name and notes are stored trimmed: ' S03 ', ' 孙七 ' and '新 ' arrive in the
            // table as S03, 孙七 and 新.
            e.SpeedButton1->click();
            // Saved: the fields are empty for the next salesman.
            QVERIFY(e.FlatEdit1->text().isEmpty() && e.FlatEdit2->text().isEmpty());
        };
        // ToolButton1 opens the add dialog, which runs the script queued above.
        w->ToolButton1->click();
        QCOMPARE(fx_->scalar(QStringLiteral("SELECT fName FROM tseller WHERE fCode = 'S03'")).toString(), QStringLiteral("孙七"));
        QCOMPARE(fx_->scalar(QStringLiteral("SELECT fNotes FROM tseller WHERE fCode = 'S03'")).toString(), QStringLiteral("新"));
        QCOMPARE(fx_->count(QStringLiteral("tseller")), 4);
    }

    // A blank code is refused as a blank name is, by 增加 and by 修改 (of a salesman stored without
    // one, whose code box is then open); the texts stay as typed, and the next save stores them.
    void blankCodeRefused_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        // When code and name are both blank only the code refusal shows, so the code is checked
        // before the name.
        const QString code = QStringLiteral("编号不能为空，请输入编号。");
        QTest::newRow("增加, blank code") << false << " " << "孙七" << code;
        QTest::newRow("增加, code and name blank") << false << "" << "" << code;
        QTest::newRow("修改, no code stored") << true << "" << "孙七" << code;
        QTest::newRow("修改, no code stored, name blanked") << true << "  " << " " << code;
    }
    void blankCodeRefused()
    {
        QFETCH(bool, modify);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        // For 修改, a salesman without a code is added and made current; the dialog opens such a row
        // with its code box enabled.
        if (modify)
            addSeller(QString(), QStringLiteral("无号"));
        auto* w = open();
        const int before = fx_->count(QStringLiteral("tseller"));
        if (modify)
            QVERIFY(DM->Qdepartment->locate(QStringLiteral("fName"), QStringLiteral("无号")));
        // The script captures the fetched values by reference. It runs inside the click below,
        // while they still exist. The same save button is pressed twice: first with the blank
        // code, then with S09 and 孙七.
        scripts_ << [&](QWidget& d) {
            auto& e = static_cast<Tbmszeditform&>(d);
            QVERIFY(e.FlatEdit1->isEnabled());
            QPushButton* save = modify ? e.editbutton : e.SpeedButton1;
            e.FlatEdit1->setText(code);
            e.FlatEdit2->setText(name);
            e.FlatMemo1->setPlainText(QStringLiteral("备注"));
            save->click();
            QCOMPARE(fx_->messages().last().text, refusal);
            QCOMPARE(e.FlatEdit1->text(), code);
            QCOMPARE(e.FlatEdit2->text(), name);
            QCOMPARE(e.FlatMemo1->toPlainText(), QStringLiteral("备注"));
            QCOMPARE(fx_->count(QStringLiteral("tseller"), QStringLiteral("fCode = 'S09'")), 0);
            e.FlatEdit1->setText(QStringLiteral("S09"));
            e.FlatEdit2->setText(QStringLiteral("孙七"));
            save->click();
        };
        (modify ? w->ToolButton2 : w->ToolButton1)->click();
        QCOMPARE(fx_->scalar(QStringLiteral("SELECT fName FROM tseller WHERE fCode = 'S09'")).toString(), QStringLiteral("孙七"));
        // 增加 adds one row and 修改 rewrites the codeless one. Either way, no row is left with a null
        // or blank code.
        QCOMPARE(fx_->count(QStringLiteral("tseller")), before + (modify ? 0 : 1));
        QCOMPARE(fx_->count(QStringLiteral("tseller"), QStringLiteral("rtrim(COALESCE(fCode, '')) = ''")), 0);
    }

    void refusedSaveLeavesNoRowPending()
    {
        auto* w = open();
        scripts_ << [](QWidget& d) {
            // Refused here: showing a window may reconnect the data module's connection.
            testsupport::refuseCommits(*DM->ADOCon, QStringLiteral("tseller"));
            auto& e = static_cast<Tbmszeditform&>(d);
            e.FlatEdit1->setText(QStringLiteral("S04"));
            e.FlatEdit2->setText(QStringLiteral("周八"));
            e.SpeedButton1->click();
            // The texts stay for another try.
            QCOMPARE(e.FlatEdit2->text(), QStringLiteral("周八"));
        };
        w->ToolButton1->click();
        // Commits are allowed again before the checks, so later writes in this test function are
        // not refused.
        testsupport::allowCommits(*DM->ADOCon, QStringLiteral("tseller"));
        // The save's error box, as every window shows it.
        QCOMPARE(fx_->messages().shown().size(), 1);
        QCOMPARE(fx_->messages().last().icon, ui::Icon::Error);
        QVERIFY(fx_->messages().last().text.startsWith(QStringLiteral("存盘失败!")));
        // After the failure the query is back in Browse with its three rows, so the refused insert
        // is not left pending in the list.
        QCOMPARE(DM->Qdepartment->state(), db::DataSetState::Browse);
        QCOMPARE(DM->Qdepartment->recordCount(), 3);
        QCOMPARE(fx_->count(QStringLiteral("tseller")), 3);
    }

    void modifyChangesTheCurrentRowOnly()
    {
        auto* w = open();
        QVERIFY(DM->Qdepartment->locate(QStringLiteral("fCode"), QStringLiteral("S02")));
        scripts_ << [this](QWidget& d) {
            auto& e = static_cast<Tbmszeditform&>(d);
            // An existing row opens with editbutton as the save button and the code box disabled,
            // both boxes prefilled from the current row.
            QVERIFY(e.editbutton->isVisible());
            QVERIFY(!e.FlatEdit1->isEnabled());
            QCOMPARE(e.FlatEdit1->text(), QStringLiteral("S02"));
            QCOMPARE(e.FlatEdit2->text(), QStringLiteral("李四"));
            // The same check as adding: a blank name is refused and the texts stay for a correction.
            e.FlatEdit2->setText(QStringLiteral("  "));
            e.FlatMemo1->setPlainText(QStringLiteral("备注"));
            e.editbutton->click();
            QCOMPARE(fx_->messages().last().text, QStringLiteral("名称不能为空，请名称。"));
            QCOMPARE(fx_->scalar(QStringLiteral("SELECT fName FROM tseller WHERE fCode = 'S02'")).toString(),
                     QStringLiteral("李四"));
            QCOMPARE(e.FlatMemo1->toPlainText(), QStringLiteral("备注"));
            e.FlatEdit2->setText(QStringLiteral(" 李四四 "));
            e.editbutton->click();
        };
        // A double-click on the grid opens the modify dialog for the current row, S02.
        emit w->dxDBGrid1->rowDoubleClicked();
        // ' 李四四 ' is stored trimmed, and the notes typed during the refused try are saved along
        // with it.
        QCOMPARE(fx_->scalar(QStringLiteral("SELECT fName FROM tseller WHERE fCode = 'S02'")).toString(),
                 QStringLiteral("李四四"));
        QCOMPARE(fx_->scalar(QStringLiteral("SELECT fNotes FROM tseller WHERE fCode = 'S02'")).toString(),
                 QStringLiteral("备注"));
        // Leaving without saving writes nothing and leaves no edit open.
        scripts_ << [](QWidget& d) {
            static_cast<Tbmszeditform&>(d).FlatEdit2->setText(QStringLiteral("改了"));
            static_cast<Tbmszeditform&>(d).SpeedButton2->click();
        };
        w->ToolButton2->click();
        QCOMPARE(DM->Qdepartment->state(), db::DataSetState::Browse);
        QCOMPARE(fx_->count(QStringLiteral("tseller"), QStringLiteral("fName = '改了'")), 0);
    }

    void listSurvivesTheMainWindowsReconnect()
    {
        auto* w = open();
        QVERIFY(DM->Qdepartment->locate(QStringLiteral("fCode"), QStringLiteral("S02")));
        // After the connection is reopened, the query must still be active, hold its three rows
        // and keep S02 as its current row, and the grid must still show three rows.
        reconnectADOCon();
        QVERIFY(DM->Qdepartment->isActive());
        QCOMPARE(DM->Qdepartment->recordCount(), 3);
        QCOMPARE(DM->Qdepartment->field(QStringLiteral("fCode")).asString(), QStringLiteral("S02"));
        QCOMPARE(w->dxDBGrid1->model()->rowCount(), 3);
        // The list still writes through the reopened connection.
        fx_->messages().answer(ui::Button::Ok);
        w->ToolButton3->click();
        QCOMPARE(fx_->count(QStringLiteral("tseller"), QStringLiteral("fCode = 'S02'")), 0);
    }

    void modifyWithoutARowDoesNothing()
    {
        auto* w = open();
        w->Edit1->setText(QStringLiteral("nobody"));
        // Button1 searches with Edit1, and no code contains 'nobody', so the list is empty and 修改
        // has no row to open.
        w->Button1->click();
        QVERIFY(DM->Qdepartment->isEmpty());
        w->ToolButton2->click();
        QVERIFY(!w->currentDialog());
        QCOMPARE(DM->Qdepartment->state(), db::DataSetState::Browse);
    }

    void twoUsersEditingOneSalesman()
    {
        auto* w = open();
        QVERIFY(DM->Qdepartment->locate(QStringLiteral("fCode"), QStringLiteral("S01")));
        // The other connection changes S01 after the list has read it, so the dialog's first save
        // works from a stale row.
        fx_->other().execute(QStringLiteral("UPDATE tseller SET fName = '他人' WHERE fCode = 'S01'"));
        // After the refusal the list reads the salesman as stored, the dialog keeps the typed name,
        // and saving it again goes through.
        scripts_ << [this](QWidget& d) {
            auto& e = static_cast<Tbmszeditform&>(d);
            e.FlatEdit2->setText(QStringLiteral("我的"));
            e.editbutton->click();
            QCOMPARE(fx_->messages().shown().size(), 1);
            QCOMPARE(DM->Qdepartment->state(), db::DataSetState::Browse);
            QCOMPARE(DM->Qdepartment->field(QStringLiteral("fCode")).asString(), QStringLiteral("S01"));
            QCOMPARE(DM->Qdepartment->field(QStringLiteral("fName")).asString(), QStringLiteral("他人"));
            QCOMPARE(e.FlatEdit2->text(), QStringLiteral("我的"));
            e.editbutton->click();
        };
        w->ToolButton2->click();
        // Only the first save showed a box. Its text starts 存盘失败! and contains the data set's
        // conflict text, and both the table and the list end up holding 我的.
        QCOMPARE(fx_->messages().shown().size(), 1);
        QCOMPARE(fx_->messages().last().icon, ui::Icon::Error);
        QVERIFY(fx_->messages().last().text.startsWith(QStringLiteral("存盘失败!")));
        QVERIFY(fx_->messages().last().text.contains(db::DataSet::conflictText()));
        QCOMPARE(fx_->scalar(QStringLiteral("SELECT fName FROM tseller WHERE fCode = 'S01'")).toString(), QStringLiteral("我的"));
        QCOMPARE(DM->Qdepartment->state(), db::DataSetState::Browse);
        QCOMPARE(DM->Qdepartment->field(QStringLiteral("fName")).asString(), QStringLiteral("我的"));
    }

    void deleteAsksWithTheName()
    {
        auto* w = open();
        QVERIFY(DM->Qdepartment->locate(QStringLiteral("fCode"), QStringLiteral("S02")));
        // Cancel answers the confirmation, whose text names the current salesman 李四, and nothing
        // is deleted. Ok then deletes S02 from the table and drops it from the query.
        fx_->messages().answer(ui::Button::Cancel);
        w->ToolButton3->click();
        QCOMPARE(fx_->messages().last().text, QStringLiteral("您确认要删除[ 李四 ]区域信息吗？"));
        QCOMPARE(fx_->count(QStringLiteral("tseller")), 3);
        fx_->messages().answer(ui::Button::Ok);
        w->ToolButton3->click();
        QCOMPARE(fx_->count(QStringLiteral("tseller"), QStringLiteral("fCode = 'S02'")), 0);
        QCOMPARE(DM->Qdepartment->recordCount(), 2);
    }

    // With no row there is nothing to ask about: no question, no message, nothing written.
    void deleteOnAnEmptyListAsksNothing()
    {
        auto* w = open();
        w->Edit1->setText(QStringLiteral("nobody"));
        // The search leaves the list empty before the delete button is pressed.
        w->Button1->click();
        QVERIFY(DM->Qdepartment->isEmpty());
        w->ToolButton3->click();
        QVERIFY2(fx_->messages().shown().isEmpty(), qPrintable(fx_->messages().texts().join(u'|')));
        QCOMPARE(fx_->count(QStringLiteral("tseller")), 3);
    }

    void exportNamesAndRefusals()
    {
        auto* w = open();
        QTemporaryDir dir;
        QString answer;
        // The chooser hook replaces the save dialog and returns whatever answer holds at the
        // moment of each click.
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return answer; });
        // Cancelled: nothing.
        w->ToolButton4->click();
        QVERIFY(QDir(dir.path()).isEmpty());
        // A name without extension gets ".xlsx"; one with it gets no second one.
        answer = dir.filePath(QStringLiteral("业务员"));
        w->ToolButton4->click();
        answer = dir.filePath(QStringLiteral("b.xlsx"));
        w->ToolButton4->click();
        // Two files result: 业务员 gained .xlsx, and b.xlsx kept its single extension.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("b.xlsx"), QStringLiteral("业务员.xlsx")}));
        const QString sheet = xlsxread::part(dir.filePath(QStringLiteral("b.xlsx")));
        // The sheet holds one header row plus one row per salesman, and the header's A1 cell
        // contains 编码.
        QCOMPARE(xlsxread::rowCount(sheet), 1 + 3);
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A1")).contains(QStringLiteral("编码")));
        // A folder that cannot take it: the error box, the window as it was.
        fx_->messages().clear();
        // b.xlsx is a file, so no path inside it can be written. The failure shows one Error box
        // naming the path, and the window and its three rows stay as they were.
        answer = dir.filePath(QStringLiteral("b.xlsx/inside"));
        w->ToolButton4->click();
        QCOMPARE(fx_->messages().shown().size(), 1);
        QCOMPARE(fx_->messages().last().kind, ui::ShownMessage::Error);
        QVERIFY(fx_->messages().last().text.contains(QStringLiteral("inside")));
        QVERIFY(frmmain->windowSlot("bmszform"));
        QCOMPARE(DM->Qdepartment->recordCount(), 3);
    }

    void closeButtonShowsTheToolBarOnlyWhenAlone()
    {
        auto* w = open();
        // Closing w with ToolButton9 while other is open hides the tool bar and empties the
        // bmszform slot.
        auto* other = new Tbmszform; // a second list window stands for any other MDI child
        mdtest::Fixture::show(other);
        w->ToolButton9->click();
        apptest::settle();
        QVERIFY(!frmmain->CoolBar1->isVisible());
        QVERIFY(!frmmain->windowSlot("bmszform"));
        // The close box always shows it.
        frmmain->CoolBar1->hide();
        auto* third = new Tbmszform;
        mdtest::Fixture::show(third);
        third->subWindow()->close();
        apptest::settle();
        QVERIFY(frmmain->CoolBar1->isVisible());
        frmmain->CoolBar1->hide();
        // With other now the only window, its own ToolButton9 shows the bar again.
        other->ToolButton9->click();
        apptest::settle();
        QVERIFY(frmmain->CoolBar1->isVisible());
    }

private:
    // Runs the menu handler N20Click and returns the window held in the bmszform slot, shown
    // through the fixture, or null if the slot is empty.
    Tbmszform* open()
    {
        frmmain->N20Click();
        auto* w = qobject_cast<Tbmszform*>(frmmain->windowSlot("bmszform").data());
        if (w)
            mdtest::Fixture::show(w);
        return w;
    }
    // Inserts through the other connection, so the row reaches the table without passing through
    // Qdepartment.
    void addSeller(const QString& code, const QString& name)
    {
        fx_->other().execute(QStringLiteral("INSERT INTO tseller (fCode, fName) VALUES (:c, :n)"),
                             {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
    }
    // Collects fCode from every row of Qdepartment in the query's row order, reading each row by
    // index through valueAt.
    QStringList codes()
    {
        QStringList out;
        db::DataSet& set = *DM->Qdepartment;
        for (int r = 0; r < set.recordCount(); ++r)
            out << set.valueAt(r, set.field(QStringLiteral("fCode")).index()).toString();
        return out;
    }

    std::unique_ptr<mdtest::Fixture> fx_;
    // Dialog scripts, queued by the tests and taken first-in first-out by the modal runner, one
    // for each dialog it runs.
    QList<std::function<void(QWidget&)>> scripts_;
};

// The moc output is included here because SalesmenTest is declared in this .cpp, with no header
// for moc to process.
GOODS_QT_TEST(SalesmenTest)
#include "SalesmenTest.moc"
