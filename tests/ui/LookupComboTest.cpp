#include "DataSetModel.h"
#include "Errors.h"
#include "KeyTyping.h"
#include "LookupCombo.h"
#include "LookupFixture.h"
#include "Messages.h"
#include "QtTestMain.h"
#include "ScriptedMessages.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>

using ui::LookupCombo;

namespace {

// Combos live in a window with a plain edit to move the focus to.
struct ComboWindow {
    ComboWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        combo = new LookupCombo;
        other = new QLineEdit;
        button = new QPushButton(QStringLiteral("保存"));
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button); // above the box, where its list does not cover it
        layout->addWidget(combo);
        layout->addWidget(other);
    }

    void show()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        combo->setFocus();
    }

    QWidget window;
    LookupCombo* combo;
    QLineEdit* other;
    QPushButton* button;
};

// The gadgets by key fID, showing their code, with code and name columns.
void overGadgets(LookupCombo* combo, LookupDb& db)
{
    combo->setLookupSource(&db.source);
    combo->setLookupField(QStringLiteral("fID"));
    combo->setDisplayField(QStringLiteral("fCode"));
    combo->setColumns({ui::GridColumn{QStringLiteral("fCode"), QStringLiteral("编码")},
                       ui::GridColumn{QStringLiteral("fName"), QStringLiteral("名称")}});
}

} // namespace

class LookupComboTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boundShowsTextAndWritesTheKey();
    void listOnlyTakesOnlyRows();
    void typingStyle_data();
    void typingStyle();
    void autoEditOffRefusesChanges();
    void freeCombo();
    void dropsDownAndSearchesWhileTyping();
    void aClickBesideTheListReachesWhatWasClicked();
    void codeTypedWrongIsKeptAndRefused_data();
    void codeTypedWrongIsKeptAndRefused();
    void exactCodeIsTakenWithOneKey_data();
    void exactCodeIsTakenWithOneKey();

private:
    std::unique_ptr<LookupDb> db_;
};

void LookupComboTest::init()
{
    db_ = std::make_unique<LookupDb>();
}

void LookupComboTest::cleanup()
{
    db_.reset();
}

void LookupComboTest::boundShowsTextAndWritesTheKey()
{
    db::DataSet& lines = db_->lines;
    lines.open();
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setListOnly(true);
    w.combo->setDataSource(&db_->lineSource, QStringLiteral("fGadgetID"));
    w.show();
    QCOMPARE(w.combo->text(), QStringLiteral("A2"));
    QCOMPARE(w.combo->value(), db_->id(QStringLiteral("A2")));
    lines.next();
    QCOMPARE(w.combo->text(), QString());
    lines.first();

    // The list opens on the current value's row; Down and Enter take the next one.
    QSignalSpy closed(w.combo, &LookupCombo::closedUp);
    QTest::keyClick(w.combo, Qt::Key_F4);
    QVERIFY(w.combo->isDroppedDown());
    QCOMPARE(db_->set.recNo(), 1);
    QCOMPARE(w.combo->list()->currentIndex().row(), 1);
    QTest::keyClick(w.combo->list(), Qt::Key_Down);
    QTest::keyClick(w.combo->list(), Qt::Key_Return);
    QVERIFY(!w.combo->isDroppedDown());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), true);
    QCOMPARE(db_->set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A3"));
    QCOMPARE(w.combo->text(), QStringLiteral("A3"));
    QCOMPARE(lines.state(), db::DataSetState::Edit);
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A3")).toInt());

    // A click on a row picks it as well.
    w.combo->dropDown();
    QTest::mouseClick(w.combo->list()->viewport(), Qt::LeftButton, {},
                      w.combo->list()->visualRect(w.combo->list()->model()->index(0, 1)).center());
    QVERIFY(!w.combo->isDroppedDown());
    QCOMPARE(w.combo->text(), QStringLiteral("A1"));
    lines.post();
    QCOMPARE(db_->con->scalar(QStringLiteral("SELECT fGadgetID FROM tLine WHERE fCode = 'L1'")).toInt(),
             db_->id(QStringLiteral("A1")).toInt());

    // A look-up set opened after the combo still gives the text.
    db_->set.close();
    QCOMPARE(w.combo->text(), QString());
    db_->set.open();
    QCOMPARE(w.combo->text(), QStringLiteral("A1"));
}

void LookupComboTest::listOnlyTakesOnlyRows()
{
    db_->lines.open();
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setListOnly(true);
    w.combo->setDataSource(&db_->lineSource, QStringLiteral("fGadgetID"));
    w.show();

    QTest::keyClicks(w.combo, QStringLiteral("x"));
    QCOMPARE(w.combo->text(), QStringLiteral("A2"));
    QVERIFY(!w.combo->isModified());

    // Typing searches: "a" finds A1, "3" makes it A3; the text always names a row.
    QTest::keyClicks(w.combo, QStringLiteral("a"));
    QCOMPARE(w.combo->text(), QStringLiteral("A1"));
    QTest::keyClicks(w.combo, QStringLiteral("3"));
    QCOMPARE(w.combo->text(), QStringLiteral("A3"));
    QCOMPARE(w.combo->value(), db_->id(QStringLiteral("A3")));
    QTest::keyClicks(w.combo, QStringLiteral("9"));
    QCOMPARE(w.combo->text(), QStringLiteral("A3"));

    // The clear key does nothing unless allowed.
    w.combo->selectAll();
    QTest::keyClick(w.combo, Qt::Key_Delete);
    QCOMPARE(w.combo->text(), QStringLiteral("A3"));
    w.combo->setAllowClearKey(true);
    QTest::keyClick(w.combo, Qt::Key_Delete);
    QCOMPARE(w.combo->text(), QString());
    QVERIFY(w.combo->value().isNull());
    QVERIFY(db_->lines.field(QStringLiteral("fGadgetID")).isNull());
}

void LookupComboTest::typingStyle_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // fCode: the text stored; fID: the code of the gadget whose key is stored
    // The key is the shown column (a salesman's name stored as such): any text is the value.
    QTest::newRow("key is the text") << QStringLiteral("fCode") << QStringLiteral("zz9") << QStringLiteral("zz9");
    QTest::newRow("key is the text, a row") << QStringLiteral("fCode") << QStringLiteral("A4") << QStringLiteral("A4");
    // A separate key: the text must name a row to give one.
    QTest::newRow("text names a row") << QStringLiteral("fID") << QStringLiteral("a4") << QStringLiteral("A4");
    QTest::newRow("text names no row") << QStringLiteral("fID") << QStringLiteral("zz9") << QString();
}

void LookupComboTest::typingStyle()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    db_->lines.open();
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setLookupField(key);
    const bool byId = key == QStringLiteral("fID");
    const QString target = byId ? QStringLiteral("fGadgetID") : QStringLiteral("fCode");
    w.combo->setDataSource(&db_->lineSource, target);
    w.show();
    w.combo->selectAll();
    QTest::keyClicks(w.combo, typed);
    QCOMPARE(w.combo->text(), typed);
    QCOMPARE(db_->lines.state(), db::DataSetState::Edit);

    // The value goes in when the focus leaves.
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    const db::Field& f = db_->lines.field(target);
    if (stored.isEmpty())
        QVERIFY(f.isNull());
    else if (byId)
        QCOMPARE(f.value().toInt(), db_->id(stored).toInt());
    else
        QCOMPARE(f.asString(), stored);
}

void LookupComboTest::autoEditOffRefusesChanges()
{
    db::DataSet& lines = db_->lines;
    lines.open();
    db_->lineSource.setAutoEdit(false);
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setDataSource(&db_->lineSource, QStringLiteral("fGadgetID"));
    w.show();

    QVERIFY(w.combo->isReadOnly());
    QTest::keyClicks(w.combo, QStringLiteral("A3"));
    w.combo->dropDown();
    QVERIFY(!w.combo->isDroppedDown());
    w.combo->setValue(db_->id(QStringLiteral("A4")));
    QCOMPARE(w.combo->text(), QStringLiteral("A2"));
    QCOMPARE(lines.state(), db::DataSetState::Browse);
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A2")).toInt());

    // Once the window puts the row into edit the combo changes it.
    lines.edit();
    QVERIFY(!w.combo->isReadOnly());
    w.combo->setValue(db_->id(QStringLiteral("A4")));
    QCOMPARE(w.combo->text(), QStringLiteral("A4"));
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), db_->id(QStringLiteral("A4")).toInt());
}

void LookupComboTest::freeCombo()
{
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.show();
    QSignalSpy changed(w.combo, &LookupCombo::changed);
    QSignalSpy closed(w.combo, &LookupCombo::closedUp);
    QSignalSpy doubleClicked(w.combo, &LookupCombo::doubleClicked);
    QVERIFY(w.combo->value().isNull());

    w.combo->dropDown();
    QTest::keyClick(w.combo->list(), Qt::Key_Down);
    QTest::keyClick(w.combo->list(), Qt::Key_Enter);
    QCOMPARE(w.combo->text(), QStringLiteral("A2"));
    QCOMPARE(w.combo->value(), db_->id(QStringLiteral("A2")));
    QCOMPARE(db_->set.recNo(), 1);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), true);
    QVERIFY(changed.size() >= 1);

    // Escape closes without taking the row it moved to.
    w.combo->dropDown();
    QTest::keyClick(w.combo->list(), Qt::Key_Down);
    QTest::keyClick(w.combo->list(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 2);
    QCOMPARE(closed.at(1).at(0).toBool(), false);
    QCOMPARE(w.combo->value(), db_->id(QStringLiteral("A2")));

    // Text put in by the window names the row; every change is signalled.
    changed.clear();
    w.combo->setText(QStringLiteral("A4"));
    QCOMPARE(w.combo->value(), db_->id(QStringLiteral("A4")));
    w.combo->setValue(db_->id(QStringLiteral("A1")));
    QCOMPARE(w.combo->text(), QStringLiteral("A1"));
    w.combo->setValue(QVariant());
    QCOMPARE(w.combo->text(), QString());
    QCOMPARE(changed.size(), 3);

    QTest::mouseDClick(w.combo, Qt::LeftButton);
    QCOMPARE(doubleClicked.size(), 1);
}

void LookupComboTest::dropsDownAndSearchesWhileTyping()
{
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setDisplayField(QStringLiteral("fName"));
    w.combo->setAutoDropDown(true);
    db_->set.moveTo(3);
    w.show();
    QSignalSpy closed(w.combo, &LookupCombo::closedUp);

    typeText(w.combo, QStringLiteral("乙"));
    QVERIFY(w.combo->isDroppedDown());
    QCOMPARE(db_->set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A2"));
    QCOMPARE(w.combo->list()->currentIndex().row(), 1);
    // Typing goes on while the list has the keyboard. No row starts with the text: the list
    // closes, so no empty list covers the window or takes the next click; typing goes on in the box.
    typeText(w.combo->list(), QStringLiteral("x"));
    QCOMPARE(w.combo->text(), QStringLiteral("乙x"));
    QVERIFY(!w.combo->isDroppedDown());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(QApplication::focusWidget(), w.combo);
    // Back to a text that a row begins with: the list is back; an empty text closes it again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QVERIFY(w.combo->isDroppedDown());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QVERIFY(!w.combo->isDroppedDown());
    typeText(QApplication::focusWidget(), QStringLiteral("丙"));
    QVERIFY(w.combo->isDroppedDown());
    QCOMPARE(db_->set.recNo(), 2);
    QTest::keyClick(w.combo->list(), Qt::Key_Return);
    QVERIFY(!w.combo->isDroppedDown());
    QCOMPARE(w.combo->text(), QStringLiteral("丙"));
    QCOMPARE(w.combo->value(), db_->id(QStringLiteral("A3")));
    QCOMPARE(closed.size(), 3);
}

// The list that typing opened takes no click for itself: the button beside it is pressed at once.
void LookupComboTest::aClickBesideTheListReachesWhatWasClicked()
{
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setDisplayField(QStringLiteral("fName"));
    w.combo->setAutoDropDown(true);
    w.show();
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    typeText(w.combo, QStringLiteral("乙"));
    QVERIFY(w.combo->isDroppedDown());
    QWidget* popup = w.combo->list()->window();
    // As the window system hands it over: to the list's frame, which holds the mouse while open.
    const QPoint global = w.button->mapToGlobal(w.button->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, popup->mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    QVERIFY(!w.combo->isDroppedDown());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(w.combo->text(), QStringLiteral("乙"));
}

void LookupComboTest::codeTypedWrongIsKeptAndRefused_data()
{
    QTest::addColumn<bool>("listOnly");
    QTest::addColumn<QString>("leave");
    // List-only: "A" and "A3" name rows and are taken as typed; "A39" names none.
    QTest::newRow("list-only, Enter") << true << QStringLiteral("enter");
    QTest::newRow("list-only, Tab") << true << QStringLiteral("tab");
    QTest::newRow("list-only, posted") << true << QStringLiteral("post");
    QTest::newRow("typing, Enter") << false << QStringLiteral("enter");
    QTest::newRow("typing, Tab") << false << QStringLiteral("tab");
    QTest::newRow("typing, posted") << false << QStringLiteral("post");
}

// A code that names no row is neither replaced by the nearest row nor dropped: the box keeps it
// as typed and says so where it would be taken; the field is not given it. Put right, it is taken.
void LookupComboTest::codeTypedWrongIsKeptAndRefused()
{
    QFETCH(bool, listOnly);
    QFETCH(QString, leave);
    ui::ScriptedMessages messages;
    db::DataSet& lines = db_->lines;
    lines.open();
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setListOnly(listOnly);
    w.combo->setUnknownText(QStringLiteral("编码“%1”不存在"));
    w.combo->setDataSource(&db_->lineSource, QStringLiteral("fGadgetID"));
    w.show();
    w.combo->selectAll();
    testsupport::typeIntoWindow(w.combo, QStringLiteral("A39"), 0);
    QCOMPARE(w.combo->text(), QStringLiteral("A39"));
    QVERIFY(w.combo->holdsUnknownText());
    QVERIFY(messages.shown().isEmpty());
    // The field keeps what it held: the rows list-only matched on the way ("A1", "A3") do not stay.
    const QVariant before = db_->id(QStringLiteral("A2"));
    const QString refusal = QStringLiteral("编码“A39”不存在");

    if (leave == QLatin1String("enter")) {
        testsupport::pressInWindow(w.combo, Qt::Key_Return);
    } else if (leave == QLatin1String("tab")) {
        testsupport::pressInWindow(w.combo, Qt::Key_Tab);
    } else {
        bool refused = false;
        try {
            lines.post();
        } catch (const db::Exception& e) {
            refused = e.message() == refusal;
        }
        QVERIFY(refused);
        QCOMPARE(lines.state(), db::DataSetState::Edit);
    }
    if (leave != QLatin1String("post")) {
        QTRY_COMPARE(messages.texts(), QStringList{refusal});
        QTRY_VERIFY(w.combo->hasFocus());
    }
    QCOMPARE(w.combo->text(), QStringLiteral("A39"));
    QCOMPARE(lines.field(QStringLiteral("fGadgetID")).value().toInt(), before.toInt());

    // Put right: the last digit rubbed out names A3 again, and it is taken.
    testsupport::pressInWindow(w.combo, Qt::Key_End);
    testsupport::pressInWindow(w.combo, Qt::Key_Backspace);
    if (!listOnly)
        QCOMPARE(w.combo->text(), QStringLiteral("A3"));
    QVERIFY(!w.combo->holdsUnknownText());
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    lines.post();
    QCOMPARE(messages.shown().size(), leave == QLatin1String("post") ? 0 : 1);
    QCOMPARE(db_->con->scalar(QStringLiteral("SELECT fGadgetID FROM tLine WHERE fCode = 'L1'")).toInt(),
             db_->id(QStringLiteral("A3")).toInt());
}

void LookupComboTest::exactCodeIsTakenWithOneKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<bool>("movesOn"); // the key acts in the box too
    QTest::newRow("whole code, Enter") << QStringLiteral("a3") << int(Qt::Key_Return) << QStringLiteral("A3") << true;
    QTest::newRow("whole code, Tab") << QStringLiteral("a3") << int(Qt::Key_Tab) << QStringLiteral("A3") << true;
    // Only the beginning of a code: Enter takes the row the list shows and stays in the box.
    QTest::newRow("beginning, Enter") << QStringLiteral("a") << int(Qt::Key_Return) << QStringLiteral("A1") << false;
}

// With the list that typing opened, a code typed whole is taken and the key moves on at once.
void LookupComboTest::exactCodeIsTakenWithOneKey()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, taken);
    QFETCH(bool, movesOn);
    ComboWindow w;
    overGadgets(w.combo, *db_);
    w.combo->setAutoDropDown(true);
    w.show();
    QSignalSpy returned(w.combo, &QLineEdit::returnPressed);
    testsupport::typeIntoWindow(w.combo, typed, 10);
    QVERIFY(w.combo->isDroppedDown());
    testsupport::pressInWindow(w.combo, Qt::Key(key));
    QVERIFY(!w.combo->isDroppedDown());
    QCOMPARE(w.combo->value(), db_->id(taken));
    QCOMPARE(w.combo->text(), taken);
    if (key == Qt::Key_Tab)
        QTRY_COMPARE(QApplication::focusWidget(), w.other);
    else
        QCOMPARE(returned.size(), movesOn ? 1 : 0);
}

GOODS_QT_TEST(LookupComboTest)
#include "LookupComboTest.moc"
