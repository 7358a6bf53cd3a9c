/*
 * Drives each data-aware control from DbControls.h inside a real window over the UiDb fixture's
 * gadget dataset, and checks both directions. The dataset's current row must show in every
 * control, and typing, clicking or leaving a control must write into the field, start the edit or
 * post it. init builds a fresh fixture and opens it before each slot, and cleanup destroys it, so
 * each slot starts on the first row. GadgetWindow puts one control per field beside a plain
 * QLineEdit; focusing that edit is how a test makes a data control lose the focus and write back.
 * Refusals come from onValidate or beforePost hooks that throw db::Exception, and ScriptedMessages
 * collects the messages that controls show in reply.
 */
#include "DataGrid.h"
#include "DbControls.h"
#include "Errors.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "QtTestMain.h"
#include "UiDbFixture.h"

#include <QBuffer>
#include <QImage>
#include <QVBoxLayout>
#include <QtTest>

using ui::DbCheckBox;
using ui::DbDateEdit;
using ui::DbEdit;
using ui::DbImage;
using ui::DbMemo;
using ui::DbText;

namespace {

// Types text as the keyboard would, Chinese included (QTest::keyClicks knows only Latin-1 keys).
void typeText(QWidget* w, const QString& text)
{
    // Each QChar goes out as one click with Qt::Key_unknown and the character as its text, so the
    // widget's text input inserts it whatever the key code. Iterating a QString yields UTF-16
    // units, so a character outside the Basic Multilingual Plane is sent as two events.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Builds a small solid red image and encodes it as JPEG in memory. picture() uses these bytes as a
// decodable image to store, read back and compare byte for byte.
QByteArray jpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A window with one control of each kind on the gadgets, and a plain edit to move the focus to.
struct GadgetWindow {
    // The controls are created without a parent, and the layout reparents them into window, which
    // then owns and deletes them with the struct. qty and qtyText bind the same field so that the
    // edit and the label can be compared on one value.
    explicit GadgetWindow(db::DataSource* source)
    {
        auto* layout = new QVBoxLayout(&window);
        code = new DbEdit(source, QStringLiteral("fCode"));
        name = new DbEdit(source, QStringLiteral("fName"));
        qty = new DbEdit(source, QStringLiteral("fQty"));
        note = new DbMemo(source, QStringLiteral("fNote"));
        flag = new DbCheckBox(source, QStringLiteral("fFlag"), QStringLiteral("停用"));
        date = new DbDateEdit(source, QStringLiteral("fDate"));
        qtyText = new DbText(source, QStringLiteral("fQty"));
        picture = new DbImage(source, QStringLiteral("fPic"));
        other = new QLineEdit;
        // Layout order is also the order on screen; other comes last and is bound to no field.
        for (QWidget* w : std::initializer_list<QWidget*>{code, name, qty, note, flag, date, qtyText, picture, other})
            layout->addWidget(w);
    }

    // On failure QVERIFY records it and returns from show only, so the calling slot keeps running.
    void show()
    {
        window.show();
        window.activateWindow();
        // Focus changes and key events only reach the controls once the window is active, so every
        // test that types calls show first.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    DbEdit* code;
    DbEdit* name;
    DbEdit* qty;
    DbMemo* note;
    DbCheckBox* flag;
    DbDateEdit* date;
    DbText* qtyText;
    DbImage* picture;
    QLineEdit* other;
};

} // namespace

class DbControlsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheCurrentRow();
    void showsNothingWhenClosedOrEmpty();
    void autoEditOffRefusesTyping();
    void typingStartsTheEdit_data();
    void typingStartsTheEdit();
    void typedDates_data();
    void typedDates();
    void leavingTheControlWritesBack();
    void leavingTheRowPostsWhatWasTyped();
    void refusedValueKeepsTheText();
    void refusedOnLeavingTheControl();
    void upperCaseAndLength();
    void windowReadOnly();
    void picture();
    void editBoxAndGridCellOfferTheSameText_data();
    void editBoxAndGridCellOfferTheSameText();

private:
    // A new fixture per slot, so edits, posts and hooks never leak from one test into the next.
    std::unique_ptr<UiDb> db_;
};

void DbControlsTest::init()
{
    db_ = std::make_unique<UiDb>();
    db_->set.open();
}

void DbControlsTest::cleanup()
{
    db_.reset();
}

void DbControlsTest::showsTheCurrentRow()
{
    db::DataSet& set = db_->set;
    // The display format is set before the window exists, so the controls' first read already uses
    // it.
    set.field(QStringLiteral("fQty")).displayFormat = QStringLiteral("0.0");
    GadgetWindow w(&db_->source);
    w.show();
    QCOMPARE(w.code->text(), QStringLiteral("A1"));
    QCOMPARE(w.name->text(), QStringLiteral("甲"));
    QCOMPARE(w.note->toPlainText(), QStringLiteral("第一行\n第二行"));
    QVERIFY(w.flag->isChecked());
    QCOMPARE(w.date->date(), QDate(2024, 3, 1));
    QVERIFY(!w.date->isNull());
    // The label and an edit without the focus show the display format; in the focus the value itself.
    QCOMPARE(w.qtyText->text(), QStringLiteral("1.5"));
    QCOMPARE(w.qty->text(), QStringLiteral("1.5"));
    w.qty->setFocus(Qt::TabFocusReason);
    // In the focus the edit offers the value itself: fQty is a decimal of scale 2, so 1.5 reads
    // "1.50"; once it loses the focus it goes back to the formatted "1.5".
    QCOMPARE(w.qty->text(), QStringLiteral("1.50"));
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.qty->text(), QStringLiteral("1.5"));

    // Moving the dataset refreshes every control. The second row has an empty note, a clear flag
    // and no date, and the date box shows a null value with blank text. The format pads the row's
    // quantity to "2.0".
    set.next();
    QCOMPARE(w.name->text(), QStringLiteral("乙"));
    QCOMPARE(w.note->toPlainText(), QString());
    QVERIFY(!w.flag->isChecked());
    QVERIFY(w.date->isNull());
    QCOMPARE(w.date->text().trimmed(), QString());
    QCOMPARE(w.qtyText->text(), QStringLiteral("2.0"));

    // A field set by the program shows at once.
    set.edit();
    set.field(QStringLiteral("fName")).setValue(QStringLiteral("新名"));
    set.field(QStringLiteral("fDate")).setValue(QDate(2023, 7, 8));
    QCOMPARE(w.name->text(), QStringLiteral("新名"));
    QCOMPARE(w.date->date(), QDate(2023, 7, 8));
    // cancel restores the buffered row, and the controls follow it back to the original name.
    set.cancel();
    QCOMPARE(w.name->text(), QStringLiteral("乙"));
}

void DbControlsTest::showsNothingWhenClosedOrEmpty()
{
    GadgetWindow w(&db_->source);
    auto empty = [&] {
        QCOMPARE(w.code->text(), QString());
        QCOMPARE(w.note->toPlainText(), QString());
        QVERIFY(!w.flag->isChecked());
        QVERIFY(w.date->isNull());
        QCOMPARE(w.qtyText->text(), QString());
        QVERIFY(!w.picture->hasPicture());
    };
    // Closed: every control shows nothing, and the edit turns read-only because there is no row to
    // edit.
    db_->set.close();
    empty();
    QVERIFY(w.name->isReadOnly());

    // A parameter that matches no row opens the dataset empty, which must look the same as closed.
    db_->set.setSql(QStringLiteral("SELECT * FROM tGadget WHERE fCode = :code"));
    db_->set.param(QStringLiteral("code")).value = QStringLiteral("none");
    db_->set.open();
    QVERIFY(db_->set.isEmpty());
    empty();
}

// AutoEdit off: no way of typing starts an edit; once the window edits, typing goes in.
void DbControlsTest::autoEditOffRefusesTyping()
{
    // AutoEdit is switched off before the window is built, so the controls start read-only.
    db_->source.setAutoEdit(false);
    GadgetWindow w(&db_->source);
    w.show();
    QVERIFY(w.name->isReadOnly());
    QVERIFY(w.note->isReadOnly());
    w.name->setFocus();
    QTest::keyClicks(w.name, QStringLiteral("xy"));
    QTest::keyClick(w.name, Qt::Key_Backspace);
    QCOMPARE(w.name->text(), QStringLiteral("甲"));
    w.note->setFocus();
    QTest::keyClicks(w.note, QStringLiteral("z"));
    QCOMPARE(w.note->toPlainText(), QStringLiteral("第一行\n第二行"));
    w.flag->setFocus();
    // Both the Space key and a direct click are tried on the check box; neither may clear the
    // flag.
    QTest::keyClick(w.flag, Qt::Key_Space);
    w.flag->click();
    QVERIFY(w.flag->isChecked());
    w.date->setFocus();
    QTest::keyClick(w.date, Qt::Key_Up);
    QCOMPARE(w.date->date(), QDate(2024, 3, 1));
    QCOMPARE(db_->set.state(), db::DataSetState::Browse);

    // Once the program starts the edit itself, the controls take input. The click clears the flag,
    // and post writes both the name and the flag to the database.
    db_->set.edit();
    QVERIFY(!w.name->isReadOnly());
    w.name->setFocus();
    w.name->end(false);
    QTest::keyClicks(w.name, QStringLiteral("x"));
    QCOMPARE(w.name->text(), QStringLiteral("甲x"));
    w.flag->click();
    db_->set.post();
    QCOMPARE(db_->stored(QStringLiteral("A1"), QStringLiteral("fName")).toString(), QStringLiteral("甲x"));
    QVERIFY(!db_->stored(QStringLiteral("A1"), QStringLiteral("fFlag")).toBool());
}

void DbControlsTest::typingStartsTheEdit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    // Each row names a GadgetWindow member, its field and the field's asString after requery. Row
    // A1's flag starts set and Space toggles it, so the check box row expects "False".
    QTest::addColumn<QString>("expected"); // the field's text after posting and reading back
    QTest::newRow("edit") << "name" << "fName" << "甲乙";
    QTest::newRow("memo") << "note" << "fNote" << "第一行\n第二行乙";
    QTest::newRow("check box") << "flag" << "fFlag" << "False";
    QTest::newRow("date edit") << "date" << "fDate" << "2025-01-02";
}

// AutoEdit on: the first change starts the edit and keeps what was typed; the post writes it.
void DbControlsTest::typingStartsTheEdit()
{
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    GadgetWindow w(&db_->source);
    w.show();
    // The edit and the memo move the cursor to the end first, so the typed character appends to
    // the existing text.
    if (control == u"name") {
        w.name->setFocus();
        w.name->end(false);
        typeText(w.name, QStringLiteral("乙"));
    } else if (control == u"note") {
        w.note->setFocus();
        w.note->moveCursor(QTextCursor::End);
        typeText(w.note, QStringLiteral("乙"));
    } else if (control == u"flag") {
        w.flag->setFocus();
        QTest::keyClick(w.flag, Qt::Key_Space);
    } else {
        w.date->setFocus();
        // The date box is changed through setDate, not through keys; a programmatic change of the
        // control must start the edit just as typing does.
        w.date->setDate(QDate(2025, 1, 2));
    }
    QCOMPARE(db_->set.state(), db::DataSetState::Edit);
    db_->set.post();
    // requery plus locate reads the row back from the database, so the test sees what post wrote
    // rather than the dataset's buffer.
    db_->set.requery();
    QVERIFY(db_->set.locate(QStringLiteral("fCode"), QStringLiteral("A1")));
    QCOMPARE(db_->set.field(column).asString(), expected);
}

void DbControlsTest::typedDates_data()
{
    // The second row (fromEmpty) starts with no date, so its box is blank before typing.
    QTest::addColumn<bool>("fromEmpty"); // the second row has no date; the first has 2024-03-01
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // the field after leaving the box
    QTest::newRow("dashes") << false << "2025-1-2" << "2025-01-02";
    QTest::newRow("short form") << false << "2025/01/02" << "2025-01-02";
    QTest::newRow("dots") << false << "2025.1.2" << "2025-01-02";
    QTest::newRow("digits") << false << "20250102" << "2025-01-02";
    QTest::newRow("into an empty box") << true << "2025-12-31" << "2025-12-31";
    // An impossible day or plain letters leave the field at the row's existing date, and the box
    // is reset to show it.
    QTest::newRow("no such day keeps the date") << false << "2025-02-30" << "2024-03-01";
    QTest::newRow("letters are not taken") << false << "abc" << "2024-03-01";
    // A partial date typed into an empty box leaves both the field and the box empty.
    QTest::newRow("an empty box stays empty") << true << "2025-13" << "";
}

// A whole date typed over the box's text counts once the user leaves the box.
void DbControlsTest::typedDates()
{
    QFETCH(bool, fromEmpty);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    GadgetWindow w(&db_->source);
    w.show();
    if (fromEmpty)
        db_->set.next();
    // A click into the box selects its whole date, so typing replaces it.
    QLineEdit* text = w.date->findChild<QLineEdit*>();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() / 2, text->height() / 2));
    // Lets the focus change and the selection of the date text settle before the keys arrive.
    QCoreApplication::processEvents();
    QVERIFY(w.date->hasFocus());
    QTest::keyClicks(w.date, typed);
    // Only leaving the box commits the typed text. The box's text is trimmed because an empty date
    // may still leave spaces in it.
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(db_->set.field(QStringLiteral("fDate")).asString(), expected);
    QCOMPARE(w.date->text().trimmed(), expected);
}

void DbControlsTest::leavingTheControlWritesBack()
{
    GadgetWindow w(&db_->source);
    w.show();
    w.name->setFocus();
    w.name->end(false);
    QTest::keyClicks(w.name, QStringLiteral("Q"));
    // While the focus stays, typing has started the edit but has not reached the field.
    QCOMPARE(db_->set.field(QStringLiteral("fName")).asString(), QStringLiteral("甲"));
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(db_->set.field(QStringLiteral("fName")).asString(), QStringLiteral("甲Q"));
    // The write on leaving does not post: the dataset stays in Edit until a post or a move.
    QCOMPARE(db_->set.state(), db::DataSetState::Edit);
}

void DbControlsTest::leavingTheRowPostsWhatWasTyped()
{
    GadgetWindow w(&db_->source);
    w.show();
    w.name->setFocus();
    // selectAll makes the typed text replace the name instead of inserting into it.
    w.name->selectAll();
    QTest::keyClicks(w.name, QStringLiteral("renamed"));
    // The move posts the pending edit, and this includes the text still sitting in the focused
    // control, which had never been written to the field.
    db_->set.next();
    QCOMPARE(w.name->text(), QStringLiteral("乙"));
    QCOMPARE(db_->stored(QStringLiteral("A1"), QStringLiteral("fName")).toString(), QStringLiteral("renamed"));
}

// A value the field refuses stops the post; the control keeps it so that the user can mend it.
void DbControlsTest::refusedValueKeepsTheText()
{
    // The hook runs when the control's text is written into the field, and rejects any negative
    // quantity.
    db_->set.field(QStringLiteral("fQty")).onValidate = [](db::Field& f) {
        if (f.asFloat() < 0)
            throw db::Exception(QStringLiteral("数量不能为负数"));
    };
    GadgetWindow w(&db_->source);
    w.show();
    w.qty->setFocus();
    w.qty->selectAll();
    QTest::keyClicks(w.qty, QStringLiteral("-5"));
    // The failed post keeps the dataset in Edit and the text in the control, while the field still
    // holds 1.5. The refused value therefore never reached the field.
    QVERIFY_THROWS_EXCEPTION(db::Exception, db_->set.post());
    QCOMPARE(db_->set.state(), db::DataSetState::Edit);
    QCOMPARE(w.qty->text(), QStringLiteral("-5"));
    QCOMPARE(db_->set.field(QStringLiteral("fQty")).asFloat(), 1.5);

    w.qty->selectAll();
    QTest::keyClicks(w.qty, QStringLiteral("abc"));
    // Text that is not a number fails the post too, and it also stays in the box.
    QVERIFY_THROWS_EXCEPTION(db::Exception, db_->set.post());
    QCOMPARE(w.qty->text(), QStringLiteral("abc"));

    w.qty->selectAll();
    QTest::keyClicks(w.qty, QStringLiteral("7"));
    db_->set.post();
    QCOMPARE(db_->stored(QStringLiteral("A1"), QStringLiteral("fQty")).toDouble(), 7.0);
}

void DbControlsTest::refusedOnLeavingTheControl()
{
    // ScriptedMessages collects the messages that the control shows while it is in scope.
    ui::ScriptedMessages messages;
    db_->set.field(QStringLiteral("fQty")).onValidate = [](db::Field& f) {
        if (f.asFloat() < 0)
            throw db::Exception(QStringLiteral("数量不能为负数"));
    };
    GadgetWindow w(&db_->source);
    w.show();
    w.qty->setFocus();
    w.qty->selectAll();
    QTest::keyClicks(w.qty, QStringLiteral("-5"));
    // Leaving the control writes the text back and the hook refuses it. The control shows the
    // refusal as an Error message and takes the focus back. The QTRY_ forms poll the event loop
    // because both may arrive later.
    w.other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(messages.texts(), QStringList{QStringLiteral("数量不能为负数")});
    QCOMPARE(messages.last().kind, ui::ShownMessage::Error);
    QTRY_VERIFY(w.qty->hasFocus());
    QCOMPARE(w.qty->text(), QStringLiteral("-5"));
    QCOMPARE(db_->set.field(QStringLiteral("fQty")).asFloat(), 1.5);
}

void DbControlsTest::upperCaseAndLength()
{
    GadgetWindow w(&db_->source);
    w.show();
    // Without a length of its own, each edit takes its maximum length from its field: 10 for fCode
    // and 20 for fName.
    QCOMPARE(w.code->maxLength(), 10);
    QCOMPARE(w.name->maxLength(), 20);
    w.code->setUpperCase(true);
    w.code->setFocus();
    w.code->selectAll();
    // Thirteen characters are typed; upper case and the length of 10 turn them into "AB12CDEFGH".
    QTest::keyClicks(w.code, QStringLiteral("ab12cdefghijk"));
    QCOMPARE(w.code->text(), QStringLiteral("AB12CDEFGH"));
    db_->set.post();
    // The post changed the row's code, so the stored row is looked up by the new code and must
    // still carry its name.
    QCOMPARE(db_->stored(QStringLiteral("AB12CDEFGH"), QStringLiteral("fName")).toString(), QStringLiteral("甲"));

    w.code->setMaxLength(4);
    QCOMPARE(w.code->maxLength(), 4);
    // A length of 0 drops the control's own limit and returns to the field's 10.
    w.code->setMaxLength(0);
    QCOMPARE(w.code->maxLength(), 10);

    // A memo over a sized text field takes no more characters than the field holds.
    DbMemo memo(&db_->source, QStringLiteral("fName"));
    memo.show();
    memo.setFocus();
    memo.selectAll();
    QTest::keyClicks(&memo, QStringLiteral("0123456789"));
    // After the 10 typed digits, only 10 of the 15 inserted characters fit in the field's 20, so
    // the post stores exactly 20 characters.
    memo.insertPlainText(QString(15, QChar(0x4E2D)));
    QCOMPARE(memo.toPlainText(), QStringLiteral("0123456789") + QString(10, QChar(0x4E2D)));
    db_->set.post();
    QCOMPARE(db_->set.field(QStringLiteral("fName")).asString().size(), 20);
}

void DbControlsTest::windowReadOnly()
{
    GadgetWindow w(&db_->source);
    w.show();
    // The control's own read-only flag wins over AutoEdit: typing neither changes the text nor
    // starts an edit.
    w.name->setReadOnly(true);
    w.name->setFocus();
    QTest::keyClicks(w.name, QStringLiteral("x"));
    QCOMPARE(w.name->text(), QStringLiteral("甲"));
    QCOMPARE(db_->set.state(), db::DataSetState::Browse);
    // Still read-only while the dataset edits.
    db_->set.edit();
    QTest::keyClicks(w.name, QStringLiteral("x"));
    QCOMPARE(w.name->text(), QStringLiteral("甲"));

    // Clearing the flag while the dataset is already in Edit lets the next keys in at once.
    w.name->setReadOnly(false);
    w.name->end(false);
    QTest::keyClicks(w.name, QStringLiteral("x"));
    QCOMPARE(w.name->text(), QStringLiteral("甲x"));
}

void DbControlsTest::picture()
{
    GadgetWindow w(&db_->source);
    QVERIFY(!w.picture->hasPicture());
    const QByteArray bytes = jpeg();
    // Under AutoEdit, setting the bytes starts the edit and shows the picture before any post.
    w.picture->setImageBytes(bytes);
    QCOMPARE(db_->set.state(), db::DataSetState::Edit);
    QVERIFY(w.picture->hasPicture());
    db_->set.post();
    db_->set.requery();
    QVERIFY(w.picture->hasPicture());
    QCOMPARE(w.picture->imageBytes(), bytes);
    // The second row has no picture, and the control clears when the dataset moves there.
    db_->set.next();
    QVERIFY(!w.picture->hasPicture());

    // Bytes that do not decode as an image show no picture; cancel then drops them and returns the
    // dataset to Browse.
    w.picture->setImageBytes(QByteArrayLiteral("not a picture"));
    QVERIFY(!w.picture->hasPicture());
    db_->set.cancel();

    db_->source.setAutoEdit(false);
    // With AutoEdit off and the dataset in Browse, setImageBytes throws instead of starting an
    // edit, and the control still shows no picture.
    QVERIFY_THROWS_EXCEPTION(db::Exception, w.picture->setImageBytes(bytes));
    QVERIFY(!w.picture->hasPicture());
}

GOODS_QT_TEST(DbControlsTest)
#include "DbControlsTest.moc"

// An edit box in the focus and a grid cell's editor offer the same text for a value: every digit a
// float holds (never rounded to 15), a flag in the field's own words, a date without a midnight.
void DbControlsTest::editBoxAndGridCellOfferTheSameText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("offered");
    // 0.1 + 0.2 as a double is 0.30000000000000004, which needs 17 significant digits. Rounding to
    // 15 digits would offer "0.3" and lose the value.
    QTest::newRow("float of 17 digits") << "fSum" << 0 << "0.30000000000000004";
    // 1234567890123456.75 is exactly representable as a double; the shortest text that reads back
    // to it is "1234567890123456.8".
    QTest::newRow("large float") << "fBig" << 0 << "1234567890123456.8";
    QTest::newRow("flag set") << "fFlag" << 0 << "True";
    QTest::newRow("flag clear") << "fFlag" << 1 << "False";
    QTest::newRow("decimal of scale 2") << "fQty" << 0 << "1.50";
    QTest::newRow("date at midnight") << "fDate" << 0 << "2024-03-01";
    QTest::newRow("no date") << "fDate" << 1 << "";
    QTest::newRow("text") << "fName" << 0 << "甲";
}

void DbControlsTest::editBoxAndGridCellOfferTheSameText()
{
    QFETCH(QString, field);
    QFETCH(int, row);
    QFETCH(QString, offered);
    db::DataSet& set = db_->set;
    // The dataset must be closed before its SQL changes. The new SQL adds the two computed double
    // columns to every gadget row, ordered by code so that row numbers stay stable.
    set.close();
    set.setSql(QStringLiteral("SELECT g.*, CAST(0.1 AS DOUBLE PRECISION) + CAST(0.2 AS DOUBLE PRECISION) AS fSum,"
                              " CAST(1234567890123456.75 AS DOUBLE PRECISION) AS fBig FROM tGadget g ORDER BY fCode"));
    set.open();
    // The edit box shows the current record, so the dataset moves to the row whose grid cell is
    // compared.
    set.moveTo(row);

    ui::DataGrid grid;
    grid.setDataSource(&db_->source);
    grid.setColumns({ui::GridColumn{field}});
    // The grid's EditRole text is compared first, then the same text is expected from the edit box
    // once it holds the focus.
    QCOMPARE(grid.model()->index(row, 0).data(Qt::EditRole).toString(), offered);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new DbEdit(&db_->source, field);
    auto* other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus(Qt::TabFocusReason);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), offered);
}
