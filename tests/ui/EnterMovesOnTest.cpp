/*
 * Tests the Enter-moves-on behaviour that ui::EnterMovesOn installs on a window, and the key and
 * widget predicates it is checked against. Each test builds a fresh Form, installs the behaviour
 * on its window, shows it and waits until it is active, then sends key clicks to whichever widget
 * holds focus. An EnterCounter shared by every control of the Form records whether an Enter press
 * reached any control, so a test can tell a consumed key from one passed on. The data-driven tests
 * use named rows so each case shows its own expectation.
 */
#include "EnterMovesOn.h"
#include "QtTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

using MakeWidget = std::function<QWidget*(QWidget*)>;
// Registering the factory type lets QTest::addColumn<MakeWidget> and QFETCH store and return it
// through the test's data table.
Q_DECLARE_METATYPE(MakeWidget)

// Counts the Enter keys that reach a widget.
class EnterCounter : public QObject {
public:
    // One counter for all controls of a Form, so tests only check whether it rose above zero, not
    // which control saw the key.
    int count = 0;

protected:
    // Always returns false, so it only observes and the key still goes on to the widget; key
    // releases are not counted, only presses of Return or keypad Enter.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                ++count;
        }
        return false;
    }
};

// A window with controls in tab order: first, second, a click-only edit (no tab stop), memo,
// combo, editable combo, date, button, check box, last.
struct Form {
    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        // Naming each widget lets named() find it by the strings in the data rows; adding it to
        // the layout parents it to the window, which then owns it.
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
            w->installEventFilter(&counter);
            return w;
        };
        first = static_cast<QLineEdit*>(add(new QLineEdit, "first"));
        second = static_cast<QLineEdit*>(add(new QLineEdit, "second"));
        clickOnly = static_cast<QLineEdit*>(add(new QLineEdit, "clickOnly"));
        // Click-only focus takes this edit out of the tab chain, which is why Enter in second
        // lands on memo.
        clickOnly->setFocusPolicy(Qt::ClickFocus);
        memo = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit, "memo"));
        combo = static_cast<QComboBox*>(add(new QComboBox, "combo"));
        combo->addItems({QStringLiteral("件"), QStringLiteral("箱")});
        editableCombo = static_cast<QComboBox*>(add(new QComboBox, "editableCombo"));
        editableCombo->setEditable(true);
        editableCombo->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
        // An editable combo's key events go to its inner line edit, so the filter has to sit there
        // too for Enter on it to be counted.
        editableCombo->lineEdit()->installEventFilter(&counter);
        date = static_cast<QDateEdit*>(add(new QDateEdit(QDate(2024, 1, 2)), "date"));
        date->setCalendarPopup(true);
        button = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("确定")), "button"));
        check = static_cast<QCheckBox*>(add(new QCheckBox(QStringLiteral("停用")), "check"));
        last = static_cast<QLineEdit*>(add(new QLineEdit, "last"));
    }

    void show()
    {
        window.show();
        window.activateWindow();
        // Key clicks are only delivered as in real use once the window is active and can hold
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // findChild searches all descendants by object name and gives nullptr when no widget has that
    // name.
    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }

    QWidget window;
    EnterCounter counter;
    QLineEdit* first;
    QLineEdit* second;
    QLineEdit* clickOnly;
    QPlainTextEdit* memo;
    QComboBox* combo;
    QComboBox* editableCombo;
    QDateEdit* date;
    QPushButton* button;
    QCheckBox* check;
    QLineEdit* last;
};

class EnterMovesOnTest : public QObject {
    Q_OBJECT
private slots:
    void whatIsEnter_data();
    void whatIsEnter();
    void editControls_data();
    void editControls();
    void enterMovesOn_data();
    void enterMovesOn();
    void nothingIsInserted();
    void windowMayOverrideTheCheck();
    void otherWindowsKeepTheirEnter();
};

// Return and the keypad's Enter, also with Shift; with Ctrl, Alt or Meta they are other keys.
void EnterMovesOnTest::whatIsEnter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("enter");
    // Every row but the last is a press; the release row checks that letting go of Return does not
    // count as Enter.
    const int press = QEvent::KeyPress;
    QTest::newRow("Return") << press << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << press << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Shift+Return") << press << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Return") << press << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Enter") << press << int(Qt::Key_Enter) << int(Qt::AltModifier) << false;
    QTest::newRow("Meta+Return") << press << int(Qt::Key_Return) << int(Qt::MetaModifier) << false;
    QTest::newRow("Tab") << press << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
    QTest::newRow("Return let go") << int(QEvent::KeyRelease) << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
}

void EnterMovesOnTest::whatIsEnter()
{
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, enter);
    // The event is built alone, with no target widget, so only its type, key and modifiers decide
    // the answer.
    QKeyEvent event(QEvent::Type(type), key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(ui::isEnterPress(&event), enter);
    // isEnterKey is compared only for presses, since the release row expects false from
    // isEnterPress alone.
    if (type == QEvent::KeyPress)
        QCOMPARE(ui::isEnterKey(&event), enter);
}

void EnterMovesOnTest::editControls_data()
{
    QTest::addColumn<MakeWidget>("make");
    QTest::addColumn<bool>("edit");
    using Make = MakeWidget;
    QTest::newRow("line edit") << Make([](QWidget* p) { return new QLineEdit(p); }) << true;
    QTest::newRow("text edit") << Make([](QWidget* p) { return new QTextEdit(p); }) << true;
    QTest::newRow("plain text edit") << Make([](QWidget* p) { return new QPlainTextEdit(p); }) << true;
    QTest::newRow("combo box") << Make([](QWidget* p) { return new QComboBox(p); }) << true;
    QTest::newRow("edit of an editable combo") << Make([](QWidget* p) {
        auto* c = new QComboBox(p);
        c->setEditable(true);
        // The row tests the combo's inner line edit, not the combo, as the widget that holds
        // focus.
        return static_cast<QWidget*>(c->lineEdit());
    }) << true;
    QTest::newRow("spin box") << Make([](QWidget* p) { return new QSpinBox(p); }) << true;
    QTest::newRow("date edit") << Make([](QWidget* p) { return new QDateEdit(p); }) << true;
    QTest::newRow("date-time edit") << Make([](QWidget* p) { return new QDateTimeEdit(p); }) << true;
    QTest::newRow("editor open in a cell") << Make([](QWidget* p) {
        auto* grid = new QTableWidget(2, 2, p);
        grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("甲")));
        grid->show();
        // Opening the editor puts a line edit inside the viewport; that editor, not the grid, is
        // what must count as an edit control.
        grid->edit(grid->model()->index(0, 0));
        return static_cast<QWidget*>(grid->viewport()->findChild<QLineEdit*>());
    }) << true;
    // The same grid with no editor open is not an edit control.
    QTest::newRow("grid without an editor") << Make([](QWidget* p) { return new QTableWidget(2, 2, p); }) << false;
    QTest::newRow("tree view") << Make([](QWidget* p) { return new QTreeView(p); }) << false;
    QTest::newRow("push button") << Make([](QWidget* p) { return new QPushButton(p); }) << false;
    QTest::newRow("check box") << Make([](QWidget* p) { return new QCheckBox(p); }) << false;
    QTest::newRow("label") << Make([](QWidget* p) { return new QLabel(p); }) << false;
    QTest::newRow("no widget") << Make([](QWidget*) { return nullptr; }) << false;
}

void EnterMovesOnTest::editControls()
{
    QFETCH(MakeWidget, make);
    QFETCH(bool, edit);
    // The window is shown before the factory runs, so widgets such as the grid and its editor are
    // made in a visible parent.
    QWidget window;
    window.show();
    QWidget* w = make(&window);
    // Only the "no widget" row may give a null widget; every other factory has to produce one, so
    // a failed lookup cannot pass as false.
    if (QByteArray(QTest::currentDataTag()) != "no widget")
        QVERIFY(w);
    QCOMPARE(ui::isEditControl(w), edit);
}

void EnterMovesOnTest::enterMovesOn_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("reachesControl");
    QTest::newRow("edit to next edit") << "first" << int(Qt::Key_Return) << "second" << false;
    QTest::newRow("keypad Enter") << "first" << int(Qt::Key_Enter) << "second" << false;
    QTest::newRow("skips a control without tab stop") << "second" << int(Qt::Key_Return) << "memo" << false;
    QTest::newRow("memo") << "memo" << int(Qt::Key_Return) << "combo" << false;
    QTest::newRow("combo") << "combo" << int(Qt::Key_Return) << "editableCombo" << false;
    QTest::newRow("editable combo") << "editableCombo" << int(Qt::Key_Return) << "date" << false;
    QTest::newRow("date edit") << "date" << int(Qt::Key_Return) << "button" << false;
    // Buttons and check boxes keep Enter: focus stays and the key reaches the control, unlike
    // every edit row above.
    QTest::newRow("push button keeps Enter") << "button" << int(Qt::Key_Return) << "button" << true;
    QTest::newRow("check box keeps Enter") << "check" << int(Qt::Key_Return) << "check" << true;
    // From the last control in the chain, Enter wraps round to the first.
    QTest::newRow("last edit wraps to the first") << "last" << int(Qt::Key_Return) << "first" << false;
}

void EnterMovesOnTest::enterMovesOn()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    QFETCH(bool, reachesControl);
    Form form;
    ui::EnterMovesOn::install(&form.window);
    form.show();
    QWidget* start = form.named(from);
    start->setFocus(Qt::OtherFocusReason);
    // For the editable combo, focus goes to its inner line edit, so being an ancestor of the focus
    // widget is accepted too.
    QVERIFY(start->hasFocus() || start->isAncestorOf(QApplication::focusWidget()));

    // A keypad Enter carries the keypad modifier, as in whatIsEnter's data.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);

    QWidget* target = form.named(to);
    QWidget* focus = QApplication::focusWidget();
    // On failure the message names the widget that ended up with focus, or nothing.
    QVERIFY2(focus == target || target->isAncestorOf(focus),
             qPrintable(QStringLiteral("focus on %1").arg(focus ? focus->objectName() : QStringLiteral("nothing"))));
    // The counter rising above zero means some control received the Enter; that holds only for the
    // rows that keep it.
    QCOMPARE(form.counter.count > 0, reachesControl);
}

// The control never sees the Enter: no new line, no new item, no returnPressed.
void EnterMovesOnTest::nothingIsInserted()
{
    Form form;
    ui::EnterMovesOn::install(&form.window);
    form.show();
    QSignalSpy returns(form.first, &QLineEdit::returnPressed);

    form.first->setFocus();
    QTest::keyClicks(form.first, QStringLiteral("abc"));
    QTest::keyClick(form.first, Qt::Key_Return);
    // No returnPressed and unchanged text show the line edit never handled the Enter it was sent.
    QCOMPARE(returns.count(), 0);
    QCOMPARE(form.first->text(), QStringLiteral("abc"));

    form.memo->setFocus();
    QTest::keyClicks(form.memo, QStringLiteral("one"));
    QTest::keyClick(form.memo, Qt::Key_Return);
    // The memo holds no new line after Return.
    QCOMPARE(form.memo->toPlainText(), QStringLiteral("one"));

    form.editableCombo->setFocus();
    form.editableCombo->lineEdit()->selectAll();
    QTest::keyClicks(form.editableCombo->lineEdit(), QStringLiteral("new"));
    QTest::keyClick(form.editableCombo->lineEdit(), Qt::Key_Return);
    // The typed text was not added as a third item, and the next check shows focus moved on to the
    // date edit.
    QCOMPARE(form.editableCombo->count(), 2);
    QVERIFY(form.date->hasFocus());
}

void EnterMovesOnTest::windowMayOverrideTheCheck()
{
    Form form;
    bool active = false;
    // The callable captures active by reference, so changing it later changes the answer without
    // installing again.
    ui::EnterMovesOn::install(&form.window, [&] { return active; });
    form.show();
    QSignalSpy returns(form.first, &QLineEdit::returnPressed);
    form.first->setFocus();

    QTest::keyClick(form.first, Qt::Key_Return);
    QVERIFY(form.first->hasFocus());
    // While the callable answers false, the line edit keeps its Enter: returnPressed fires once
    // and focus stays.
    QCOMPARE(returns.count(), 1);

    // Even on a button the window's answer decides.
    active = true;
    form.button->setFocus();
    QTest::keyClick(form.button, Qt::Key_Return);
    // With a true answer even the button, which otherwise keeps Enter, passes focus on to the
    // check box.
    QVERIFY(form.check->hasFocus());
}

void EnterMovesOnTest::otherWindowsKeepTheirEnter()
{
    Form form;
    // Only the Form's window gets the behaviour; it is never shown, and the separate window below
    // must keep plain Enter.
    ui::EnterMovesOn::install(&form.window);
    QWidget other;
    auto* edit = new QLineEdit(&other);
    // A second edit gives focus somewhere to go, so focus staying on the first shows Enter was not
    // turned into a move.
    new QLineEdit(&other);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(returns.count(), 1);
    QVERIFY(edit->hasFocus());
}

GOODS_QT_TEST(EnterMovesOnTest)
#include "EnterMovesOnTest.moc"
