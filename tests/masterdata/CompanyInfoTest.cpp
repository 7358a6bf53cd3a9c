/*
 * Tests the company-info window, which edits the shared dmClient->QCompanyInfo query. Each test
 * gets its own Fixture and, where needed, seeds a row through f->other() before the window is
 * created, so the window loads it. buttonsEnabled sums up the four buttons in one string, and
 * focusOn waits for the focus to land. The tests cover inserting when the table is empty, the
 * Enter order, Alt shortcuts that beat the main menu, each answer to the close question, and the
 * question asked by cancel.
 */
#include "MasterData.h"
#include "QtTestMain.h"

#include "DbControls.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "masterdata/CompanyInfo.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using apptest::settle;
using mdtest::Fixture;
using ui::Button;

namespace {

// The buttons are checked in a fixed order and the enabled names are joined with spaces. For
// example, browse state gives "btModify btExit" and editing gives "btSave btCancel btExit".
QString buttonsEnabled(TfrmBaseCompanyInfo* w)
{
    QStringList on;
    for (QPushButton* b : {w->btModify, w->btSave, w->btCancel, w->btExit})
        if (b->isEnabled())
            on << b->objectName();
    return on.join(u' ');
}

// Focus changes are delivered through the event loop, so this waits up to 1000 ms and returns
// false on timeout.
bool focusOn(QWidget* w)
{
    w->setFocus();
    return QTest::qWaitFor([w] { return w->hasFocus(); }, 1000);
}

} // namespace

class CompanyInfoTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // With no row in the table, 编辑 starts an insert rather than an edit, and saving writes the
    // first row.
    void editOnAnEmptyTableInsertsTheRecord()
    {
        auto* w = new TfrmBaseCompanyInfo;
        Fixture::show(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("企业资料管理"));
        QCOMPARE(buttonsEnabled(w), QStringLiteral("btModify btExit"));
        QVERIFY(w->edCompanyName->isReadOnly());

        QTest::mouseClick(w->btModify, Qt::LeftButton);
        QCOMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Insert);
        QCOMPARE(buttonsEnabled(w), QStringLiteral("btSave btCancel btExit"));
        QVERIFY(!w->edCompanyName->isReadOnly());
        mdtest::type(w->edCompanyName, QStringLiteral("布瑞纺织"));
        mdtest::type(w->edTel, QStringLiteral("0571-1234"));
        QTest::mouseClick(w->btSave, Qt::LeftButton);
        QCOMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Browse);
        QCOMPARE(buttonsEnabled(w), QStringLiteral("btModify btExit"));
        QCOMPARE(f->count(QStringLiteral("tCompanyInfo")), 1);
        QCOMPARE(f->scalar(QStringLiteral("SELECT fCompanyName FROM tCompanyInfo")).toString(), QStringLiteral("布瑞纺织"));
        QCOMPARE(f->scalar(QStringLiteral("SELECT fTel FROM tCompanyInfo")).toString(), QStringLiteral("0571-1234"));
        QVERIFY(f->messages().shown().isEmpty());
    }

    // Enter moves through the record's edits in their order, then on to the next enabled button:
    // 编辑 in browse state, 退出 while editing (编辑 is disabled and 退出 comes before 保存).
    void enterOrder()
    {
        // Inserted through the fixture's other connection before the window exists, so the window
        // opens in browse state on this row.
        f->other().execute(QStringLiteral("INSERT INTO tCompanyInfo (fCompanyName) VALUES ('甲')"));
        auto* w = new TfrmBaseCompanyInfo;
        Fixture::show(w);
        const QList<ui::DbEdit*>& edits = w->edits();
        // The loop below treats the order of edits() as the Enter order, ending at edDefaultPrice.
        QCOMPARE(edits.last(), w->edDefaultPrice);
        QVERIFY(focusOn(edits.first()));
        // The focus starts on the first edit, so each Return should land on the next one, from
        // index 1 on.
        for (int i = 1; i < edits.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), edits.at(i));
        }
        // After the last edit, Return goes to the first enabled button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->btModify);

        // Space presses the focused button.
        QTest::keyClick(w->btModify, Qt::Key_Space);
        QCOMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Edit);
        // 编辑 puts the focus on the record's first field, not on the next button (退出).
        QCOMPARE(QApplication::focusWidget(), w->edCompanyName);
        QTest::keyClick(w->edCompanyName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edits.at(1));
        // Jumping to the last edit shows where Return leads once editing has disabled 编辑.
        QVERIFY(focusOn(w->edDefaultPrice));
        QTest::keyClick(w->edDefaultPrice, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->btExit);
    }

    // The window's underlined letters win over the main menu's while the window is active:
    // Alt+M edits and Alt+S saves (the menu 系统管理(S) has the same letter).
    void underlinedLettersPressTheButtons()
    {
        f->other().execute(QStringLiteral("INSERT INTO tCompanyInfo (fCompanyName) VALUES ('甲')"));
        auto* w = new TfrmBaseCompanyInfo;
        Fixture::show(w);
        // The window must be active for its Alt shortcuts to reach its buttons before the main
        // menu's.
        QApplication::setActiveWindow(w->window());
        QVERIFY(focusOn(w->edCompanyName));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
        // QTRY_COMPARE polls, since the shortcut's effect can come after keyClick returns.
        QTRY_COMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Edit);
        QCOMPARE(QApplication::focusWidget(), w->edCompanyName);
        w->edCompanyName->selectAll();
        mdtest::type(w->edCompanyName, QStringLiteral("乙"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Browse);
        QCOMPARE(f->scalar(QStringLiteral("SELECT fCompanyName FROM tCompanyInfo")).toString(), QStringLiteral("乙"));
        // The main menu's Alt+S popup must not have opened.
        QVERIFY(!QApplication::activePopupWidget());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<Button>("answer");
        // The row is deleted through the other connection after editing starts, so the save the
        // question leads to fails.
        QTest::addColumn<bool>("refused"); // the record was deleted behind the window's back
        QTest::addColumn<bool>("closes");
        // Expected company name afterwards; empty means it is not checked.
        QTest::addColumn<QString>("stored");

        QTest::newRow("cancel keeps editing") << Button::Cancel << false << false << QStringLiteral("甲");
        QTest::newRow("no discards") << Button::No << false << true << QStringLiteral("甲");
        QTest::newRow("yes saves") << Button::Yes << false << true << QStringLiteral("乙");
        QTest::newRow("yes with a refused save stays") << Button::Yes << true << false << QString();
    }

    void closeQuestion()
    {
        QFETCH(Button, answer);
        QFETCH(bool, refused);
        QFETCH(bool, closes);
        QFETCH(QString, stored);

        f->other().execute(QStringLiteral("INSERT INTO tCompanyInfo (fCompanyName) VALUES ('甲')"));
        // The toolbar is hidden first, as the open command leaves it.
        frmmain->CoolBar1->hide(); // as the open command leaves it
        QPointer<TfrmBaseCompanyInfo> w = new TfrmBaseCompanyInfo;
        // The window is registered in the main window's slot, and the QPointer becomes null once
        // the window is deleted; both are checked against `closes`.
        frmmain->windowSlot("frmBaseCompanyInfo") = w.data();
        Fixture::show(w);
        w->btModify->click();
        w->edCompanyName->selectAll();
        mdtest::type(w->edCompanyName, QStringLiteral("乙"));
        if (refused)
            f->other().execute(QStringLiteral("DELETE FROM tCompanyInfo"));

        f->messages().answer(answer);
        w->btExit->click();
        // Lets the deferred close and deletion run before the checks.
        settle();
        // The question is always the first message, and a failed save adds an error box after it.
        QCOMPARE(f->messages().shown().first().text, QStringLiteral("是否保存当前的修改？"));
        QCOMPARE(w.isNull(), closes);
        QCOMPARE(frmmain->windowSlot("frmBaseCompanyInfo").isNull(), closes);
        QVERIFY(frmmain->CoolBar1->isHidden()); // the company window never shows it again
        QVERIFY(dmClient->QCompanyInfo->isActive()); // the shared query outlives the window
        if (!stored.isEmpty())
            QCOMPARE(f->scalar(QStringLiteral("SELECT fCompanyName FROM tCompanyInfo")).toString(), stored);
        if (refused) {
            // No handler of its own: the standard error box with the database's message.
            QCOMPARE(f->messages().shown().size(), 2);
            QCOMPARE(f->messages().last().kind, ui::ShownMessage::Error);
            QVERIFY(!f->messages().last().text.isEmpty());
        }
        if (w) {
            // A window that stays open keeps the typed name in edit state.
            QCOMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Edit);
            QCOMPARE(w->edCompanyName->text(), QStringLiteral("乙"));
            QCOMPARE(buttonsEnabled(w), QStringLiteral("btSave btCancel btExit"));
        }
    }

    void cancelAsksFirst()
    {
        f->other().execute(QStringLiteral("INSERT INTO tCompanyInfo (fCompanyName) VALUES ('甲')"));
        auto* w = new TfrmBaseCompanyInfo;
        Fixture::show(w);
        w->btModify->click();
        w->edCompanyName->selectAll();
        mdtest::type(w->edCompanyName, QStringLiteral("乙"));
        f->messages().answer(Button::Cancel);
        // Answering Cancel keeps the edit; the second click, with the fixture's default answer,
        // reverts to the stored "甲" and returns to browse state.
        w->btCancel->click();
        QCOMPARE(f->messages().texts(), QStringList{QStringLiteral("您确定要取消修改吗?")});
        QCOMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Edit);
        QCOMPARE(w->edCompanyName->text(), QStringLiteral("乙"));
        w->btCancel->click();
        QCOMPARE(dmClient->QCompanyInfo->state(), db::DataSetState::Browse);
        QCOMPARE(w->edCompanyName->text(), QStringLiteral("甲"));
    }
};

GOODS_QT_TEST(CompanyInfoTest)
#include "CompanyInfoTest.moc"
