/*
 * Checks, for each typed search criterion of the note search, the two pick dialogs and three query
 * windows, that the edit's maxLength matches the expected column width. Each data row names a
 * window label and an edit's object name. open() shows that window and returns it with the button
 * that runs its search, remembering in owner_ what cleanup must delete. The test pastes a very
 * long text, checks the cut length and clicks search, failing on any error message.
 */
#include "NoteFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"
#include "bills/LookupCustomerOut.h"
#include "erp/Ufckmx.h"
#include "frames/CustomerFilter.h"
#include "frames/ProductFilter.h"
#include "reports/Tkmx.h"
#include "reports/Tmcx.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The typed criteria of the search and query windows hold no more than the columns they are
// compared with: a long paste is cut there, and the search runs without the engine's complaint
// about a pattern too long.
class CriteriaSizesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<notetest::NoteSession> s;
    // A QPointer turns null if the window is destroyed elsewhere, so cleanup deletes only one that
    // still exists.
    QPointer<QWidget> owner_;

    // The window and the button that runs its search.
    struct Opened {
        QWidget* window;
        QAbstractButton* search;
    };

    // Dispatches on the row's label; the final branch serves "ERP deliveries" and any label not
    // matched above. For the note search, the note is the owner, but the criteria live in
    // frmLookupCustomerOut, opened by acFind, whose OK button runs the search. The report windows
    // come from the main window's slots, and the static_cast relies on each slot holding that
    // class.
    Opened open(const QString& window)
    {
        if (window == QLatin1String("note search")) {
            TfrmCustomerOut* note = s->openNote();
            owner_ = note;
            note->acFind->trigger();
            return {frmLookupCustomerOut.data(), frmLookupCustomerOut->bitbtnOk};
        }
        if (window == QLatin1String("customer pick")) {
            // The pick dialogs are made here with no parent, so only cleanup deletes them.
            auto* dialog = new TfrmCustomerFilter;
            owner_ = dialog;
            return {dialog, dialog->btFilter};
        }
        if (window == QLatin1String("product pick")) {
            auto* dialog = new TfrmProductFilter;
            owner_ = dialog;
            return {dialog, dialog->btFilter};
        }
        if (window == QLatin1String("return details")) {
            frmmain->N21Click();
            owner_ = frmmain->windowSlot("tkmxform").data();
            return {frmmain->windowSlot("tkmxform").data(), static_cast<Ttkmxform*>(frmmain->windowSlot("tkmxform").data())->ToolButton6};
        }
        if (window == QLatin1String("barcodes")) {
            frmmain->N24Click();
            owner_ = frmmain->windowSlot("tmcxform").data();
            return {frmmain->windowSlot("tmcxform").data(), static_cast<Ttmcxform*>(frmmain->windowSlot("tmcxform").data())->ToolButton6};
        }
        frmmain->N25Click();
        owner_ = frmmain->windowSlot("ufckmxform").data();
        return {frmmain->windowSlot("ufckmxform").data(), static_cast<Tufckmxform*>(frmmain->windowSlot("ufckmxform").data())->ToolButton6};
    }

private slots:
    void init() { s = std::make_unique<notetest::NoteSession>(); }
    void cleanup()
    {
        // The window is deleted before apptest::settle() and the session is reset last.
        if (owner_)
            delete owner_.data();
        apptest::settle();
        s.reset();
    }

    void longPasteCutToTheColumn_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("size");
        // Each size is the expected maxLength; row names join label and object name, for example
        // "note search edtNO".
        const struct {
            const char* window;
            const char* entry;
            int size;
        } rows[] = {
            {"note search", "edtNO", 20},          {"note search", "edtHandNO", 20},
            {"note search", "edtMaker", 20},       {"note search", "edtSubmitUser", 20},
            {"note search", "lkcbCustomerCode", 50}, {"note search", "lkcbStorage", 50},
            {"customer pick", "edtCode", 50},      {"customer pick", "edtName", 50},
            {"product pick", "edtCode", 50},       {"product pick", "edtName", 50},
            {"return details", "dblk1", 50},       {"return details", "Edit5", 30},
            {"return details", "dblk2", 50},       {"return details", "Edit1", 50},
            {"return details", "Edit3", 30},       {"return details", "Edit4", 30},
            {"barcodes", "Edit1", 30},             {"barcodes", "Edit2", 30},
            {"barcodes", "Edit3", 30},             {"barcodes", "Edit4", 50},
            {"ERP deliveries", "dblk1", 50},       {"ERP deliveries", "dblk2", 50},
            {"ERP deliveries", "Edit5", 30},
        };
        for (const auto& r : rows)
            QTest::addRow("%s %s", r.window, r.entry) << QString::fromUtf8(r.window) << QString::fromUtf8(r.entry) << r.size;
    }
    void longPasteCutToTheColumn()
    {
        QFETCH(QString, window);
        QFETCH(QString, entry);
        QFETCH(int, size);
        const Opened w = open(window);
        QVERIFY(w.window);
        auto* edit = w.window->findChild<QLineEdit*>(entry);
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), size);
        // QLineEdit cuts set text to maxLength, so 100000 '%' characters leave 20 in edtNO and 50
        // in edtCode. '%' is also the SQL LIKE wildcard.
        edit->setText(QString(100000, u'%'));
        QCOMPARE(edit->text().size(), size);
        // Cleared so that only messages from the search are checked; non-error messages are
        // allowed.
        s->messages().clear();
        w.search->click();
        for (const ui::ShownMessage& m : s->messages().shown())
            QVERIFY2(m.kind != ui::ShownMessage::Error, qPrintable(m.text));
    }
};

GOODS_QT_TEST(CriteriaSizesTest)
#include "CriteriaSizesTest.moc"
