/*
 * Checks printing of the customer-out note: acPrint asks for confirmation, writes the note's six
 * rows tagged XSFH into print_temp (its lines, then empty fillers) and hands the prepared pages of
 * the delivery-note template to the report UI, which RecordingReportUi records instead of showing.
 * A checked CheckBox1 turns the print into a preview, and Button1 fills the rows without asking
 * and opens the designer. The tests seed a shop and its template with seedShop, enter a note with
 * enterNote and read the rows back with printRows. They cover the page's texts and PDF, the widest
 * values, the workbook export, unsaved notes, cancelling, template files, a concurrent workstation
 * and a refused commit.
 */
#include "NoteFixture.h"
#include "ReportFixture.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "CommitRefusal.h"
#include "Connection.h"
#include "Field.h"
#include "LookupCombo.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "XlsxRead.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "bills/CustomerOut.h"
#include "bills/NotePrinting.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <thread>

using notetest::NoteSession;
using notetest::addLine;
using reporttest::RecordingReportUi;
using reporttest::allTexts;

namespace {

// The question acPrint shows before preparing; tests compare message texts against it.
const QString kConfirm = QStringLiteral("您确定要打印吗!");

struct Shop {
    int customer;
    int storage;
    QList<int> products;
};

// A company, a customer, a warehouse and six products; the shipped delivery-note template
// beside the program unless told otherwise.
Shop seedShop(NoteSession& s, bool withTemplate = true)
{
    // The company row supplies the name printed at the top of the note.
    s.seed().execute(QStringLiteral("insert into tCompanyInfo (fCompanyName, fAddress, fTel) values (:n, :a, :t)"),
                     {{"n", QStringLiteral("华联服饰有限公司")}, {"a", QStringLiteral("杭州市江干区九堡路1号")}, {"t", QStringLiteral("0571-8888")}});
    // A company data set already open still holds what it read before, so it is read again; one
    // not yet open reads the new row when it opens.
    if (dmClient->QCompanyInfo->isActive())
        dmClient->QCompanyInfo->requery();
    Shop shop;
    shop.customer = s.addCustomer(QStringLiteral("C01"), QStringLiteral("东方商行"), {}, QStringLiteral("江南路8号"),
                                  QStringLiteral("0571-123"));
    shop.storage = s.addStorage(QStringLiteral("01"), QStringLiteral("成品仓"));
    // Six products, 产品1 to 产品6, so a note can fill every one of the six printed rows.
    for (int i = 1; i <= 6; ++i)
        shop.products << s.addProduct(QStringLiteral("P0%1").arg(i), QStringLiteral("产品%1").arg(i));
    if (withTemplate) {
        QDir().mkpath(programFolder() + QStringLiteral("/report"));
        // QFile::copy does not overwrite an existing file, so a template left by an earlier test
        // is removed first.
        QFile::remove(NotePrinting::templatePath());
        QFile::copy(reporttest::shippedTemplates() + QStringLiteral("/shd.rmf"), NotePrinting::templatePath());
    }
    return shop;
}

// A note with lines of quantity i + 1 and price 10.5 * i, saved unless told otherwise.
int enterNote(NoteSession& s, TfrmCustomerOut* note, const Shop& shop, int lines, bool save = true)
{
    Q_UNUSED(s);
    note->acNew->trigger();
    note->wwDBLookupCombo2->setValue(shop.customer);
    note->wwDBLookupCombo3->setValue(shop.storage);
    for (int i = 1; i <= lines; ++i)
        addLine(note, shop.products[i - 1], i + 1, 10.5 * i);
    if (save)
        note->acSave->trigger();
    return note->QMaster->field(QStringLiteral("fID")).asInteger();
}

// priceNull holds whether fprice is NULL, as it is on the filler rows.
struct PrintRow {
    int fxh;
    QString fname;
    double fqty;
    double fje;
    bool priceNull;
};

QList<PrintRow> printRows(NoteSession& s, int id)
{
    QList<PrintRow> rows;
    // Only this note's XSFH rows, in row order; rows of another tag or another note id are left
    // out.
    QSqlQuery q = s.seed().run(QStringLiteral("select fxh, fName, fQty, fje, fprice from print_temp "
                                              "where ftag = 'XSFH' and fID = :id order by fxh"),
                               {{"id", id}});
    while (q.next())
        rows << PrintRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                         q.value(4).isNull()};
    return rows;
}

} // namespace

class NotePrintTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { apptest::settle(); }

    // Two lines leave four fillers; six fill the page with none.
    void printNote_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("two lines") << 2;
        QTest::newRow("six lines") << 6;
    }

    // 打印 asks, fills print_temp with six rows (the lines, then fillers), and prints the
    // template's page at once, without a dialog: the note's texts and amounts on it and in the PDF.
    void printNote()
    {
        QFETCH(int, lines);
        NoteSession s;
        const Shop shop = seedShop(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(s, note, shop, lines);
        const QString no = note->QMaster->field(QStringLiteral("fNO")).asString();
        QVERIFY(!no.isEmpty());
        // The stored amount is not what is printed: quantity × price is.
        s.seed().execute(QStringLiteral("update tSellOutSub set fMoney = 999 where fID = :id"), {{"id", id}});
        note->QDetail->requery();
        // Another note's and another printout's rows stay.
        s.seed().execute(QStringLiteral("insert into print_temp (fID, fxh, ftag) values (:id, 1, 'OTHER'), (:other, 1, 'XSFH')"),
                         {{"id", id}, {"other", id + 100}});

        RecordingReportUi screens;
        QTemporaryDir dir;
        screens.pdfPath = dir.filePath(QStringLiteral("note.pdf"));
        s.messages().clear();
        // Printing twice shows that the second preparation replaces the first's rows instead of
        // adding to them; messages are not cleared between rounds, so after round n there are n
        // questions.
        for (int round = 1; round <= 2; ++round) {
            note->acPrint->trigger();
            QCOMPARE(s.messages().texts(), QStringList(round, kConfirm));
            QCOMPARE(s.messages().last().icon, ui::Icon::Warning);
            QCOMPARE(s.messages().last().buttons, ui::Buttons(ui::Button::Ok | ui::Button::Cancel));
            QCOMPARE(screens.calls.size(), round);
            QCOMPARE(screens.calls.last().kind, RecordingReportUi::Call::Print);
            QVERIFY(!screens.calls.last().showDialog);
            QCOMPARE(screens.calls.last().documentName, QStringLiteral("送货单 ") + no);

            const QList<PrintRow> rows = printRows(s, id);
            QCOMPARE(rows.size(), 6); // twice printed, still six
            double total = 0;
            for (int i = 0; i < 6; ++i) {
                QCOMPARE(rows[i].fxh, i + 1);
                const bool line = i < lines;
                // Row i holds quantity i + 2 and price 10.5 × (i + 1); for two lines the amounts
                // are 21 and 63, total 84, and for six lines the total is 10.5 × 112 = 1176,
                // printed as 1,176.00.
                const double amount = line ? (i + 2) * 10.5 * (i + 1) : 0;
                total += amount;
                QCOMPARE(rows[i].fname, line ? QStringLiteral("产品%1").arg(i + 1) : QString());
                QCOMPARE(rows[i].fqty, line ? i + 2.0 : 0.0);
                QCOMPARE(rows[i].fje, amount);
                QCOMPARE(rows[i].priceNull, !line);
            }
            QCOMPARE(s.count("select count(*) from print_temp"), 8);

            const report::PreparedPages& pages = screens.calls.last().pages;
            QCOMPARE(pages.count(), 1);
            const QStringList texts = pages.texts(0);
            for (const QString& expected : {QStringLiteral("华联服饰有限公司"), QStringLiteral("No. ") + no,
                                            QStringLiteral("东方商行"), QStringLiteral("江南路8号"), QStringLiteral("0571-123"),
                                            QStringLiteral("成品仓"), QStringLiteral("张三"),
                                            db::formatNumber(total, QStringLiteral("#,##0.00"))})
                QVERIFY2(texts.contains(expected), qPrintable(expected));
            // Six numbered rows; the fillers print no quantity, price or amount.
            for (int i = 1; i <= 6; ++i)
                QVERIFY(texts.contains(QString::number(i)));
            QCOMPARE(texts.count(QStringLiteral("产品1")), 1);
            // No cell shows 0.00: the filler rows print blanks, not zeros.
            QCOMPARE(texts.contains(QStringLiteral("0.00")), false);
            QVERIFY(texts.contains(QStringLiteral("21.00"))); // 2 × 10.50 on the first line
        }
        const QString pdf = reporttest::pdfText(screens.pdfPath);
        // Setting GOODS_REPORT_PDF_DIR keeps a copy of the PDF for looking at by hand.
        if (const QString keep = qEnvironmentVariable("GOODS_REPORT_PDF_DIR"); !keep.isEmpty())
            QFile::copy(screens.pdfPath, QStringLiteral("%1/shd-%2.pdf").arg(keep).arg(lines));
        QVERIFY2(!pdf.isEmpty(), "pdftotext (poppler-utils) reads the printed PDF back");
        for (const QString& expected : {no, QStringLiteral("东方商行"), QStringLiteral("产品1"), QStringLiteral("华联服饰有限公司")})
            QVERIFY2(pdf.contains(expected), qPrintable(expected));
        // Printing leaves the master out of editing.
        QVERIFY(!note->QMaster->isEditing());
        note->close();
    }

    // A note of the widest values its columns hold prints every figure and word whole inside its
    // cell (the PDF read back word by word).
    void widestValues()
    {
        NoteSession s;
        const Shop shop = seedShop(s);
        const QString name50 = QStringLiteral("特级纯棉加厚防风保暖男式立领拉链夹克外套冬季新款配可拆卸连帽与内胆共五十个字符的产品名称请勿截断谢谢");
        // QString::size counts UTF-16 units; each of these characters takes one, so this confirms
        // 50 characters.
        QCOMPARE(name50.size(), 50);
        // Every product gets the 50-character name; spec and colour are repeated patterns cut to
        // 50 (13 × 4 and 4 × 13 are both 52 characters before left(50)).
        s.seed().execute(QStringLiteral("update tProduct set fName = :n, fSpec = :s, fColor = :c, fUnitsName = :u"),
                         {{"n", name50}, {"s", QStringLiteral("XXXL-180/96A-").repeated(4).left(50)},
                          {"c", QStringLiteral("浅灰蓝色").repeated(13).left(50)}, {"u", QStringLiteral("千克")}});
        s.seed().execute(QStringLiteral("update tcustomer set fName = :n, fAddress = :n"), {{"n", name50}});
        TfrmCustomerOut* note = s.openNote();
        note->acNew->trigger();
        note->wwDBLookupCombo2->setValue(shop.customer);
        note->wwDBLookupCombo3->setValue(shop.storage);
        for (int i = 0; i < 6; ++i)
            addLine(note, shop.products[i], 99999999.99, 99999999.99);
        note->acSave->trigger();

        RecordingReportUi screens;
        QTemporaryDir dir;
        screens.pdfPath = dir.filePath(QStringLiteral("note.pdf"));
        note->acPrint->trigger();
        QCOMPARE(screens.calls.size(), 1);
        const QStringList texts = screens.calls[0].pages.texts(0);
        QVERIFY(texts.contains(name50));
        QVERIFY(texts.contains(QStringLiteral("99,999,999.99")));
        // Each helper returns a description of whatever fails its check, so an empty list is the
        // pass.
        const QStringList faults = reporttest::wordsOutsideCells(screens.calls[0].pages, screens.pdfPath);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        const QStringList tooWide = reporttest::figuresTooWide(screens.calls[0].pages);
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QLatin1Char('\n'))));
        if (const QString keep = qEnvironmentVariable("GOODS_REPORT_PDF_DIR"); !keep.isEmpty())
            QFile::copy(screens.pdfPath, keep + QStringLiteral("/shd-widest.pdf"));
        note->close();
    }

    // The preview's workbook of a note holds what the page shows: the order number and the
    // product's 规格 as the texts typed, the figures as numbers of their two decimals, and the remarks
    // and the maker under the sums.
    void previewWorkbook()
    {
        NoteSession s;
        const Shop shop = seedShop(s);
        // 1E5 reads as a number in scientific notation, so the check below expects it kept as
        // inline text.
        s.seed().execute(QStringLiteral("update tProduct set fSpec = '1E5' where fID = :id"), {{"id", shop.products[0]}});
        TfrmCustomerOut* note = s.openNote();
        // Not saved yet, so the order number and remarks can be set before the save.
        enterNote(s, note, shop, 2, false);
        // Twenty digits with leading zeros, which stay intact only as text.
        note->QMaster->field(QStringLiteral("fHandWorkNO")).setValue(QStringLiteral("00012345678901234567"));
        note->QMaster->field(QStringLiteral("fRemarks")).setValue(QStringLiteral("急件，下午送到"));
        note->acSave->trigger();
        // Checked, it makes acPrint preview instead of printing, as unsavedNotePreview checks.
        note->CheckBox1->setChecked(true);
        RecordingReportUi screens;
        note->acPrint->trigger();
        QCOMPARE(screens.calls.size(), 1);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.xlsx"));
        report::ReportPreview(screens.calls[0].pages).saveWorkbook(path);
        const QString sheet = xlsxread::part(path);
        QStringList column;
        // Collects column A's raw cell markup row by row; the list is zero based, so entry n is
        // sheet row n + 1.
        for (int r = 1; r <= xlsxread::rowCount(sheet); ++r)
            column << xlsxread::cell(sheet, QStringLiteral("A%1").arg(r));
        // The header must have title rows above it, so its index has to be above 0.
        const int header = int(column.indexOf(QRegularExpression(QStringLiteral(".*>序号<.*"))));
        QVERIFY2(header > 0, qPrintable(column.join(u'\n')));
        const QString titles = column.mid(0, header).join(u'\n');
        QVERIFY2(titles.contains(QStringLiteral("订单号：00012345678901234567")), qPrintable(titles));
        // Six rows, the sums, then the remarks and the maker.
        QCOMPARE(xlsxread::rowCount(sheet), header + 1 + 6 + 1 + 2);
        // header is the list index of the 序号 row, so its sheet row is header + 1: the six lines
        // are rows header + 2 to header + 7 and the sums row is header + 8. column.value(sums) is
        // therefore the row after the sums, the remarks, and sums + 1 is the maker.
        const int first = header + 2, sums = header + 8;
        const QString size = xlsxread::cell(sheet, QStringLiteral("C%1").arg(first));
        QVERIFY2(size.contains(QStringLiteral("t=\"inlineStr\"")) && size.contains(QStringLiteral(">1E5<")), qPrintable(size));
        const QString qty = xlsxread::cell(sheet, QStringLiteral("F%1").arg(first));
        QVERIFY2(qty.contains(QStringLiteral("<v>2</v>")), qPrintable(qty));
        QCOMPARE(xlsxread::numberFormatOf(path, qty), QStringLiteral("0.00")); // "2.00": no thousands to separate
        const QString total = xlsxread::cell(sheet, QStringLiteral("H%1").arg(sums));
        // 2 × 10.5 + 3 × 21 = 84, stored as the number 84.
        QVERIFY2(total.contains(QStringLiteral("<v>%1</v>").arg(2 * 10.5 + 3 * 21)), qPrintable(total));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A%1").arg(sums)).contains(QStringLiteral("合      计")));
        QVERIFY2(column.value(sums).contains(QStringLiteral("备注：急件，下午送到")), qPrintable(column.value(sums)));
        QVERIFY2(column.value(sums + 1).contains(QStringLiteral("制单：张三")), qPrintable(column.value(sums + 1)));
        note->close();
    }

    // A note being entered prints as the window shows it, a line still being edited included,
    // and nothing of it is saved; 预览 shows the preview instead of printing.
    void unsavedNotePreview()
    {
        NoteSession s;
        const Shop shop = seedShop(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(s, note, shop, 1, false);
        // A second line, product 5 at 3 × 2 = 6.00, is set but never posted.
        note->acAddLine->trigger();
        note->QDetail->field(QStringLiteral("fResID")).setValue(shop.products[4]);
        note->QDetail->field(QStringLiteral("fQty")).setValue(3);
        note->QDetail->field(QStringLiteral("fUnitPrice")).setValue(2);
        note->CheckBox1->setChecked(true);

        RecordingReportUi screens;
        note->acPrint->trigger();
        QCOMPARE(screens.calls.size(), 1);
        QCOMPARE(screens.calls[0].kind, RecordingReportUi::Call::Preview);
        const QStringList texts = screens.calls[0].pages.texts(0);
        QVERIFY(texts.contains(QStringLiteral("产品1")));
        QVERIFY(texts.contains(QStringLiteral("产品5")));
        QVERIFY(texts.contains(QStringLiteral("6.00")));
        QVERIFY(texts.contains(QStringLiteral("No. "))); // no number drawn yet
        // The rows are written to print_temp for the note's id even though the note itself is not
        // saved.
        QCOMPARE(printRows(s, id).size(), 6);
        // The note stays in insert with both lines, the unposted one included, and no transaction
        // is left open on the connection.
        QCOMPARE(note->QMaster->state(), db::DataSetState::Insert);
        QCOMPARE(note->QDetail->recordCount(), 2);
        QCOMPARE(s.count("select count(*) from tSellOut"), 0);
        QCOMPARE(s.count("select count(*) from tSellOutSub"), 0);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        // The note saves normally afterwards.
        note->acSave->trigger();
        QCOMPARE(s.count("select count(*) from tSellOutSub where fID = :p0", {id}), 2);
        note->close();
    }

    // Cancelling the question, or a window without a note: nothing written, nothing printed.
    // 设计 fills print_temp without asking and opens the designer on the loaded template.
    void cancelEmptyAndDesign()
    {
        NoteSession s;
        const Shop shop = seedShop(s);
        TfrmCustomerOut* note = s.openNote();
        RecordingReportUi screens;

        // On an empty window acPrint asks nothing and writes nothing, and Button1 writes no rows
        // either.
        QVERIFY(note->QMaster->isEmpty());
        note->acPrint->trigger();
        note->Button1->click();
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(s.count("select count(*) from print_temp"), 0);
        QCOMPARE(screens.calls.size(), 1); // the designer opens on an empty template
        QVERIFY(screens.calls[0].loaded.isEmpty());

        const int id = enterNote(s, note, shop, 2);
        // The question is answered Cancel, so no rows are written and nothing reaches the report
        // UI.
        s.messages().answer(ui::Button::Cancel);
        note->acPrint->trigger();
        QCOMPARE(s.messages().texts(), QStringList{kConfirm});
        QCOMPARE(s.count("select count(*) from print_temp"), 0);
        QCOMPARE(screens.calls.size(), 1);

        s.messages().clear();
        // Button1 writes the rows without a question and opens the designer on the template titled
        // 送货单.
        note->Button1->click();
        QVERIFY(s.messages().shown().isEmpty());
        QCOMPARE(screens.calls.size(), 2);
        QCOMPARE(screens.calls[1].kind, RecordingReportUi::Call::Design);
        QCOMPARE(screens.calls[1].loaded.title, QStringLiteral("送货单"));
        QCOMPARE(printRows(s, id).size(), 6);

        // A new note whose numbering failed has no id: its header prints, no row is written.
        s.seed().execute(QStringLiteral("drop table tBillNumber"));
        note->acNew->trigger();
        QVERIFY(note->QMaster->field(QStringLiteral("fID")).isNull());
        s.messages().clear();
        note->acPrint->trigger();
        QCOMPARE(s.messages().texts(), QStringList{kConfirm});
        // Still the six rows from the design step: the note without an id adds none.
        QCOMPARE(s.count("select count(*) from print_temp"), 6);
        QCOMPARE(screens.calls.size(), 3);
        QVERIFY(screens.calls[2].pages.texts(0).contains(QStringLiteral("No. ")));
        // Cancels the unsaved note before the window closes.
        note->acCancel->trigger();
        note->close();
    }

    // No template: nothing to print and nothing said. A damaged one: said, and the template the
    // window loaded before prints.
    void templateFiles()
    {
        NoteSession s;
        const Shop shop = seedShop(s, false);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(s, note, shop, 2);
        RecordingReportUi screens;

        // Without a template the question is still asked and the rows written, but no report call
        // is made and no other message is shown.
        note->acPrint->trigger();
        QCOMPARE(s.messages().texts(), QStringList{kConfirm});
        QCOMPARE(printRows(s, id).size(), 6);
        QVERIFY(screens.calls.isEmpty());

        QDir().mkpath(programFolder() + QStringLiteral("/report"));
        QFile::copy(reporttest::shippedTemplates() + QStringLiteral("/shd.rmf"), NotePrinting::templatePath());
        note->acPrint->trigger();
        QCOMPARE(screens.calls.size(), 1);

        // Overwrites the template with content that is not a loadable report.
        QFile file(NotePrinting::templatePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<report>not ours</report>");
        file.close();
        s.messages().clear();
        note->acPrint->trigger();
        // Two messages: the question, then an error naming shd.rmf.
        QCOMPARE(s.messages().shown().size(), 2);
        QCOMPARE(s.messages().last().kind, ui::ShownMessage::Error);
        QVERIFY(s.messages().last().text.contains(QStringLiteral("shd.rmf")));
        QCOMPARE(screens.calls.size(), 2);
        // The print still happens, with the same texts as the first, from the template the window
        // loaded then.
        QCOMPARE(allTexts(screens.calls[1].pages), allTexts(screens.calls[0].pages));
        note->close();
    }

    // Another workstation prints the same note at the same moment: the two preparations take
    // turns, so the rows are neither mixed nor doubled.
    void twoWorkstations()
    {
        NoteSession s;
        const Shop shop = seedShop(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(s, note, shop, 3);
        RecordingReportUi screens;

        std::promise<void> locked;
        // The other thread stands for another workstation with its own connection, preparing the
        // same note inside a transaction.
        std::thread other([&] {
            std::unique_ptr<db::Connection> c = s.app().database().connect();
            c->beginTransaction();
            // An update that changes nothing still writes the note's row, so the transaction holds
            // it until commit.
            c->execute(QStringLiteral("UPDATE tSellOut SET fID = fID WHERE fID = :fid"), {{"fid", id}});
            c->execute(QStringLiteral("delete from print_temp where RTRIM(ftag) = 'XSFH' AND fID = :fid"), {{"fid", id}});
            for (int i = 1; i <= 6; ++i)
                c->execute(QStringLiteral("insert into print_temp (fID, fName, fxh, ftag) values (:fid, 'B', :x, 'XSFH')"),
                           {{"fid", id}, {"x", i}});
            // Signalled only after the B rows are written, so acPrint runs while they are
            // uncommitted; the 600 ms sleep keeps them so during the print.
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            c->commit();
        });
        locked.get_future().wait();
        // This preparation has to wait for the other's commit, and it then replaces the B rows
        // with the note's own, as the checks below show.
        note->acPrint->trigger();
        other.join();
        const QList<PrintRow> rows = printRows(s, id);
        QCOMPARE(rows.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(rows[i].fxh, i + 1);
            QVERIFY(rows[i].fname != QStringLiteral("B"));
        }
        QCOMPARE(screens.calls.size(), 1);
        QCOMPARE(screens.calls[0].pages.texts(0).count(QStringLiteral("B")), 0);
        note->close();
    }

    // The rows' commit refused: the error box, nothing printed, the earlier rows kept.
    void commitRefused()
    {
        NoteSession s;
        const Shop shop = seedShop(s);
        TfrmCustomerOut* note = s.openNote();
        const int id = enterNote(s, note, shop, 2);
        RecordingReportUi screens;
        // A first print that succeeds leaves six rows in print_temp.
        note->acPrint->trigger();
        QCOMPARE(screens.calls.size(), 1);
        // Only the second print runs with commits to print_temp refused.
        testsupport::refuseCommits(*dmClient->adocnClothing, QStringLiteral("print_temp"));
        note->QDetail->first();
        s.messages().clear();
        note->acPrint->trigger();
        // Commits are allowed again before any check, since a failed QCOMPARE returns at once and
        // would otherwise leave them refused.
        testsupport::allowCommits(*dmClient->adocnClothing, QStringLiteral("print_temp"));
        QCOMPARE(s.messages().shown().size(), 2);
        QCOMPARE(s.messages().last().kind, ui::ShownMessage::Error);
        QCOMPARE(screens.calls.size(), 1);
        // The refused preparation leaves the first print's six rows as they were, with no
        // transaction left open.
        QCOMPARE(printRows(s, id).size(), 6);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
        note->close();
    }
};

GOODS_QT_TEST(NotePrintTest)
#include "NotePrintTest.moc"
