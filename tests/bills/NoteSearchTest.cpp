/*
 * Tests the note window's search dialog on a fresh session with seven seeded notes per case. Each
 * case opens a note window, triggers 查找 to get the dialog, fills criteria as a user would and
 * presses 确定, then checks the header rows the window holds and its action states. criteria is data
 * driven over ten criterion columns plus the expected numbers in result order. The other cases
 * cover the date range rules, Enter as the default button, refusal while a note is being entered,
 * a failing query, cancel keeping criteria, and one dialog serving the window that first opened
 * it.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "Connection.h"
#include "LookupCombo.h"
#include "bills/CustomerOut.h"
#include "bills/LookupCustomerOut.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Session = notetest::NoteSession;

namespace {

// Every seeded and searched date falls in March 2024, so a case names only the month and the day.
QDate d(int month, int day)
{
    return QDate(2024, month, day);
}

// Notes every case searches; 5 has no order number, so no search ever finds it.
void seedNotes(Session& s)
{
    const int c1 = s.addCustomer(QStringLiteral("C01"), QStringLiteral("甲公司"));
    const int c2 = s.addCustomer(QStringLiteral("C02"), QStringLiteral("乙公司"));
    const int s1 = s.addStorage(QStringLiteral("S1"), QStringLiteral("成品仓"));
    const int s2 = s.addStorage(QStringLiteral("S2"), QStringLiteral("原料仓"));
    const QString zhang = QStringLiteral("张三");
    const QString li = QStringLiteral("李四");
    const QString wang = QStringLiteral("王五");
    // Fields in order: id, note number, order number, customer, warehouse, note date and maker,
    // then optionally the sign-back date and signer. The order numbers are chosen for literal
    // matching: PO'7 carries a quote, and 50XOFF, XSA1 and AXB are rows that a wildcard reading of
    // % or _ would also find.
    s.addNote({1, QStringLiteral("SH0001"), QStringLiteral("PO-1"), c1, s1, d(3, 1), zhang});
    s.addNote({2, QStringLiteral("SH0002"), QStringLiteral("PO'7"), c2, s2, d(3, 2), li, d(3, 5), wang});
    s.addNote({3, QStringLiteral("SH0003"), QStringLiteral("50%OFF"), c1, s2, d(3, 2), QStringLiteral("O'Brien"),
               d(3, 6), wang});
    s.addNote({4, QStringLiteral("SH0104"), QStringLiteral("50XOFF"), c2, s1, d(3, 3), zhang, d(3, 6),
               QStringLiteral("赵六")});
    // QVariant() leaves the order number null for this note.
    s.addNote({5, QStringLiteral("SH0105"), QVariant(), c1, s1, d(3, 4), zhang});
    s.addNote({6, QStringLiteral("XS_1"), QStringLiteral("A_B"), c2, s1, d(3, 5), zhang});
    s.addNote({7, QStringLiteral("XSA1"), QStringLiteral("AXB"), c1, s2, d(3, 1), li});
}

// The expected order is note date, then id: ids 1 and 7 on 3-1, 2 and 3 on 3-2, 4 on 3-3 and 6 on
// 3-5. Note 5 is absent.
const QStringList everyNumbered = {QStringLiteral("SH0001"), QStringLiteral("XSA1"),   QStringLiteral("SH0002"),
                                   QStringLiteral("SH0003"), QStringLiteral("SH0104"), QStringLiteral("XS_1")};

// The fNO column index is looked up once, then each row's number is read in dataset order, so a
// comparison also checks the order.
QStringList numbersOf(const db::DataSet& notes)
{
    QStringList list;
    const int no = notes.field(QStringLiteral("fNO")).index();
    for (int r = 0; r < notes.recordCount(); ++r)
        list << notes.valueAt(r, no).toString();
    return list;
}

// Returns whatever the shared dialog pointer holds after 查找 runs. The cases compare it across
// calls to check that the same instance comes back.
TfrmLookupCustomerOut* find(TfrmCustomerOut* note)
{
    note->acFind->trigger();
    return frmLookupCustomerOut.data();
}

// Types into a look-up box as the user would and closes its list without picking.
void typeLookup(ui::LookupCombo* box, const QString& text)
{
    box->setFocus();
    apptest::typeInto(box, text);
    box->closeUp(false);
}

void setRange(OptionalDateEdit* begin, OptionalDateEdit* end, const QDate& from, const QDate& to)
{
    // The begin date is set first. dateRanges shows that a begin written into an empty range is
    // copied to the end, so the end is overwritten afterwards with the intended date.
    begin->setValue(from);
    end->setValue(to);
}

} // namespace

class NoteSearchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Session> s;

private slots:
    void init()
    {
        // Each case gets its own session and seeded notes, so searches and edits never carry over
        // into the next case.
        s = std::make_unique<Session>();
        seedNotes(*s);
    }
    void cleanup() { s.reset(); }

    void criteria_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("handNo");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QDate>("signedFrom");
        QTest::addColumn<QDate>("signedTo");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QStringList>("found");

        // An empty text and an invalid date mean the criterion is left empty. criteria() sets a
        // date range only when its start is valid.
        const QString none;
        const QDate noDate;
        QTest::newRow("nothing: every note with both numbers, by date then id")
            << none << none << none << none << noDate << noDate << none << noDate << noDate << none << everyNumbered;
        // SH01 is a prefix, so it finds only SH0104 and not SH0105, which has no order number.
        QTest::newRow("number prefix") << QStringLiteral("SH01") << none << none << none << noDate << noDate << none
                                       << noDate << noDate << none << QStringList{QStringLiteral("SH0104")};
        // Surrounding spaces are trimmed, so the prefix is SH000 and it finds notes 1 to 3 but not
        // SH0104.
        QTest::newRow("number trimmed") << QStringLiteral("  SH000 ") << none << none << none << noDate << noDate
                                        << none << noDate << noDate << none
                                        << QStringList{QStringLiteral("SH0001"), QStringLiteral("SH0002"),
                                                       QStringLiteral("SH0003")};
        // The quote must be matched as part of the text: only note 2 carries PO'7.
        QTest::newRow("quote in the order number")
            << none << QStringLiteral("PO'7") << none << none << noDate << noDate << none << noDate << noDate << none
            << QStringList{QStringLiteral("SH0002")};
        // 50% finds only 50%OFF. If % were read as a wildcard, 50XOFF would match too.
        QTest::newRow("percent matched literally")
            << none << QStringLiteral("50%") << none << none << noDate << noDate << none << noDate << noDate << none
            << QStringList{QStringLiteral("SH0003")};
        // XS_ finds XS_1 but not XSA1, which the underscore would match as a one-character
        // wildcard.
        QTest::newRow("underscore matched literally")
            << QStringLiteral("XS_") << none << none << none << noDate << noDate << none << noDate << noDate << none
            << QStringList{QStringLiteral("XS_1")};
        // Text shaped to end a quoted literal matches no number, so the result is empty rather
        // than every note.
        QTest::newRow("text that would close the literal")
            << QStringLiteral("' or '1'='1") << none << none << none << noDate << noDate << none << noDate << noDate
            << none << QStringList{};
        QTest::newRow("maker with a quote") << none << none << none << none << noDate << noDate
                                            << QStringLiteral("O'Brien") << noDate << noDate << none
                                            << QStringList{QStringLiteral("SH0003")};
        // Customer C01 holds notes 1, 7 and 3. Notes 1 and 7 share 3-1 and are ordered by id, and
        // note 3 comes on 3-2.
        QTest::newRow("customer") << none << none << QStringLiteral("C01") << none << noDate << noDate << none
                                  << noDate << noDate << none
                                  << QStringList{QStringLiteral("SH0001"), QStringLiteral("XSA1"),
                                                 QStringLiteral("SH0003")};
        QTest::newRow("customer text in no row finds nothing")
            << none << none << QStringLiteral("C99") << none << noDate << noDate << none << noDate << noDate << none
            << QStringList{};
        // The warehouse is matched by its name, which belongs to S2, on notes 2, 3 and 7. Note 7
        // comes first because it is dated 3-1.
        QTest::newRow("warehouse by name") << none << none << none << QStringLiteral("原料仓") << noDate << noDate
                                           << none << noDate << noDate << none
                                           << QStringList{QStringLiteral("XSA1"), QStringLiteral("SH0002"),
                                                          QStringLiteral("SH0003")};
        QTest::newRow("warehouse text in no row finds nothing")
            << none << none << none << QStringLiteral("无此仓库") << noDate << noDate << none << noDate << noDate
            << none << QStringList{};
        // Equal bounds give one whole day, with both ends included.
        QTest::newRow("one day") << none << none << none << none << d(3, 2) << d(3, 2) << none << noDate << noDate
                                 << none << QStringList{QStringLiteral("SH0002"), QStringLiteral("SH0003")};
        // 3-2 to 3-3 takes notes 2 and 3 from 3-2 and note 4 from 3-3.
        QTest::newRow("date range") << none << none << none << none << d(3, 2) << d(3, 3) << none << noDate
                                    << noDate << none
                                    << QStringList{QStringLiteral("SH0002"), QStringLiteral("SH0003"),
                                                   QStringLiteral("SH0104")};
        // The sign-back dates are 3-5 on note 2 and 3-6 on notes 3 and 4, so 3-6 alone gives 3 and
        // 4.
        QTest::newRow("sign-back day") << none << none << none << none << noDate << noDate << none << d(3, 6)
                                       << d(3, 6) << none
                                       << QStringList{QStringLiteral("SH0003"), QStringLiteral("SH0104")};
        // The signer named here signed back notes 2 and 3 but not note 4.
        QTest::newRow("sign-back user") << none << none << none << none << noDate << noDate << none << noDate
                                        << noDate << QStringLiteral("王五")
                                        << QStringList{QStringLiteral("SH0002"), QStringLiteral("SH0003")};
        // C02 holds notes 2, 4 and 6, and all fall within 3-2 to 3-5. The maker criterion then
        // drops note 2, leaving 4 and 6.
        QTest::newRow("criteria combine") << none << none << QStringLiteral("C02") << none << d(3, 2) << d(3, 5)
                                          << QStringLiteral("张三") << noDate << noDate << none
                                          << QStringList{QStringLiteral("SH0104"), QStringLiteral("XS_1")};
    }

    void criteria()
    {
        QFETCH(QString, number);
        QFETCH(QString, handNo);
        QFETCH(QString, customer);
        QFETCH(QString, storage);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, maker);
        QFETCH(QDate, signedFrom);
        QFETCH(QDate, signedTo);
        QFETCH(QString, signer);
        QFETCH(QStringList, found);

        // The dialog must belong to this note window and be showing before any criteria are typed.
        TfrmCustomerOut* note = s->openNote();
        TfrmLookupCustomerOut* dialog = find(note);
        QVERIFY(dialog);
        QCOMPARE(dialog->noteWindow(), note);
        QVERIFY(dialog->isVisible());

        // Every box is typed into even when its text is empty, so empty criteria go through the
        // same path.
        apptest::typeInto(dialog->edtNO, number);
        apptest::typeInto(dialog->edtHandNO, handNo);
        typeLookup(dialog->lkcbCustomerCode, customer);
        typeLookup(dialog->lkcbStorage, storage);
        if (from.isValid())
            setRange(dialog->edtDateBegin, dialog->edtDateEnd, from, to);
        apptest::typeInto(dialog->edtMaker, maker);
        if (signedFrom.isValid())
            setRange(dialog->edtSubmitDateBegin, dialog->edtSubmitDateEnd, signedFrom, signedTo);
        apptest::typeInto(dialog->edtSubmitUser, signer);

        dialog->bitbtnOk->click();

        // A good search shows no message, hides the dialog and leaves the header set open.
        QCOMPARE(s->messages().shown().size(), 0);
        QVERIFY(!dialog->isVisible());
        QVERIFY(note->QMaster->isActive());
        QCOMPARE(numbersOf(*note->QMaster), found);
        // Typed text reaches the query only as parameter values.
        for (const QString& typed : {number, handNo, customer, storage, maker, signer})
            if (!typed.trimmed().isEmpty())
                QVERIFY2(!note->QMaster->sql().contains(typed.trimmed()), qPrintable(note->QMaster->sql()));
        // The window's rules follow the new header rows: 下张/末张 only where there is a next note.
        QCOMPARE(note->acFirst->isEnabled(), false);
        // 首张 stays disabled, so the first row is current, and 下张 and 末张 are enabled only when a
        // second row exists.
        QCOMPARE(note->acNext->isEnabled(), found.size() > 1);
        QCOMPARE(note->acLast->isEnabled(), found.size() > 1);
        // Nothing found: nothing to edit or delete, and 编辑 does not start a new note.
        if (found.isEmpty()) {
            QVERIFY(!note->acModify->isEnabled());
            QVERIFY(!note->acDelete->isEnabled());
            // With no rows, 编辑 must leave the set in browse, and 新建 must stay available.
            note->acModify->trigger();
            QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
            QVERIFY(note->acNew->isEnabled());
        }
    }

    void dateRanges_data()
    {
        QTest::addColumn<bool>("signBack");
        QTest::newRow("note date") << false;
        QTest::newRow("sign-back date") << true;
    }

    void dateRanges()
    {
        QFETCH(bool, signBack);
        TfrmLookupCustomerOut* dialog = find(s->openNote());
        OptionalDateEdit* begin = signBack ? dialog->edtSubmitDateBegin : dialog->edtDateBegin;
        OptionalDateEdit* end = signBack ? dialog->edtSubmitDateEnd : dialog->edtDateEnd;
        // Both boxes of either range start empty.
        QVERIFY(begin->isNull() && end->isNull());

        // A begin written into an empty end is copied to it, so the end reads 3-10.
        begin->setValue(d(3, 10));
        QCOMPARE(end->value(), d(3, 10));
        // An end after the start is kept and shows no message.
        end->setValue(d(3, 12));
        QCOMPARE(end->value(), d(3, 12));
        QCOMPARE(s->messages().shown().size(), 0);

        // An end before the start, or an empty end under a start, is refused and reset, once even
        // when the box makes the box report its date again (the calendar pop-up closing under it).
        s->messages().onShown = [end](const ui::ShownMessage&) { emit end->dateChanged(end->date()); };
        // Each refused end, 3-9 before the start and then an empty date, must give exactly one
        // error dialog and restore 3-10. The onShown hook makes the box report its date again
        // while the box is open, and that second report must not raise a second box.
        for (const QDate& refused : {d(3, 9), QDate()}) {
            s->messages().clear();
            end->setValue(refused);
            QCOMPARE(s->messages().texts(), QStringList{QStringLiteral("不能小于起始日期！")});
            QCOMPARE(s->messages().last().kind, ui::ShownMessage::Dialog);
            QCOMPARE(s->messages().last().icon, ui::Icon::Error);
            QCOMPARE(end->value(), d(3, 10));
        }

        // The hook is removed before the begin is cleared, so the clearing runs without the extra
        // report.
        s->messages().onShown = nullptr;
        s->messages().clear();
        // Clearing the begin also clears the end, with no message.
        begin->clear();
        QVERIFY(end->isNull());
        QCOMPARE(s->messages().shown().size(), 0);
    }

    // Enter in a criterion, text or date, presses the default button 确定.
    void enterPressesOk()
    {
        TfrmCustomerOut* note = s->openNote();
        TfrmLookupCustomerOut* dialog = find(note);
        apptest::typeInto(dialog->edtNO, QStringLiteral("SH01"));
        // Return in a text criterion presses 确定, which runs the search and hides the dialog.
        QTest::keyClick(dialog->edtNO, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(numbersOf(*note->QMaster), QStringList{QStringLiteral("SH0104")});
        // The lines follow the header the search read.
        QVERIFY(note->QDetail->isActive());
        // The detail query's fID parameter is 4, the id of SH0104, so the lines were read again
        // for the found header.
        QCOMPARE(note->QDetail->param(QStringLiteral("fID")).value.toInt(), 4);

        // A second 查找 from the same window returns the same dialog instance.
        QCOMPARE(find(note), dialog);
        dialog->edtNO->clear();
        dialog->edtSubmitDateBegin->setValue(d(3, 6));
        // The keypad Enter in a date box also presses 确定. The begin alone is copied to the end, so
        // the range is the single day 3-6 and finds notes 3 and 4.
        QTest::keyClick(dialog->edtSubmitDateBegin, Qt::Key_Enter);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(numbersOf(*note->QMaster), (QStringList{QStringLiteral("SH0003"), QStringLiteral("SH0104")}));
        QCOMPARE(s->messages().shown().size(), 0);
    }

    void okRefusedWhileNoteIsEdited()
    {
        TfrmCustomerOut* note = s->openNote();
        TfrmLookupCustomerOut* dialog = find(note);
        apptest::typeInto(dialog->edtNO, QStringLiteral("SH0001"));
        // The header query is recorded before the refused 确定 so it can be compared afterwards.
        const QString sql = note->QMaster->sql();

        // 新建 puts the header in insert, and the dialog's 确定 must refuse a search in that state.
        note->acNew->trigger();
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        const QVariant id = note->QMaster->field(QStringLiteral("fID")).value();
        dialog->bitbtnOk->click();

        // The refusal is a plain message. The dialog stays open, and the new note keeps its state,
        // its id and its header query.
        QCOMPARE(s->messages().texts(), QStringList{QStringLiteral("请先保存或取消当前单据！")});
        QCOMPARE(s->messages().last().kind, ui::ShownMessage::Plain);
        QVERIFY(dialog->isVisible());
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QCOMPARE(note->QMaster->field(QStringLiteral("fID")).value(), id);
        QCOMPARE(note->QMaster->sql(), sql);

        // Ok is given as the answer to the question asked by the cancel that follows.
        s->messages().answer(ui::Button::Ok);
        note->acCancel->trigger();
        QCOMPARE(note->QMaster->state(), db::DataSetState::Browse);
        // Once the header is back in browse, the same criteria are searched normally.
        dialog->bitbtnOk->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(numbersOf(*note->QMaster), QStringList{QStringLiteral("SH0001")});
    }

    void failedSearchLeavesHeaderClosedAndDialogOpen()
    {
        TfrmCustomerOut* note = s->openNote();
        TfrmLookupCustomerOut* dialog = find(note);
        // Dropping the view the search reads makes the query fail.
        s->app().database().connect()->execute(QStringLiteral("drop view vCustomerOut"));

        dialog->bitbtnOk->click();
        // Exactly one error message is shown. The dialog stays open, and the header stays closed
        // instead of showing old rows.
        QCOMPARE(s->messages().shown().size(), 1);
        QCOMPARE(s->messages().last().kind, ui::ShownMessage::Error);
        QVERIFY(dialog->isVisible());
        QVERIFY(!note->QMaster->isActive());
    }

    void cancelKeepsOwnerAndCriteriaThenClearListsAll()
    {
        TfrmCustomerOut* note = s->openNote();
        TfrmLookupCustomerOut* dialog = find(note);
        apptest::typeInto(dialog->edtNO, QStringLiteral("SH01"));
        typeLookup(dialog->lkcbCustomerCode, QStringLiteral("C02"));
        dialog->edtDateBegin->setValue(d(3, 1));
        // The header query and row count are recorded before cancelling, to show that the cancel
        // leaves both alone.
        const QString sql = note->QMaster->sql();
        const int rows = note->QMaster->recordCount();

        dialog->bitbtnClose->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(note->QMaster->sql(), sql);
        QCOMPARE(note->QMaster->recordCount(), rows);

        // The next 查找 shows the same dialog with the criteria left.
        QCOMPARE(find(note), dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->edtNO->text(), QStringLiteral("SH01"));
        QCOMPARE(dialog->lkcbCustomerCode->text(), QStringLiteral("C02"));
        // The end shows 3-1 because setting the begin into an empty end copied it.
        QCOMPARE(dialog->edtDateEnd->value(), d(3, 1));

        // 清除 empties all six text boxes and all four date boxes without a message. 确定 with nothing
        // given then lists every numbered note, like the first criteria row.
        dialog->bitbtnClear->click();
        for (QLineEdit* box : {dialog->edtNO, dialog->edtHandNO, static_cast<QLineEdit*>(dialog->lkcbCustomerCode),
                               static_cast<QLineEdit*>(dialog->lkcbStorage), dialog->edtMaker, dialog->edtSubmitUser})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        for (OptionalDateEdit* box : {dialog->edtDateBegin, dialog->edtDateEnd, dialog->edtSubmitDateBegin,
                                      dialog->edtSubmitDateEnd})
            QVERIFY2(box->isNull(), qPrintable(box->objectName()));
        QCOMPARE(s->messages().shown().size(), 0);

        dialog->bitbtnOk->click();
        QCOMPARE(numbersOf(*note->QMaster), everyNumbered);
    }

    void dialogActsOnItsOwner()
    {
        TfrmCustomerOut* first = s->openNote();
        TfrmCustomerOut* second = s->openNote();
        TfrmLookupCustomerOut* dialog = find(first);
        // The second window's query is recorded to show that a search from the shared dialog does
        // not touch it.
        const QString sql = second->QMaster->sql();

        // Another note window's 查找 shows the same dialog, which still searches its owner.
        QCOMPARE(find(second), dialog);
        // The prefix XS finds XSA1 on 3-1 and XS_1 on 3-5, in date order.
        apptest::typeInto(dialog->edtNO, QStringLiteral("XS"));
        dialog->bitbtnOk->click();
        QCOMPARE(numbersOf(*first->QMaster), (QStringList{QStringLiteral("XSA1"), QStringLiteral("XS_1")}));
        QCOMPARE(second->QMaster->sql(), sql);

        // It goes with its owner; the next 查找 makes a new one.
        first->close();
        // Closing the owner and letting pending events run destroys the dialog, so the shared
        // pointer becomes null.
        apptest::settle();
        QVERIFY(!frmLookupCustomerOut);
        TfrmLookupCustomerOut* next = find(second);
        QVERIFY(next);
        QCOMPARE(next->noteWindow(), second);
        // The new dialog belongs to the second window and starts with empty criteria.
        QVERIFY(next->edtNO->text().isEmpty());
    }
};

GOODS_QT_TEST(NoteSearchTest)
#include "NoteSearchTest.moc"
