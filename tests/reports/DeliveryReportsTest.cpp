/*
 * Qt Test cases that drive the three delivery report windows (details, statement and statistics),
 * each opened through a main-window menu handler. Every test runs on a fixture database that init
 * seeds with three customers, two products, four notes and five lines. A test sets the criteria
 * boxes and clicks toolbar buttons: ToolButton6 queries, ToolButton11 prints, ToolButton10
 * designs, ToolButton4 exports and ToolButton9 closes. It then checks the grid's rows, the footer
 * totals, the messages shown, the report calls recorded and the workbook or PDF files written.
 * cleanup clears the dialog and save-file hooks, deletes the windows and drops the fixture.
 */
#include "MasterData.h"

#include "DataSet.h"
#include "DateBox.h"
#include "Decimal.h"
#include "ListGrid.h"
#include "LookupCombo.h"
#include "SaveFile.h"
#include "StoredProc.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "reports/Dzd.h"
#include "reports/Fhmx.h"
#include "reports/Shtj.h"
#include "PreparedPages.h"
#include "ReportFixture.h"
#include "ReportPreview.h"
#include "bills/QueryCustomerOut.h"
#include "frames/PickDialog.h"
#include "QtTestMain.h"
#include "Workbook.h"
#include "XlsxRead.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using Kind = TDeliveryReport::Kind;
// Registers Kind with Qt's meta-type system, so data tables can hold it in a column and QFETCH can
// read it back.
Q_DECLARE_METATYPE(TDeliveryReport::Kind)

// Four notes: N1 客户一 03-01 10:00 signed back, N2 客户二 03-02 00:00 not signed back,
// N3 客户一 03-03 23:59:59 signed back and voided, N4 客户二 02-28 signed back.
class DeliveryReportsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and before each of its data rows, so every case starts from a
    // fresh fixture holding the same four notes. The ids the fixture hands back are kept for
    // helpers and for tests that add lines or answer pick dialogs.
    void init()
    {
        fx_ = std::make_unique<mdtest::Fixture>();
        const int k1 = addCustomer(QStringLiteral("C001"), QStringLiteral("客户一"));
        const int k2 = addCustomer(QStringLiteral("C002"), QStringLiteral("客户二"));
        // 客户三 gets no notes, so no result row ever names it.
        addCustomer(QStringLiteral("C003"), QStringLiteral("客户三"));
        const int p1 = addProduct(QStringLiteral("AB-01"), QStringLiteral("螺丝"), QStringLiteral("M6"));
        const int p2 = addProduct(QStringLiteral("CD-02"), QStringLiteral("垫片"), QStringLiteral("M8"));
        // Arguments are id, note number, customer id, date-time, signed back and voided. N2 at
        // exactly midnight and N3 at 23:59:59 sit on the two edges of a day, which the date-range
        // rows below test.
        addNote(1, "N1", k1, at(3, 1, 10, 0, 0), true, false);
        addNote(2, "N2", k2, at(3, 2, 0, 0, 0), false, false);
        addNote(3, "N3", k1, at(3, 3, 23, 59, 59), true, true);
        addNote(4, "N4", k2, at(2, 28, 12, 0, 0), true, false);
        // Each line is note id, product id, quantity, unit price and amount. Over all five lines,
        // quantity is 2+1+3+1+5 = 12 and amount is 3+10+6+1.5+10 = 30.50, the totals of the
        // "details, all" row.
        addLine(1, p1, 2, 1.5, 3);
        addLine(1, p2, 1, 10, 10);
        addLine(2, p1, 3, 2, 6);
        addLine(3, p1, 1, 1.5, 1.5);
        addLine(4, p2, 5, 2, 10);
        // Index 0 is AB-01 and index 1 is CD-02. customerIds_ holds 客户一 then 客户二; 客户三 is left out.
        productIds_ = {p1, p2};
        customerIds_ = {k1, k2};
    }
    // Runs after each test. It resets the modal-dialog and save-file hooks, whose lambdas capture
    // locals of the finished test, so the next test never calls them.
    void cleanup()
    {
        setModalRunner({});
        ui::setSaveFileChooser({});
        // Each slot is a QPointer. A window the test already closed leaves its slot null and is
        // skipped.
        for (const char* name : {"fhmxform", "frmdzd", "frmshtj"})
            if (QPointer<QWidget>& ref = frmmain->windowSlot(name))
                delete ref.data();
        // Dropped last, after the windows are deleted.
        fx_.reset();
    }

    // Each row gives the dates, customer text, status text and product text. It expects the rows
    // in grid order as "note/code" (statistics: "customer/product name"), the formatted quantity
    // and amount totals, and the one plain message, or none.
    void criteria_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("message");
        const QDate feb28(2024, 2, 28), mar1(2024, 3, 1), mar2(2024, 3, 2), mar3(2024, 3, 3);
        const QString none = QStringLiteral("对不起,无相应数据!");
        // Rows come in date order, so N4 of 02-28 comes first, before N1.
        QTest::newRow("details, all") << Kind::Details << feb28 << mar3 << "" << "所有" << ""
                                      << QStringList{"N4/CD-02", "N1/AB-01", "N1/CD-02", "N2/AB-01", "N3/AB-01"}
                                      << "12.00" << "30.50" << "";
        // N3 is signed back but voided, so it drops out. Quantity 2+1+5 = 8 and amount 3+10+10 =
        // 23.00.
        QTest::newRow("details, signed back") << Kind::Details << feb28 << mar3 << "" << "已签回" << ""
                                              << QStringList{"N4/CD-02", "N1/AB-01", "N1/CD-02"} << "8.00" << "23.00" << "";
        QTest::newRow("details, not signed back") << Kind::Details << feb28 << mar3 << "" << "未签回" << ""
                                                  << QStringList{"N2/AB-01"} << "3.00" << "6.00" << "";
        QTest::newRow("details, voided") << Kind::Details << feb28 << mar3 << "" << "作废" << ""
                                         << QStringList{"N3/AB-01"} << "1.00" << "1.50" << "";
        // From and to on the same day: N3 at 23:59:59 still falls inside, so the end date covers
        // its whole day.
        QTest::newRow("details, last second of the day") << Kind::Details << mar3 << mar3 << "" << "所有" << ""
                                                         << QStringList{"N3/AB-01"} << "1.00" << "1.50" << "";
        // N2 at exactly 00:00 on the from day is included.
        QTest::newRow("details, midnight") << Kind::Details << mar2 << mar2 << "" << "所有" << ""
                                           << QStringList{"N2/AB-01"} << "3.00" << "6.00" << "";
        // The typed status matches no list item. The range ends on 03-01, so only N4 and N1 can
        // match, and both are signed back: 5+2+1 = 8 and 10+3+10 = 23.00.
        QTest::newRow("details, typed status keeps the previous code")
            << Kind::Details << feb28 << mar1 << "" << "随便" << "" << QStringList{"N4/CD-02", "N1/AB-01", "N1/CD-02"}
            << "8.00" << "23.00" << "";
        // A customer name typed without a pick still filters. Status 所有 keeps voided N3: 2+1+1 = 4
        // and 3+10+1.5 = 14.50.
        QTest::newRow("details, customer typed by hand") << Kind::Details << feb28 << mar3 << "客户一" << "所有" << ""
                                                         << QStringList{"N1/AB-01", "N1/CD-02", "N3/AB-01"} << "4.00"
                                                         << "14.50" << "";
        // The quote and the OR clause are matched as part of one name, which no customer bears.
        // The footer texts stay empty while the no-data message shows.
        QTest::newRow("details, a name no customer bears finds nothing")
            << Kind::Details << feb28 << mar3 << "客户' OR 1=1" << "所有" << "" << QStringList{} << "" << "" << none;
        // "AB" matches the AB-01 lines only: quantity 2+3+1 = 6 and amount 3+6+1.5 = 10.50.
        QTest::newRow("details, product code") << Kind::Details << feb28 << mar3 << "" << "所有" << "AB"
                                               << QStringList{"N1/AB-01", "N2/AB-01", "N3/AB-01"} << "6.00" << "10.50" << "";
        // An empty range still shows 0.00 footers beside the no-data message.
        QTest::newRow("details, nothing in range") << Kind::Details << QDate(2025, 1, 1) << QDate(2025, 1, 2) << ""
                                                   << "所有" << "" << QStringList{} << "0.00" << "0.00" << none;
        // The statement leaves out voided N3, so only N1's two lines remain: 2+1 = 3 and 3+10 =
        // 13.00.
        QTest::newRow("statement, signed back of one customer")
            << Kind::Statement << feb28 << mar3 << "客户一" << "已签回" << "" << QStringList{"N1/AB-01", "N1/CD-02"}
            << "3.00" << "13.00" << "";
        // A customer text of blanks counts as none. The query is refused and no rows are read.
        QTest::newRow("statement, no customer") << Kind::Statement << feb28 << mar3 << "  " << "已签回" << ""
                                                << QStringList{} << "" << "" << "对帐单客户不能为空";
        // Statistics has no status box (criteria skips cb1 for it) and counts only signed-back,
        // unvoided notes. N2 and N3 drop out, and the sums group by customer and product.
        QTest::newRow("statistics, signed back whatever the box says")
            << Kind::Statistics << feb28 << mar3 << "" << "" << "" << QStringList{"客户一/螺丝", "客户一/垫片", "客户二/垫片"}
            << "8.00" << "23.00" << "";
        // Only N4 remains for 客户二: 5 at 2 each gives 10.00.
        QTest::newRow("statistics, one customer") << Kind::Statistics << feb28 << mar3 << "客户二" << "" << ""
                                                  << QStringList{"客户二/垫片"} << "5.00" << "10.00" << "";
    }
    // Sets each criterion directly on its widget, runs one query, then compares messages, rows in
    // grid order and the two footer totals with the data row.
    void criteria()
    {
        QFETCH(Kind, kind);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, customer);
        QFETCH(QString, status);
        QFETCH(QString, product);
        QFETCH(QStringList, rows);
        QFETCH(QString, qty);
        QFETCH(QString, money);
        QFETCH(QString, message);
        TDeliveryReport* w = open(kind);
        w->dt1->setDate(from);
        w->dt2->setDate(to);
        w->dblk1->setText(customer);
        if (kind != Kind::Statistics)
            w->cb1->setCurrentText(status);
        w->dblk2->setText(product);
        // Cleared just before 查询, so only this query's messages are checked.
        fx_->messages().clear();
        w->ToolButton6->click();
        if (message.isEmpty()) {
            QVERIFY2(fx_->messages().shown().isEmpty(), qPrintable(fx_->messages().texts().join(u'|')));
        } else {
            // With a message expected, there must be exactly one, of the plain kind, with the
            // expected text.
            QCOMPARE(fx_->messages().shown().size(), 1);
            QCOMPARE(fx_->messages().last().kind, ui::ShownMessage::Plain);
            QCOMPARE(fx_->messages().last().text, message);
        }
        QCOMPARE(resultRows(w), rows);
        ui::ListGridModel* m = w->dxDBGrid1->model();
        // The footer's quantity column differs by report: 10 for details, 7 for statement and 6
        // for statistics. The amount always sits two columns to its right, so details checks 10
        // and 12.
        const int qtyColumn = kind == Kind::Statistics ? 6 : (kind == Kind::Details ? 10 : 7);
        QCOMPARE(m->totalText(qtyColumn), qty);
        QCOMPARE(m->totalText(qtyColumn + 2), money);
    }

    // Enter commits the typed text while the box has focus. The other rows move focus to dt2 first
    // and then click 查询.
    void impossibleDateIsRefused_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("enter"); // Enter in the box, or 查询 after leaving it
        QTest::newRow("details, Enter in the box") << Kind::Details << true;
        QTest::newRow("details, 查询 after leaving the box") << Kind::Details << false;
        QTest::newRow("statistics, 查询 after leaving the box") << Kind::Statistics << false;
    }

    // A date the calendar lacks is refused with the message for unreadable dates: not replaced by
    // the date shown before; the box keeps it and the rows of the last query stay.
    void impossibleDateIsRefused()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, enter);
        TDeliveryReport* w = open(kind);
        w->dt1->setDate(QDate(2024, 2, 28));
        w->dt2->setDate(QDate(2024, 3, 3));
        w->ToolButton6->click();
        // The rows of a good query are kept, to show later that the refused query leaves them as
        // they were.
        const QStringList before = resultRows(w);
        QVERIFY(!before.isEmpty());
        fx_->messages().clear();

        // A click into the box selects its whole date, so typing replaces it.
        QLineEdit* text = w->dt1->findChild<QLineEdit*>();
        QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
        // Pending events run, so the click's selection is in place before the keys arrive.
        QCoreApplication::processEvents();
        QTest::keyClicks(w->dt1, QStringLiteral("2024-02-30"));
        if (enter) {
            QTest::keyClick(w->dt1, Qt::Key_Return);
        } else {
            w->dt2->setFocus();
            w->ToolButton6->click();
        }
        // Exactly one message, of the error kind, naming the typed text.
        QCOMPARE(fx_->messages().texts(),
                 QStringList{QStringLiteral("日期“2024-02-30”无法识别，请输入正确的日期（例如 2024-12-31）。")});
        QCOMPARE(fx_->messages().last().kind, ui::ShownMessage::Error);
        QCOMPARE(w->dt1->text(), QStringLiteral("2024-02-30"));
        QCOMPARE(resultRows(w), before);

        // Put right, the date is the one asked for.
        w->dt1->setDate(QDate(2024, 3, 1));
        w->ToolButton6->click();
        // The refusal's message is still the only one, so the corrected query adds none. The
        // corrected start of 03-01 drops N4, so fewer rows come back.
        QCOMPARE(fx_->messages().shown().size(), 1);
        const QStringList after = resultRows(w);
        QVERIFY(!after.isEmpty() && after.size() < before.size()); // N4 of 02-28 is left out
    }

    // A typed criterion holds no more than the column it is compared with: a long paste is cut
    // there, and the query runs (no engine complaint about a pattern too long).
    void criteriaHoldTheirColumnsSize()
    {
        auto* w = open(Kind::Details);
        // Pairs each criterion box with the length it must hold. Edit4 holds 20 and the others
        // hold 50.
        const struct {
            QLineEdit* edit;
            int size;
        } edits[] = {{w->Edit1, 50}, {w->Edit2, 50}, {w->Edit3, 50}, {w->Edit4, 20},
                     {w->dblk2, 50}, {w->dblk_ch, 50}, {w->dblk1, 50}};
        for (const auto& e : edits) {
            QCOMPARE(e.edit->maxLength(), e.size);
            // QLineEdit cuts text set beyond maxLength, so 100000 percent signs shrink to the
            // box's size.
            e.edit->setText(QString(100000, u'%'));
            QCOMPARE(e.edit->text().size(), e.size);
            e.edit->clear();
        }
        // A query with Edit1 full of '%' must end with exactly the no-data message and nothing
        // else, so the query itself ran.
        w->dt1->setDate(QDate(2024, 1, 1));
        w->Edit1->setText(QString(100000, u'%'));
        fx_->messages().clear();
        w->ToolButton6->click();
        QCOMPARE(fx_->messages().texts(), QStringList{QStringLiteral("对不起,无相应数据!")});
    }

    // The query for 客户一 reads N1's two lines. Emptying the box also empties customerCode. The
    // refused query then leaves those two rows in the window.
    void statementWithoutCustomerKeepsTheRows()
    {
        auto* w = open(Kind::Statement);
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        QCOMPARE(w->qrkmx->recordCount(), 2);
        w->dblk1->setText(QString());
        QCOMPARE(w->customerCode(), QString());
        w->ToolButton6->click();
        QCOMPARE(fx_->messages().last().text, QStringLiteral("对帐单客户不能为空"));
        QCOMPARE(w->qrkmx->recordCount(), 2);
    }

    // 打印 loads the template beside the program anew and previews the rows the grid shows;
    // 模板设计 opens the designer on it. Without a template nothing is shown.
    void statementPrintsThroughItsTemplate()
    {
        // While this object lives, report calls are recorded instead of shown. Each call keeps its
        // kind, document name and prepared pages.
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmdzd*>(open(Kind::Statement));
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        QCOMPARE(w->qrkmx->recordCount(), 2);
        // With no template in place, 打印 records no call.
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 0);

        QVERIFY(shipTemplate(w, "dzd.rmf"));
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 1);
        QCOMPARE(ui.calls[0].kind, reporttest::RecordingReportUi::Call::Preview);
        QCOMPARE(ui.calls[0].documentName, QStringLiteral("对帐单"));
        // allTexts gathers the text items of every prepared page.
        const QStringList texts = reporttest::allTexts(ui.calls[0].pages);
        QVERIFY2(texts.contains(QStringLiteral("N1")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.join(u'|').contains(QStringLiteral("客户一")));
        QCOMPARE(w->qrkmx->recordCount(), 2); // printing changes nothing in the window

        // ToolButton10 opens the designer, which records a Design call.
        w->ToolButton10->click();
        QCOMPARE(ui.calls.size(), 2);
        QCOMPARE(ui.calls[1].kind, reporttest::RecordingReportUi::Call::Design);
    }

    // Dates go to the procedure as the Chinese short date, whatever the locale, and onto the
    // statement in the one form of its rows and print date; the preview's workbook holds the
    // lines above the column titles (customer, period) above the table and the dates as dates.
    void datesAreChineseWhateverTheLocale()
    {
        // Switches the default locale to US English. The scope guard restores the Chinese default
        // when the test returns, including after a failed check.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); });
        // dateText writes year/month/day with no zero padding: 2024-12-01 becomes "2024/12/1",
        // just as @startday below gets "2024/2/1".
        QCOMPARE(TDeliveryReport::dateText(QDate(2024, 12, 1)), QStringLiteral("2024/12/1"));
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmdzd*>(open(Kind::Statement));
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 3));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        QCOMPARE(w->qrkmx->param(QStringLiteral("@startday")).value.toString(), QStringLiteral("2024/2/1"));
        QCOMPARE(w->qrkmx->recordCount(), 2);
        QVERIFY(shipTemplate(w, "dzd.rmf"));
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 1);
        const QStringList texts = reporttest::allTexts(ui.calls[0].pages);
        QVERIFY2(texts.contains(QStringLiteral("期间：2024-02-01 至 2024-03-03")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(texts.contains(QStringLiteral("2024-03-01")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dzd.xlsx"));
        // The preview built from the recorded pages saves a workbook. The checks below match the
        // raw XML of single cells.
        report::ReportPreview preview(ui.calls[0].pages);
        preview.saveWorkbook(path);
        const QString sheet = xlsxread::part(path);
        // Looks in A1 to A7 for the column-title row. If none is found, header stops at 8 and the
        // next check fails.
        int header = 1;
        while (header < 8 && !xlsxread::cell(sheet, QStringLiteral("A%1").arg(header)).contains(QStringLiteral("送货单号")))
            ++header;
        QVERIFY2(header > 1 && header < 8, "the column titles follow the title's lines");
        QStringList titles;
        // Collects column A of every row above the titles, so customer and period can be looked
        // for in any of them.
        for (int r = 1; r < header; ++r)
            titles << xlsxread::cell(sheet, QStringLiteral("A%1").arg(r));
        const QString top = titles.join(u'|');
        QVERIFY2(top.contains(QStringLiteral("客户：客户一")), qPrintable(top));
        QVERIFY2(top.contains(QStringLiteral("期间：2024-02-01 至 2024-03-03")), qPrintable(top));
        // N1's two lines of 2024-03-01, day 45352 of the workbook's calendar, shown as dates.
        const QString first = xlsxread::cell(sheet, QStringLiteral("B%1").arg(header + 1));
        QVERIFY2(first.contains(QStringLiteral("<v>45352</v>")), qPrintable(first));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("B%1").arg(header + 2)).contains(QStringLiteral("<v>45352</v>")));
        QCOMPARE(xlsxread::numberFormatOf(path, first), QStringLiteral("yyyy-mm-dd"));
    }

    // A print shows the customer and period the rows were queried for, not the criteria changed
    // since: the statistics of 客户一 printed after the box says 客户二 name 客户一.
    void statisticsPrintTheQueriedCustomer()
    {
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmshtj*>(open(Kind::Statistics));
        QVERIFY(shipTemplate(w, "shtj.rmf"));
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 3));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        // Only 客户一's two product rows.
        QCOMPARE(resultRows(w), (QStringList{QStringLiteral("客户一/螺丝"), QStringLiteral("客户一/垫片")}));
        // The boxes change after the query but before 打印, to customer 客户二 and start 03-02. The
        // print must still name the queried values.
        w->dblk1->setText(QStringLiteral("客户二"));
        w->dt1->setDate(QDate(2024, 3, 2));
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 1);
        QStringList texts = reporttest::allTexts(ui.calls[0].pages);
        QVERIFY2(texts.contains(QStringLiteral("客户：客户一")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("期间：2024-02-01 至 2024-03-03")));
        QVERIFY(!texts.join(u'|').contains(QStringLiteral("客户二")));

        // Every customer's rows name none.
        w->dblk1->setText(QString());
        w->dt1->setDate(QDate(2024, 2, 1));
        w->ToolButton6->click();
        w->ToolButton11->click();
        texts = reporttest::allTexts(ui.calls[1].pages);
        // With no customer queried, the label 客户： stands alone, and 客户二's rows appear in the body.
        QVERIFY2(texts.contains(QStringLiteral("客户：")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("客户二")));

        // A date typed and 查询 pressed at once, the box never left: the print names the date the
        // rows were asked for, not the one the box showed before.
        QLineEdit* text = w->dt2->findChild<QLineEdit*>();
        QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
        QCoreApplication::processEvents();
        // The new end date is only typed. 查询 is clicked while dt2 still has focus, so the query
        // must read the typed text.
        QTest::keyClicks(w->dt2, QStringLiteral("2024-03-02"));
        w->ToolButton6->click();
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 3);
        texts = reporttest::allTexts(ui.calls[2].pages);
        QVERIFY2(texts.contains(QStringLiteral("期间：2024-02-01 至 2024-03-02")), qPrintable(texts.join(u'|')));
    }

    // Every page of a long statement names its customer and period above its column titles, so
    // that a loose page can be filed; the PDF shows them on each page.
    void statementPagesNameCustomerAndPeriod()
    {
        // 45 extra lines on N1, alternating products, each of quantity 1, price 1 and amount 1.
        // The statement of 客户一 then holds N1's 2 + 45 = 47 rows; voided N3 is still left out.
        for (int i = 0; i < 45; ++i)
            addLine(1, productIds_[i % 2], 1, 1, 1);
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmdzd*>(open(Kind::Statement));
        QVERIFY(shipTemplate(w, "dzd.rmf"));
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 3));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        QCOMPARE(w->qrkmx->recordCount(), 47);
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 1);
        const report::PreparedPages& pages = ui.calls[0].pages;
        // At least two pages are needed for the per-page checks to mean anything.
        QVERIFY(pages.count() >= 2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("dzd.pdf"));
        pages.writePdf(pdf);
        // Lists the words that lie outside their cells in the written PDF. An empty list means
        // every word fits.
        const QStringList faults = reporttest::wordsOutsideCells(pages, pdf);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // The PDF text separates pages with form feeds. SkipEmptyParts drops the empty part after
        // the last one, so the count must equal the prepared pages.
        const QStringList onPaper = reporttest::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(onPaper.size(), pages.count());
        for (int p = 0; p < pages.count(); ++p) {
            const QStringList texts = pages.texts(p);
            QVERIFY2(texts.contains(QStringLiteral("客户：客户一")), qPrintable(QString::number(p + 1)));
            QVERIFY(texts.contains(QStringLiteral("期间：2024-02-01 至 2024-03-03")));
            QVERIFY(texts.contains(QStringLiteral("送货单号")));
            QVERIFY2(onPaper[p].contains(QStringLiteral("客户：客户一")) && onPaper[p].contains(QStringLiteral("2024-02-01")),
                     qPrintable(onPaper[p]));
        }
        // Once each on the first page: the title above says nothing of its own about them.
        QCOMPARE(pages.texts(0).count(QStringLiteral("客户：客户一")), 1);
    }

    // The statement's workbooks name what was asked: the list's names the customer and period of
    // the rows held (not what the boxes say since) and captions its sums 合计; the preview's keeps
    // an order number of digits as the text it is and the unit price's four decimals.
    void statementWorkbooks()
    {
        // Gives note 1 a 20-digit order number with leading zeros, which a numeric cell would
        // lose.
        fx_->other().execute(QStringLiteral("UPDATE tSellOut SET fHandWorkNO = '00012345678901234567' WHERE fID = 1"));
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmdzd*>(open(Kind::Statement));
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 3));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        QCOMPARE(w->qrkmx->recordCount(), 2);
        // Boxes changed after the query, so the list's workbook must use the customer and period
        // of the rows held.
        w->dblk1->setText(QStringLiteral("客户二"));
        w->dt1->setDate(QDate(2023, 1, 1));

        QTemporaryDir dir;
        // The chooser returns a name without an extension, and the export writes it with .xlsx
        // added.
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("对帐单")); });
        w->ToolButton4->click();
        const QString list = dir.filePath(QStringLiteral("对帐单.xlsx"));
        const QString sheet = xlsxread::part(list);
        // Three title lines (对帐单, customer, period), the column titles, N1's two rows and the sums
        // row make 7 rows.
        QCOMPARE(xlsxread::rowCount(sheet), 3 + 1 + 2 + 1);
        const QStringList lines{QStringLiteral("对帐单"), QStringLiteral("客户：客户一"), QStringLiteral("期间：2024-02-01 至 2024-03-03"),
                                QStringLiteral("送货单号"), QStringLiteral("N1"), QStringLiteral("N1"), QStringLiteral("合计")};
        for (int r = 0; r < lines.size(); ++r) {
            const QString cell = xlsxread::cell(sheet, QStringLiteral("A%1").arg(r + 1));
            // Text cells are matched by the end of their text element, ">…</t>".
            QVERIFY2(cell.contains(QStringLiteral(">%1</t>").arg(lines[r])), qPrintable(cell));
        }
        // Row 7 is the sums row: column H holds quantity 2+1 = 3 and column J amount 3+10 = 13.
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("H7")).contains(QStringLiteral("<v>3</v>")));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("J7")).contains(QStringLiteral("<v>13</v>")));

        QVERIFY(shipTemplate(w, "dzd.rmf"));
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 1);
        const QString printed = dir.filePath(QStringLiteral("preview.xlsx"));
        report::ReportPreview(ui.calls[0].pages).saveWorkbook(printed);
        const QString pages = xlsxread::part(printed);
        int header = 1;
        while (header < 8 && !xlsxread::cell(pages, QStringLiteral("A%1").arg(header)).contains(QStringLiteral("送货单号")))
            ++header;
        QVERIFY(header < 8);
        // 送货单号, 日期, 订单号, 名称, 规格, 颜色, 单位, 数量, 单价, 金额: N1's first line.
        const QString order = xlsxread::cell(pages, QStringLiteral("C%1").arg(header + 1));
        // The order number must be an inline string holding every leading zero.
        QVERIFY2(order.contains(QStringLiteral("t=\"inlineStr\"")) && order.contains(QStringLiteral(">00012345678901234567</t>")),
                 qPrintable(order));
        const QString price = xlsxread::cell(pages, QStringLiteral("I%1").arg(header + 1));
        // The price keeps the value 1.5, shown with four decimals through the cell's number
        // format.
        QVERIFY2(price.contains(QStringLiteral("<v>1.5</v>")), qPrintable(price));
        QCOMPARE(xlsxread::numberFormatOf(printed, price), QStringLiteral("0.0000"));
    }

    // The key columns show their values whole in the grid's font: a note number and a date.
    void keyColumnsShowWhole_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("details") << Kind::Details;
        QTest::newRow("statement") << Kind::Statement;
    }
    // For each column titled 送货单号, 日期 or 签回日期, the widest sample value plus 6 pixels must fit the
    // column width. Other columns are skipped.
    void keyColumnsShowWhole()
    {
        QFETCH(Kind, kind);
        TDeliveryReport* w = open(kind);
        QTableView* view = w->dxDBGrid1->view();
        const QFontMetrics metrics(view->font());
        ui::ListGridModel* m = w->dxDBGrid1->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            QString widest;
            if (title == QStringLiteral("送货单号"))
                widest = QStringLiteral("SH202612310001");
            else if (title == QStringLiteral("日期") || title == QStringLiteral("签回日期"))
                widest = QStringLiteral("2026-12-31");
            else
                continue;
            // The cell's text margins at both sides.
            QVERIFY2(view->columnWidth(c) >= metrics.horizontalAdvance(widest) + 6,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(title).arg(view->columnWidth(c)).arg(metrics.horizontalAdvance(widest))));
        }
    }

    // A double-click on a row shows that row's note in the viewer.
    void aRowOpensItsNoteInTheViewer()
    {
        auto* w = open(Kind::Details);
        w->dt1->setDate(QDate(2024, 2, 1));
        w->ToolButton6->click();
        // Moves the current record to N2, whose note the double-click must open.
        QVERIFY(w->qrkmx->locate(QStringLiteral("fNO"), QStringLiteral("N2")));
        // The handler is called directly, as the grid's double-click would call it.
        w->dxDBGrid1DblClick();
        TfrmQueryCustomerOut* viewer = nullptr;
        // Searches every widget for the viewer, keeping the last one found.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* v = qobject_cast<TfrmQueryCustomerOut*>(widget))
                viewer = v;
        QVERIFY(viewer);
        QCOMPARE(viewer->QMaster->field(QStringLiteral("fNO")).asString(), QStringLiteral("N2"));
        // N2 has one line, so the viewer's detail holds one record.
        QCOMPARE(viewer->QDetail->recordCount(), 1);
    }

    // The details query is not run at opening, yet its parameters already hold defaults.
    // Statistics runs at creation with its own start date. The date box shows today.
    void valuesBeforeTheFirstQuery()
    {
        auto* details = open(Kind::Details);
        QVERIFY(!details->qrkmx->isActive());
        QCOMPARE(details->qrkmx->param(QStringLiteral("@tag1")).value.toString(), QStringLiteral("1"));
        QCOMPARE(details->qrkmx->param(QStringLiteral("@startday")).value.toString(), QStringLiteral("2009-01-01"));
        auto* stats = open(Kind::Statistics);
        QVERIFY(stats->qrkmx->isActive()); // run at creation
        QCOMPARE(stats->qrkmx->param(QStringLiteral("@startday")).value.toString(), QStringLiteral("2009-12-12"));
        QCOMPARE(details->dt1->date(), QDate::currentDate());
    }

    void picksHandTheRowBack()
    {
        auto* w = open(Kind::Details);
        int answer = 0;
        // Replaces the running of a modal dialog: it writes the chosen id to SelectedID and
        // returns 1, as an accepted dialog would. Each doubleClicked signal below opens a pick
        // dialog through it.
        setModalRunner([&](QWidget&) {
            SelectedID = answer;
            return 1;
        });
        answer = customerIds_[1];
        emit w->dblk1->doubleClicked();
        // A customer pick fills the box with the name and sets customerCode.
        QCOMPARE(w->dblk1->text(), QStringLiteral("客户二"));
        QCOMPARE(w->customerCode(), QStringLiteral("C002"));
        answer = productIds_[0];
        emit w->dblk2->doubleClicked();
        // A product pick fills the code box, puts the name in Edit1 and the size in Edit2.
        QCOMPARE(w->dblk2->text(), QStringLiteral("AB-01"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("螺丝"));
        QCOMPARE(w->Edit2->text(), QStringLiteral("M6"));
        // A dialog that hands back nothing changes nothing.
        answer = 0;
        emit w->dblk2->doubleClicked();
        QCOMPARE(w->dblk2->text(), QStringLiteral("AB-01"));
    }

    void exportWritesCollapsedGroups()
    {
        auto* w = open(Kind::Details);
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->ToolButton6->click();
        // Groups by customer (column 1) and collapses every group. The export must still write
        // each row: a title row, 5 rows and a sums row.
        w->dxDBGrid1->model()->groupBy(1); // 客户
        w->dxDBGrid1->model()->setAllExpanded(false);
        QTemporaryDir dir;
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("明细")); });
        w->ToolButton4->click();
        const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
        const QString sheet = xlsxread::part(path);
        QCOMPARE(xlsxread::rowCount(sheet), 1 + 5 + 1);
        // 客户一's rows first: N1 on 2024-03-01 (day 45352), quantity 2.
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A2")).contains(QStringLiteral("N1")));
        const QString day = xlsxread::cell(sheet, QStringLiteral("D2"));
        // N1 is at 10:00, and 10/24 = 0.41666 of a day, so the cell holds 45352.41666… while its
        // format shows the date only.
        QVERIFY2(day.contains(QStringLiteral("<v>45352.41666")), qPrintable(day));
        QCOMPARE(xlsxread::numberFormatOf(path, day), QStringLiteral("yyyy-mm-dd"));
        // Column K is quantity (grid column 10): N1's AB-01 line has 2. M7 is the amount in the
        // sums row.
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("K2")).contains(QStringLiteral("<v>2</v>")));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("M7")).contains(QStringLiteral("<v>30.5</v>")));
    }

    // Amounts sum exactly: the footer and the workbook's sums row hold what the database's SUM
    // gives, without the noise of adding doubles (461764.5000000011).
    void manyLinesSumExactly()
    {
        // 500 lines use each value 100 times: 100 × (0.1+0.2+0.33+7.77+4608.94) = 100 × 4617.34 =
        // 461734. Adding the seeded 30.50 gives 461764.50.
        const double amounts[] = {0.1, 0.2, 0.33, 7.77, 4608.94};
        // The 500 inserts commit together before the window queries them.
        fx_->other().beginTransaction();
        for (int i = 0; i < 500; ++i)
            addLine(1, productIds_[0], 1, amounts[i % 5], amounts[i % 5]);
        fx_->other().commit();
        const auto stored = db::Decimal::fromVariant(
            fx_->other().scalar(QStringLiteral("SELECT ROUND(SUM(fMoney), 2) FROM tSellOutSub")));
        // Fails if the database sum could not be read as a decimal.
        QVERIFY(stored);
        QCOMPARE(stored->rounded(2).toString(), QStringLiteral("461764.50"));

        auto* w = open(Kind::Details);
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->ToolButton6->click();
        // The sums come with the last slice of the rows.
        QTRY_VERIFY(w->qrkmx->isComplete());
        ui::ListGridModel* m = w->dxDBGrid1->model();
        // Column 12 is the amount. Both the text and the Decimal total must equal the database's
        // rounded sum.
        QCOMPARE(m->totalText(12), QStringLiteral("461764.50"));
        QCOMPARE(m->total(12), stored->rounded(2));
        m->groupBy(1); // 客户: 客户一 holds N1's 502 lines and N3's
        m->setAllExpanded(true);
        QStringList groupSums;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->kind(r) == ui::ListGridModel::RowKind::GroupFooter)
                groupSums << m->index(r, 12).data().toString();
        groupSums.sort();
        // 客户二 sums 6+10 = 16.00. 客户一 sums 3+10+461734+1.5 = 461748.50. Sorted as strings, so the
        // order is fixed.
        QCOMPARE(groupSums, (QStringList{QStringLiteral("16.00"), QStringLiteral("461748.50")}));
        QTemporaryDir dir;
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("明细")); });
        w->ToolButton4->click();
        const QString sheet = xlsxread::part(dir.filePath(QStringLiteral("明细.xlsx")));
        const int sums = xlsxread::rowCount(sheet);
        // A title row, 5 seeded rows plus 500 added, and the sums row.
        QCOMPARE(sums, 1 + 505 + 1);
        const QString total = xlsxread::cell(sheet, QStringLiteral("M%1").arg(sums));
        QVERIFY2(total.contains(QStringLiteral("<v>461764.5</v>")), qPrintable(total));
    }

    // Rows still arriving: the footer says so until the last row is in, then shows the exact sums;
    // a new 查询 or closing the window stops the read and the connection goes on; export and
    // print wait for the rest and cover every row.
    void rowsStillArriving_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("read to the end") << "";
        QTest::newRow("查询 again") << "query";
        QTest::newRow("window closed") << "close";
        QTest::newRow("export") << "export";
    }
    void rowsStillArriving()
    {
        QFETCH(QString, during);
        QTemporaryDir dir;
        auto* w = open(Kind::Details);
        // Makes the query read in slices: after the click only 2 rows are in and the read is not
        // complete.
        w->qrkmx->setReadInSlices(2, 1);
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        ui::ListGridModel* m = w->dxDBGrid1->model();
        fx_->messages().clear();
        w->ToolButton6->click();
        QVERIFY(!w->qrkmx->isComplete());
        QCOMPARE(m->recordCount(), 2);
        // Both footer sums show the still-coming text instead of a partial total.
        QCOMPARE(m->totalText(10), ui::ListGridModel::stillComing());
        QCOMPARE(m->totalText(12), ui::ListGridModel::stillComing());
        QVERIFY(fx_->messages().shown().isEmpty());
        const QStringList all{"N4/CD-02", "N1/AB-01", "N1/CD-02", "N2/AB-01", "N3/AB-01"};
        if (during == u"query") {
            // A new query starting 03-02 replaces the running one and reads only N2 and N3, with
            // amount 6+1.5 = 7.50.
            w->dt1->setDate(QDate(2024, 3, 2));
            w->ToolButton6->click();
            QTRY_VERIFY(w->qrkmx->isComplete());
            QCOMPARE(resultRows(w), (QStringList{"N2/AB-01", "N3/AB-01"}));
            QCOMPARE(m->totalText(12), QStringLiteral("7.50"));
            return;
        }
        if (during == u"close") {
            // ToolButton9 closes the window, and settle lets the close finish, so the slot
            // empties.
            w->ToolButton9->click();
            apptest::settle();
            QVERIFY(!frmmain->windowSlot("fhmxform"));
            // The connection reads on: the same report whole in a new window.
            w = open(Kind::Details);
            w->dt1->setDate(QDate(2024, 2, 1));
            w->dt2->setDate(QDate(2024, 3, 31));
            w->ToolButton6->click();
            QVERIFY(w->qrkmx->isComplete());
            QCOMPARE(resultRows(w), all);
            return;
        }
        if (during == u"export") {
            ui::setSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("明细")); });
            // Export waits for the remaining rows: right after the click the read is complete, and
            // N3, the last of 5 rows, sits in A6.
            w->ToolButton4->click();
            QVERIFY(w->qrkmx->isComplete());
            const QString sheet = xlsxread::part(dir.filePath(QStringLiteral("明细.xlsx")));
            QCOMPARE(xlsxread::rowCount(sheet), 1 + 5 + 1);
            QVERIFY(xlsxread::cell(sheet, QStringLiteral("A6")).contains(QStringLiteral("N3")));
            QVERIFY(xlsxread::cell(sheet, QStringLiteral("M7")).contains(QStringLiteral("<v>30.5</v>")));
        } else {
            // The other cases wait for the read to finish on its own.
            QTRY_VERIFY(w->qrkmx->isComplete());
        }
        QCOMPARE(resultRows(w), all);
        QCOMPARE(m->totalText(10), QStringLiteral("12.00"));
        QCOMPARE(m->totalText(12), QStringLiteral("30.50"));
        QVERIFY(fx_->messages().shown().isEmpty());
    }

    // An export of more rows than a sheet takes is refused as soon as the engine has counted
    // them, with the rows of the query's own criteria: the rest is not read for it, no file is
    // written, and the list goes on reading. Rows that fit are written whole.
    void exportCountsBeforeReading_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("sheetRows");
        QTest::addColumn<int>("written"); // -1: refused
        QTest::newRow("5 rows, a sheet of 6") << QDate(2024, 2, 1) << 6 << -1;
        QTest::newRow("5 rows, a sheet of 7") << QDate(2024, 2, 1) << 7 << 5;
        QTest::newRow("2 rows of the period, a sheet of 4") << QDate(2024, 3, 2) << 4 << 2;
    }
    void exportCountsBeforeReading()
    {
        QFETCH(QDate, from);
        QFETCH(int, sheetRows);
        QFETCH(int, written);
        // Caps the rows a sheet may hold, and the guard restores 0 at exit. An export needs a
        // title row, its data rows and a sums row: 5 rows need 7, so a limit of 6 refuses and 7
        // fits. From 03-02 there are 2 rows needing 4, which fits a limit of 4.
        xlsx::setSheetRowLimit(sheetRows);
        const auto restore = qScopeGuard([] { xlsx::setSheetRowLimit(0); });
        QTemporaryDir dir;
        auto* w = open(Kind::Details);
        // One row per slice, so at export time only one row has been read.
        w->qrkmx->setReadInSlices(1, 1);
        w->dt1->setDate(from);
        w->dt2->setDate(QDate(2024, 3, 31));
        w->ToolButton6->click();
        QVERIFY(!w->qrkmx->isComplete());
        fx_->messages().clear();
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("明细")); });
        w->ToolButton4->click();
        const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
        if (written < 0) {
            QCOMPARE(fx_->messages().shown().size(), 1);
            QVERIFY2(fx_->messages().texts().first().contains(QStringLiteral("行数超过工作表的上限 %1").arg(sheetRows)),
                     qPrintable(fx_->messages().texts().first()));
            // The refusal reads nothing more: one row held, no file in the folder. Afterwards the
            // read goes on to all 5 rows.
            QVERIFY(!w->qrkmx->isComplete());
            QCOMPARE(w->qrkmx->recordCount(), 1);
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
            QTRY_VERIFY(w->qrkmx->isComplete());
            QCOMPARE(resultRows(w).size(), 5);
            return;
        }
        QVERIFY(fx_->messages().shown().isEmpty());
        QVERIFY(w->qrkmx->isComplete());
        // The rows written plus the title row and the sums row.
        QCOMPARE(xlsxread::rowCount(xlsxread::part(path)), 1 + written + 1);
    }

    // 取消 while the pages are being prepared: no preview opens, nothing is said, and the window
    // goes on; the next 打印 shows every page.
    void printStoppedWhilePreparing_data()
    {
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("at the first page") << false;
        QTest::newRow("after the last row") << true;
    }
    void printStoppedWhilePreparing()
    {
        QFETCH(bool, atTheEnd);
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmshtj*>(open(Kind::Statistics));
        QVERIFY(shipTemplate(w, "shtj.rmf"));
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dt2->setDate(QDate(2024, 3, 31));
        w->ToolButton6->click();
        QTRY_VERIFY(w->qrkmx->isComplete());
        fx_->messages().clear();
        int told = 0;
        // Gets the pages done and the total; returning false stops the preparation. Returning
        // false always stops at the first call. done < total stops only once done reaches total,
        // after the last row.
        ui.preparation = [&](qint64 done, qint64 total, int) {
            ++told;
            return atTheEnd ? done < total : false;
        };
        w->ToolButton11->click();
        QVERIFY(told > 0);
        QVERIFY(ui.calls.isEmpty());
        QVERIFY(fx_->messages().shown().isEmpty());
        QVERIFY(w->isEnabled());

        // With the callback cleared, preparation runs through and one preview is recorded.
        ui.preparation = {};
        w->ToolButton11->click();
        QCOMPARE(ui.calls.size(), 1);
        QCOMPARE(ui.calls[0].kind, reporttest::RecordingReportUi::Call::Preview);
        const QStringList texts = reporttest::allTexts(ui.calls[0].pages);
        QVERIFY2(texts.contains(QStringLiteral("客户一")) && texts.contains(QStringLiteral("客户二")), qPrintable(texts.join(u'|')));
    }

    // 打印 while the rows are still coming prints every one of them.
    void printWaitsForTheRest()
    {
        reporttest::RecordingReportUi ui;
        auto* w = static_cast<Tfrmdzd*>(open(Kind::Statement));
        w->qrkmx->setReadInSlices(1, 1);
        w->dt1->setDate(QDate(2024, 2, 1));
        w->dblk1->setText(QStringLiteral("客户一"));
        w->ToolButton6->click();
        QVERIFY(!w->qrkmx->isComplete());
        // The template is shipped after the query, while rows are still arriving.
        QVERIFY(shipTemplate(w, "dzd.rmf"));
        // 打印 returns only after the read is complete, and both of N1's products are printed.
        w->ToolButton11->click();
        QVERIFY(w->qrkmx->isComplete());
        QCOMPARE(ui.calls.size(), 1);
        const QStringList texts = reporttest::allTexts(ui.calls[0].pages);
        QVERIFY2(texts.contains(QStringLiteral("螺丝")) && texts.contains(QStringLiteral("垫片")), qPrintable(texts.join(u'|')));
    }

    void closingAlwaysShowsTheToolBar()
    {
        // Opening report windows hides CoolBar1. Closing one through ToolButton9 must show it
        // again. The bar is then hidden by hand, so closing the statement through its sub-window
        // must show it again too.
        auto* details = open(Kind::Details);
        open(Kind::Statement);
        QVERIFY(!frmmain->CoolBar1->isVisible());
        details->ToolButton9->click();
        apptest::settle();
        QVERIFY(!frmmain->windowSlot("fhmxform"));
        QVERIFY(frmmain->CoolBar1->isVisible());
        frmmain->CoolBar1->hide();
        qobject_cast<TDeliveryReport*>(frmmain->windowSlot("frmdzd").data())->subWindow()->close();
        apptest::settle();
        QVERIFY(!frmmain->windowSlot("frmdzd"));
        QVERIFY(frmmain->CoolBar1->isVisible());
    }

private:
    // The shipped template in the window's place, as the build puts it beside the program.
    static bool shipTemplate(TDeliveryReport* w, const char* file)
    {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        // Returns false if the folder cannot be made or the copy fails.
        QFile::remove(w->templatePath());
        return QDir().mkpath(programFolder() + QStringLiteral("/report"))
               && QFile::copy(QStringLiteral(GOODS_REPORT_SOURCE_DIR "/") + QLatin1String(file), w->templatePath());
    }

    TDeliveryReport* open(Kind kind)
    {
        // Each kind opens through its menu handler on the main window, which keeps the window in a
        // named slot.
        switch (kind) {
        case Kind::Details:
            frmmain->N26Click();
            return show(frmmain->windowSlot("fhmxform"));
        case Kind::Statement:
            frmmain->N15Click();
            return show(frmmain->windowSlot("frmdzd"));
        case Kind::Statistics:
            frmmain->N18Click();
            return show(frmmain->windowSlot("frmshtj"));
        }
        return nullptr;
    }
    TDeliveryReport* show(QWidget* w)
    {
        // Shows the window only when one exists. qobject_cast gives null for a widget that is not
        // a TDeliveryReport.
        if (w)
            mdtest::Fixture::show(w);
        return qobject_cast<TDeliveryReport*>(w);
    }
    // "note/product code" (details, statement) or "customer/product name" (statistics), grid order.
    QStringList resultRows(TDeliveryReport* w)
    {
        QStringList out;
        db::DataSet& set = *w->qrkmx;
        // A query not yet run gives no rows, for example a statement refused before its first
        // query.
        if (!set.isActive())
            return out;
        const bool stats = w->kind() == Kind::Statistics;
        const int a = set.field(stats ? QStringLiteral("客户名称") : QStringLiteral("fNO")).index();
        const int b = set.field(stats ? QStringLiteral("品名") : QStringLiteral("fCode")).index();
        // Visits records in the grid's order, not the query's. Values are trimmed, so surrounding
        // spaces never affect a comparison.
        for (int r : w->dxDBGrid1->model()->recordOrder())
            out << set.valueAt(r, a).toString().trimmed() + u'/' + set.valueAt(r, b).toString().trimmed();
        return out;
    }
    int addCustomer(const QString& code, const QString& name) { return fx_->addCustomer(code, name, {}); }
    // A product with its size (规格), which the criteria search.
    int addProduct(const QString& code, const QString& name, const QString& size)
    {
        // The fixture adds the product with an empty third argument, and the size is then written
        // into fSpec by id.
        const int id = fx_->addProduct(code, name, {});
        fx_->other().execute(QStringLiteral("UPDATE tProduct SET fSpec = :s WHERE fID = :id"),
                             {{QStringLiteral("s"), size}, {QStringLiteral("id"), id}});
        return id;
    }
    void addNote(int id, const char* no, int customer, const QDateTime& date, bool signedBack, bool voided)
    {
        // Every note gets the same fixed fOutType, fOutDepot and fMaker values. Only id, number,
        // customer, date and the two flags vary.
        fx_->other().execute(QStringLiteral("INSERT INTO tSellOut (fID, fNO, fCustomerID, fDate, fSubmitFlag, fCancelFlag, "
                                            "fOutType, fOutDepot, fMaker) VALUES (:id, :no, :c, :d, :s, :v, '1', 31, 'T')"),
                             {{QStringLiteral("id"), id},
                              {QStringLiteral("no"), QString::fromLatin1(no)},
                              {QStringLiteral("c"), customer},
                              {QStringLiteral("d"), date},
                              {QStringLiteral("s"), signedBack},
                              {QStringLiteral("v"), voided}});
    }
    void addLine(int note, int product, double qty, double price, double money)
    {
        // fID ties the line to its note. The amount is stored as passed, not computed from
        // quantity and price.
        fx_->other().execute(QStringLiteral("INSERT INTO tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) VALUES (:id, :r, :q, :p, :m)"),
                             {{QStringLiteral("id"), note},
                              {QStringLiteral("r"), product},
                              {QStringLiteral("q"), qty},
                              {QStringLiteral("p"), price},
                              {QStringLiteral("m"), money}});
    }
    // All notes fall in 2024.
    static QDateTime at(int month, int day, int h, int m, int s) { return QDateTime(QDate(2024, month, day), QTime(h, m, s)); }

    // Created anew in init and reset in cleanup, so no data carries from one test to the next.
    std::unique_ptr<mdtest::Fixture> fx_;
    QList<int> productIds_;
    QList<int> customerIds_;
};

GOODS_QT_TEST(DeliveryReportsTest)
#include "DeliveryReportsTest.moc"
