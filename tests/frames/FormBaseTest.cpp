/*
 * Tests the form base classes under a fresh App that init() creates and cleanup() drops, so no
 * window or main-form state carries from one test to the next. The cases cover Enter moving focus
 * through edit controls and the virtual check that can turn this off, a window living as an MDI
 * child and freeing itself on close, ShowModalForm reusing a window kept through its reference,
 * the value a test modal runner hands back, and a dialog placed over its owner. Windows are shown
 * either top-level, after setMdiChild(false), or inside the main window's MDI area, and settle()
 * is called before checking that a closed window's QPointer became null.
 */
#include "AppFixture.h"
#include "QtTestMain.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "frames/DailogBase.h"
#include "frames/FormBase.h"
#include "frames/FrameHost.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using apptest::App;
using apptest::settle;

namespace {

// A window with the controls Enter meets, in tab order.
class Form : public TfrmBase {
public:
    // With editControlsMoveOn false, IsEditControlActive reports false whatever the base check
    // says, so Enter is left to the focused control.
    explicit Form(bool editControlsMoveOn = true)
        : TfrmBase(QStringLiteral("frmTest")), moveOn_(editControlsMoveOn)
    {
        auto* layout = new QVBoxLayout(this);
        // The widgets are added in this order, so focus passes edit, memo, combo, button, last;
        // last sits after the button, so focus staying on the button shows that Enter was not
        // turned into a move.
        for (QWidget* w : std::initializer_list<QWidget*>{edit = new QLineEdit, memo = new QPlainTextEdit,
                                                          combo = new QComboBox, button = new QPushButton(QStringLiteral("按钮")),
                                                          last = new QLineEdit})
            layout->addWidget(w);
        // An editable combo keeps focus in its own line edit child, which is why the first test
        // accepts focus on a descendant of the combo.
        combo->setEditable(true);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    // The override is combined with the base check by AND, so the base check still decides
    // whenever moveOn_ is true.
    bool IsEditControlActive() override { return moveOn_ && TfrmBase::IsEditControlActive(); }

    QLineEdit* edit;
    QPlainTextEdit* memo;
    QComboBox* combo;
    QPushButton* button;
    QLineEdit* last;
    int clicks = 0;

private:
    bool moveOn_;
};

// A dialog that is only hidden when closed, so that its reference survives.
class HidingForm : public TfrmBase {
public:
    explicit HidingForm(QWidget* owner) : TfrmBase(QStringLiteral("frmHiding"), owner) { setMdiChild(false); }

protected:
    // The window is hidden rather than destroyed, so the reference ShowModalForm fills stays valid
    // for the second showing.
    void FormClose(CloseAction& action) override { action = CloseAction::Hide; }
};

// Focus may not arrive at once, so this polls for up to 1000 ms and returns whether the widget got
// it.
bool focusOn(QWidget* w)
{
    w->setFocus();
    return QTest::qWaitFor([w] { return w->hasFocus(); }, 1000);
}

} // namespace

class FormBaseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;

private slots:
    void init() { app = std::make_unique<App>(); }
    void cleanup() { app.reset(); }

    void enterMovesOnFromEditControls()
    {
        auto* form = new Form;
        // Top-level, so qWaitForWindowActive can wait for this window itself.
        form->setMdiChild(false);
        form->showForm();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));

        QVERIFY(focusOn(form->edit));
        // The key goes to whatever holds focus, as a user's key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->memo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Enter in the memo moved focus on instead of adding a line break, so the text stays
        // empty.
        QVERIFY(form->memo->toPlainText().isEmpty());
        QVERIFY(form->combo->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == form->combo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->button);
        // A button is not an edit control: the key reaches it.
        QTest::keyClick(form->button, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->button);
        form->close();
    }

    // With the override returning false, Enter in the memo stays there and inserts one line break,
    // "\n".
    void theVirtualCheckDecides()
    {
        auto* form = new Form(false);
        form->setMdiChild(false);
        form->showForm();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(focusOn(form->memo));
        QTest::keyClick(form->memo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->memo);
        QCOMPARE(form->memo->toPlainText(), QStringLiteral("\n"));
        form->close();
    }

    void aWindowIsAnMdiChildAndFreesItselfOnClose()
    {
        // A QPointer, so that the form deleting itself can be seen as null.
        QPointer<Form> form = new Form;
        QCOMPARE(form->windowTitle(), QStringLiteral("所有窗体的基类"));
        form->showForm();
        QVERIFY(form->subWindow());
        QCOMPARE(frmmain->mdiArea()->subWindowList().size(), 1);
        // The window was made with the name "frmTest", but it is found here under the upper-case
        // "FRMTEST".
        QVERIFY(frmmain->ExistForm(QStringLiteral("FRMTEST")));

        // This first closes the form; the second pass below closes its MDI frame instead, and both
        // must destroy the form and leave no subwindow.
        form->close(); // the window itself, not its frame
        settle();
        QVERIFY(form.isNull());
        QVERIFY(frmmain->mdiArea()->subWindowList().isEmpty());

        form = new Form;
        form->showForm();
        form->subWindow()->close(); // the frame's close box
        settle();
        QVERIFY(form.isNull());
        QVERIFY(frmmain->mdiArea()->subWindowList().isEmpty());
    }

    void showModalFormCreatesTheWindowOnce()
    {
        // No test runner is set, so ShowModalForm runs the window modally and the zero-delay timer
        // ends it by setting the result.
        setModalRunner({});
        QWidget owner;
        QPointer<QWidget> ref;
        int made = 0;
        const FormClass make = [&](QWidget* o) -> QWidget* {
            ++made;
            return new HidingForm(o);
        };
        // ref is captured by reference, so the timer sees the window ShowModalForm stored there
        // during the call.
        auto answerWith = [&](int result) {
            QTimer::singleShot(0, [&ref, result] { static_cast<TfrmBase*>(ref.data())->setModalResult(result); });
        };
        answerWith(4);
        // First call: ref is empty, make builds the window (made becomes 1), and the result 4
        // comes back; the window is hidden, not deleted.
        QCOMPARE(ShowModalForm(make, &owner, ref), 4);
        QVERIFY(ref && ref->isHidden());
        QCOMPARE(static_cast<TfrmBase*>(ref.data())->owner(), &owner);
        answerWith(7);
        // Second call: the hidden window in ref is shown again, so make is not called and made
        // stays 1.
        QCOMPARE(ShowModalForm(make, &owner, ref), 7);
        QCOMPARE(made, 1);
    }

    // A test runner's value is the modal result, of a dialog and of any other window.
    void aModalRunnersValueIsTheResult()
    {
        // The destructor restores the empty runner even when a failed check returns early from the
        // test.
        struct Reset {
            ~Reset() { setModalRunner({}); }
        } reset;
        // The runner answers 3 for a QDialog and 5 for anything else; the modalResult property of
        // 9 set below is not what runModal returns.
        setModalRunner([](QWidget& window) { return qobject_cast<QDialog*>(&window) ? 3 : 5; });
        QWidget window;
        window.setProperty("modalResult", 9);
        QCOMPARE(runModal(window), 5);
        QVERIFY(window.isHidden());
        QDialog dialog;
        QCOMPARE(runModal(dialog), 3);
        QVERIFY(dialog.isHidden());
    }

    void aDialogIsCentredOnItsOwner()
    {
        QWidget owner;
        owner.setGeometry(200, 150, 600, 400);
        owner.show();
        QPointer<TfrmDailogBase> dialog = new TfrmDailogBase(QStringLiteral("frmDialog"), &owner);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("所有对话框的基类"));
        dialog->setMdiChild(false);
        dialog->resize(200, 100);
        dialog->showForm();
        QVERIFY(dialog->isWindow());
        // Centred horizontally on the owner, with 2 pixels allowed for rounding.
        QVERIFY(qAbs(dialog->frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 2);
        // Equal minimum and maximum sizes mean the dialog has a fixed size.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    }
};

GOODS_QT_TEST(FormBaseTest)
#include "FormBaseTest.moc"
