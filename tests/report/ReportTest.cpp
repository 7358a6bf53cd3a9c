/*
 * Exercises the report library end to end. Templates are built in code, through the designer
 * model, or loaded from .rmf files, and prepared into pages against database datasets. The pages
 * are checked as texts, PDF output, workbook cells, saved page files, and on-screen preview and
 * designer behaviour. Most tests read the 25 print_temp rows tagged 'T', which initTestCase writes
 * into one shared test database, through rows(); some add rows under other tags or build a
 * database of their own. ScriptedMessages and RecordingReportUi record what would be shown, and
 * ScopedModalDriver answers each modal dialog in place of a user.
 */
#include "ReportFixture.h"
#include "QtTestMain.h"

#include "DataSet.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "ModalDialog.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "PageSetupDialog.h"
#include "StoredProc.h"
#include "SaveFile.h"
#include "TestDatabase.h"
#include "XlsxRead.h"

#include <QFile>
#include <QFileInfo>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QScrollBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace report;
using reporttest::RecordingReportUi;
using reporttest::allTexts;

namespace {

// A text item at x, y within its band, sized w by h, with an optional number format for the values
// it prints.
Item textItem(double x, double y, double w, double h, const QString& text, const QString& format = {})
{
    Item it;
    it.rect = QRectF(x, y, w, h);
    it.text = text;
    it.format = format;
    return it;
}

// A small page so that 25 rows need several: title, page header, rows, summary, footer.
Template listTemplate()
{
    // The page is 100 by 80 with 5 on each margin, leaving 90 across and 70 down for the bands.
    Template t;
    t.title = QStringLiteral("清单");
    t.mainDataset = QStringLiteral("rows");
    t.page.width = 100;
    t.page.height = 80;
    t.page.left = t.page.top = t.page.right = t.page.bottom = 5;
    // [Pages] prints the page count, so the prepared title reads "标题 共4页".
    Band title{BandKind::Title, 15, {}, {textItem(0, 0, 90, 8, QStringLiteral("标题 共[Pages]页"))}};
    Band header{BandKind::PageHeader, 6, {}, {textItem(0, 0, 40, 6, QStringLiteral("名称")), textItem(40, 0, 30, 6, QStringLiteral("数量"))}};
    Band rows{BandKind::MasterData, 6, {}, {textItem(0, 0, 40, 6, QStringLiteral("[rows.fName]")),
                                            textItem(40, 0, 30, 6, QStringLiteral("[rows.fQty]"), QStringLiteral("0.00"))}};
    Band summary{BandKind::Summary, 8, {}, {textItem(0, 0, 70, 8, QStringLiteral("合计 [Sum(rows.fQty)]"), QStringLiteral("#,##0.00"))}};
    Band footer{BandKind::PageFooter, 5, {}, {textItem(0, 0, 90, 5, QStringLiteral("[Page]/[Pages]"))}};
    // Out of order on purpose: bands print by kind.
    for (const Band& b : {footer, summary, rows, header, title})
        t.insertBand(b);
    return t;
}

// An A4 landscape list whose columns fill the 273 mm between the margins: the last one, the
// quantity and its sum, begins at 235 mm.
Template wideTemplate()
{
    Template t;
    t.title = QStringLiteral("宽表");
    t.mainDataset = QStringLiteral("rows");
    // Landscape A4 is 297 across; less 12 on each side that leaves 273, the widths 60 + 175 + 38
    // of the three columns.
    t.page.landscape = true;
    t.page.left = t.page.right = t.page.top = 12;
    t.page.bottom = 10;
    Band header{BandKind::PageHeader, 7, {}, {textItem(0, 0, 60, 7, QStringLiteral("名称")), textItem(60, 0, 175, 7, QStringLiteral("说明")),
                                              textItem(235, 0, 38, 7, QStringLiteral("数量"))}};
    Band rows{BandKind::MasterData, 7, {}, {textItem(0, 0, 60, 7, QStringLiteral("[rows.fName]")), textItem(60, 0, 175, 7, QStringLiteral("中间一栏")),
                                            textItem(235, 0, 38, 7, QStringLiteral("[rows.fQty]"), QStringLiteral("0.00"))}};
    Band summary{BandKind::Summary, 7, {}, {textItem(0, 0, 235, 7, QStringLiteral("合计")),
                                            textItem(235, 0, 38, 7, QStringLiteral("[Sum(rows.fQty)]"), QStringLiteral("0.00"))}};
    for (const Band& b : {header, rows, summary})
        t.insertBand(b);
    return t;
}

// The faults of pages as a reader of their PDF sees them: a primitive beyond its page, a word
// outside its cell or missing.
QStringList faultsOnPaper(const PreparedPages& pages, const QString& pdf)
{
    // Primitives outside their page come first, checked against the page rectangle widened by 0.01
    // to allow for rounding; then the PDF is written and the words read from it are checked
    // against their cells.
    QStringList faults;
    for (int p = 0; p < pages.count(); ++p) {
        const QRectF paper(QPointF(0, 0), pages.pages[p].size);
        // normalized() turns a rectangle of negative width or height around before the test.
        for (const Primitive& prim : pages.pages[p].items)
            if (!paper.adjusted(-0.01, -0.01, 0.01, 0.01).contains(prim.rect.normalized()))
                faults << QStringLiteral("page %1: \"%2\" lies beyond the paper").arg(p + 1).arg(prim.text);
    }
    pages.writePdf(pdf);
    return faults + reporttest::wordsOutsideCells(pages, pdf);
}

// QVERIFY returns from this helper alone, so a file that will not open is reported and the caller
// goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

class ReportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database_;
    // The connection to the shared database, dropped in cleanupTestCase before the database
    // itself.
    std::unique_ptr<db::Connection> connection_;
    // The sum of the 25 quantities: 1.5 + 2.5 + … + 25.5 = 325 + 12.5 = 337.5.
    double total_ = 0;

    // 25 rows in print_temp, fName 行01..行25, fQty 1.5, 2.5, ...
    std::unique_ptr<db::DataSet> rows()
    {
        auto set = std::make_unique<db::DataSet>(connection_.get());
        // Ordered by fxh, so the rows come 行01 to 行25.
        set->setSql(QStringLiteral("select fName, fQty from print_temp where ftag = 'T' order by fxh"));
        return set;
    }

private slots:
    void initTestCase()
    {
        database_ = std::make_unique<testsupport::TestDatabase>();
        connection_ = database_->connect();
        for (int i = 1; i <= 25; ++i) {
            // fxh runs 1 to 25 and gives the order; the name pads to two digits (7 gives 行07) and
            // fQty is i + 0.5.
            connection_->execute(QStringLiteral("insert into print_temp (fID, fName, fxh, fQty, ftag) values (1, :n, :x, :q, 'T')"),
                                 {{"n", QStringLiteral("行%1").arg(i, 2, 10, QLatin1Char('0'))}, {"x", i}, {"q", i + 0.5}});
            total_ += i + 0.5;
        }
    }
    // The shipped statement and statistics templates bind to the report procedures' columns and
    // the company record, and lay out their rows, criteria and sums. With the widest values the
    // columns hold, the PDF shows every value whole inside its cell. GOODS_REPORT_PDF_DIR keeps
    // their PDF files for a look.
    void shippedTemplates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("widest");
        QTest::newRow("statement") << "dzd.rmf" << "RPT_CPFhmx" << "对  帐  单" << false;
        QTest::newRow("statistics") << "shtj.rmf" << "RPT_CPshtj" << "送 货 统 计 表" << false;
        QTest::newRow("statement, widest values") << "dzd.rmf" << "RPT_CPFhmx" << "对  帐  单" << true;
        QTest::newRow("statistics, widest values") << "shtj.rmf" << "RPT_CPshtj" << "送 货 统 计 表" << true;
    }
    void shippedTemplates()
    {
        QFETCH(QString, file);
        QFETCH(QString, procedure);
        QFETCH(QString, heading);
        QFETCH(bool, widest);
        const QString name50 = QStringLiteral("特级纯棉加厚防风保暖男式立领拉链夹克外套冬季新款配可拆卸连帽与内胆共五十个字符的产品名称请勿截断谢谢");
        // The literal must be exactly 50 characters long, the length the widest case fills every
        // name with.
        QCOMPARE(name50.size(), 50);
        testsupport::TestDatabase database;
        auto c = database.connect();
        c->execute(QStringLiteral("insert into tCompanyInfo (fCompanyName, fAddress, fTel) values ('华联服饰有限公司', '九堡路1号', '0571-8888')"));
        // The widest case gives the customer the 50-character name, the ordinary one a short name.
        c->execute(QStringLiteral("insert into tcustomer (fCode, fName) values ('C01', :n)"),
                   {{"n", widest ? name50 : QStringLiteral("东方商行")}});
        if (widest)
            c->execute(QStringLiteral("insert into tProduct (fCode, fName, fSpec, fColor, fUnitsName) values ('P1', :n, :s, :c, :u)"),
                       {{"n", name50}, {"s", QStringLiteral("XXXL-180/96A-").repeated(4).left(50)},
                        {"c", QStringLiteral("浅灰蓝色").repeated(13).left(50)}, {"u", QStringLiteral("千克")}});
        else
            c->execute(QStringLiteral("insert into tProduct (fCode, fName, fSpec, fColor, fUnitsName) values ('P1', '衬衫', 'XL', '白', '件')"));
        // Three sales of the one product in the ordinary case, one in the widest.
        for (int n = 1; n <= (widest ? 1 : 3); ++n) {
            c->execute(QStringLiteral("insert into tSellOut (fID, fNO, fCustomerID, fDate, fSubmitFlag, fHandWorkNO) values (:id, :no, 1, :d, TRUE, :h)"),
                       {{"id", n}, {"no", widest ? QStringLiteral("SH202612310001") : QStringLiteral("SH0%1").arg(n)},
                        {"d", QDateTime(QDate(2024, 6, n), QTime(0, 0))},
                        {"h", widest ? QStringLiteral("PO-2026-12-31-000001") : QString()}});
            // The largest quantity and price the columns hold, and their product.
            c->execute(QStringLiteral("insert into tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) values (:id, 1, :q, :p, :m)"),
                       {{"id", n}, {"q", widest ? 99999999.99 : 1000}, {"p", widest ? 99999999.99 : 2.5},
                        {"m", widest ? 9999999998000000.0 : 2500}});
        }
        db::StoredProc detail(c.get());
        detail.setProcedureName(procedure);
        // Every text filter of the procedure gets an empty string; only @tag1 and the date range
        // carry values.
        for (const char* name : {"@ddh", "@fKH", "@fshch", "@fcpcode", "@fcpname", "@fspec", "@fywy"})
            detail.param(QLatin1String(name)).value = QString();
        detail.param(QStringLiteral("@tag1")).value = QStringLiteral("2");
        detail.param(QStringLiteral("@startday")).value = QStringLiteral("2024/1/1");
        detail.param(QStringLiteral("@Endday")).value = QStringLiteral("2024/12/31");
        db::DataSet company(c.get());
        company.setSql(QStringLiteral("Select * from tCompanyInfo"));
        db::DataSet none(c.get());
        Report r;
        r.addDataset(QStringLiteral("rmdb_detail"), &detail);
        r.addDataset(QStringLiteral("rmdb_COMPANY"), &company);
        // A third dataset the templates name, given no SQL.
        r.addDataset(QStringLiteral("RMDBDataSet2"), &none);
        r.setVariable(QStringLiteral("startday"), QStringLiteral("2024-01-01"));
        r.setVariable(QStringLiteral("endday"), QStringLiteral("2024-12-31"));
        // The widest case also prints the 50-character name as the customer criterion.
        r.setVariable(QStringLiteral("customer"), widest ? name50 : QString());
        QVERIFY(r.loadFromFile(reporttest::shippedTemplates() + QLatin1Char('/') + file));
        ui::ScriptedMessages messages;
        // Messages are scripted first, so nothing raised during preparation opens a box.
        const QStringList texts = allTexts(r.prepare());
        QVERIFY(detail.isActive());
        // Both templates fit their rows on a single page, in both cases.
        QCOMPARE(r.preparedPages().count(), 1);
        QStringList expected{QStringLiteral("华联服饰有限公司"), heading, QStringLiteral("期间：2024-01-01 至 2024-12-31"),
                             QStringLiteral("第 1 页 / 共 1 页")};
        if (widest)
            expected << name50 << QStringLiteral("99,999,999.99") << QStringLiteral("9,999,999,998,000,000.00");
        else
            expected << QStringLiteral("衬衫") << QStringLiteral("7,500.00");
        for (const QString& e : expected)
            QVERIFY2(texts.contains(e), qPrintable(e));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        r.preparedPages().writePdf(pdf);
        // The PDF is read back, and every word must lie whole inside the cell that printed it.
        const QStringList faults = reporttest::wordsOutsideCells(r.preparedPages(), pdf);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The rows' figures fit at their own size: the cells are wide enough, nothing shrinks.
        const QStringList tooWide = reporttest::figuresTooWide(r.preparedPages());
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QLatin1Char('\n'))));
        // With GOODS_REPORT_PDF_DIR set, the PDF is copied there as, for example, dzd-widest.pdf.
        const QString keep = qEnvironmentVariable("GOODS_REPORT_PDF_DIR");
        if (!keep.isEmpty())
            QFile::copy(pdf, keep + QLatin1Char('/') + QFileInfo(file).baseName() + (widest ? QStringLiteral("-widest") : QString())
                                 + QStringLiteral(".pdf"));
    }

    void cleanupTestCase()
    {
        // The connection goes before the database it belongs to.
        connection_.reset();
        database_.reset();
    }

    // Bands in order, a new page when the next band does not fit, headers and footers on every
    // page, the title once, page numbers and the sum; the dataset opened and its cursor left alone.
    void layoutAcrossPages()
    {
        auto set = rows();
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(listTemplate());
        // Adding the dataset does not open it; prepare opens it and leaves its cursor on the first
        // row.
        QVERIFY(!set->isActive());
        const PreparedPages& pages = r.prepare();
        QVERIFY(set->isActive());
        QCOMPARE(set->field(QStringLiteral("fName")).asString(), QStringLiteral("行01"));

        // 70 mm of room above the footer: 7 rows under title and header, 9 on the next pages,
        // and the summary on a fourth page of its own.
        QCOMPARE(pages.count(), 4);
        // The rows split 7 + 9 + 9. The 65 left above the 5 footer takes title 15, header 6 and 7
        // rows of 6 on page 1, and header and 9 rows after. Page 3 then has 5 left, too little for
        // the 8 of the summary.
        QStringList names;
        for (int p = 0; p < pages.count(); ++p) {
            const QStringList texts = pages.texts(p);
            // Only the first page begins with the title, its [Pages] filled with 4.
            QCOMPARE(texts.first() == QStringLiteral("标题 共4页"), p == 0);
            QVERIFY(texts.contains(QStringLiteral("名称")));
            // Each page ends with its footer, "p/4".
            QCOMPARE(texts.last(), QStringLiteral("%1/4").arg(p + 1));
            for (const QString& t : texts)
                if (t.startsWith(QStringLiteral("行")))
                    names << t;
            QCOMPARE(pages.pages[p].size, QSizeF(100, 80));
        }
        QCOMPARE(names.size(), 25);
        QCOMPARE(names.first(), QStringLiteral("行01"));
        QCOMPARE(names.last(), QStringLiteral("行25"));
        QVERIFY(pages.texts(0).contains(QStringLiteral("1.50")));
        // On the fourth page the summary comes after the header's two texts; 337.50 has no
        // thousands group, so C-locale formatting matches the "#,##0.00" output.
        QCOMPARE(pages.texts(3).at(2), QStringLiteral("合计 ") + QLocale::c().toString(total_, 'f', 2));
        // Every primitive stays on its page, above the footer's top except the footer itself.
        for (const Page& page : pages.pages)
            for (const Primitive& prim : page.items)
                QVERIFY(prim.rect.bottom() <= 75.001);
    }

    // A sum adds the rows' values exactly: cents beside the largest amount the column holds are
    // not lost to the 16 digits of a double.
    void sumsAreExact()
    {
        // A double cannot hold 9999999998000000.33, so a sum in doubles would lose the 0.33 of
        // cents; the expected text checks they are kept.
        const double amounts[] = {9999999998000000.0, 0.01, 0.02, 0.1, 0.2};
        int n = 0;
        for (double a : amounts)
            connection_->execute(QStringLiteral("insert into print_temp (fID, fName, fxh, fje, ftag) values (2, :n, :x, :j, 'E')"),
                                 {{"n", QStringLiteral("金额%1").arg(++n)}, {"x", n}, {"j", a}});
        auto set = std::make_unique<db::DataSet>(connection_.get());
        // fje is aliased as fQty, so listTemplate's fields bind to the amounts.
        set->setSql(QStringLiteral("select fName, fje as fQty from print_temp where ftag = 'E' order by fxh"));
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(listTemplate());
        const PreparedPages& pages = r.prepare();
        QCOMPARE(pages.count(), 1);
        const QStringList texts = pages.texts(0);
        // The small amount still prints in its own row through the "0.00" format.
        QVERIFY2(texts.contains(QStringLiteral("0.01")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("合计 9,999,999,998,000,000.33")), qPrintable(texts.join(u'|')));
    }

    void brokenTemplates_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The root the loader accepts: the template namespace and version 1.
        const QByteArray head("<report xmlns=\"urn:goods:report-template\" version=\"1\">");
        // A page element with width, height and one margin used for all four sides.
        auto page = [](const char* w, const char* h, const char* margin) {
            return QByteArray("<page width=\"") + w + "\" height=\"" + h + "\" left=\"" + margin + "\" right=\"" + margin
                   + "\" top=\"" + margin + "\" bottom=\"" + margin + "\"/>";
        };
        // A band of the given type and height holding one 20 by 5 text item.
        auto band = [](const char* type, const char* height) {
            return QByteArray("<band type=\"") + type + "\" height=\"" + height + "\"><text x=\"0\" y=\"0\" w=\"20\" h=\"5\">字</text></band>";
        };
        // Nine bytes starting with NUL characters, not XML at all.
        QTest::newRow("not XML") << QByteArray("\x00\x01garbage", 9) << "格式正确的 XML";
        QTest::newRow("another program's XML") << QByteArray("<?xml version=\"1.0\"?><report version=\"1\"/>") << "不是报表模板文件";
        QTest::newRow("a newer version") << QByteArray("<report xmlns=\"urn:goods:report-template\" version=\"9\"/>") << "版本 9";
        // The first 400 bytes of a valid template, cut short in mid document.
        QTest::newRow("cut short") << listTemplate().toXml().left(400) << "文件不完整";
        QTest::newRow("unknown band") << head + "<band type=\"x\" height=\"5\"/></report>" << "未知的栏类型 x";
        QTest::newRow("bad number") << head + "<band type=\"title\" height=\"abc\"/></report>" << "属性 height 的值无效";
        QTest::newRow("margins wider than the paper") << head + page("100", "100", "60") + "</report>" << "页边距大于纸张";
        // Both DOCTYPE cases are refused, with a message that names the DOCTYPE.
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE report [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>") + head
                   + "<band type=\"title\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" h=\"5\">&x;</text></band></report>"
            << "DOCTYPE";
        QTest::newRow("entities expanding without end")
            << QByteArray("<!DOCTYPE report [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>")
                   + head + "<band type=\"title\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" h=\"5\">&d;&d;&d;</text></band></report>"
            << "DOCTYPE";
        QTest::newRow("undeclared entity")
            << head + "<band type=\"title\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" h=\"5\">&x;</text></band></report>"
            << "实体";
        // Nine MiB of spaces inside the root element.
        QTest::newRow("far too large") << head + QByteArray(9 * 1024 * 1024, ' ') + "</report>" << "文件过大";
        QTest::newRow("band of no height") << head + band("masterData", "0") + "</report>" << "“主数据”栏的高度必须大于零";
        QTest::newRow("page of a few millimetres") << head + page("4", "3", "0") + "</report>" << "纸张太小";
        // A 500 band against 80 of room between the margins.
        QTest::newRow("band taller than the page")
            << head + page("100", "100", "10") + band("masterData", "500") + "</report>" << "“主数据”栏高 500 毫米";
        // Title 40, header 30, one row 10 and footer 10 make 90, more than the 80 between the
        // margins.
        QTest::newRow("bands that fill the page")
            << head + page("100", "100", "10") + band("title", "40") + band("pageHeader", "30") + band("masterData", "10")
                   + band("pageFooter", "10") + "</report>"
            << "一页放不下";
    }

    // A damaged, foreign or unprintable file is refused with a message saying why; the template
    // loaded before stays.
    void brokenTemplates()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.rmf"));
        Report r;
        r.setTemplate(listTemplate());
        // Saved and loaded first, so the refusal can be checked against a known template and file
        // name.
        r.saveToFile(good);
        Report loaded;
        QVERIFY(loaded.loadFromFile(good));
        writeFile(dir.filePath(QStringLiteral("bad.rmf")), content);
        ui::ScriptedMessages messages;
        QWidget owner;
        // The bare name gets ".rmf", so bad.rmf is read; the message must name that file.
        QVERIFY(!loaded.loadFromFile(dir.filePath(QStringLiteral("bad")), &owner));
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.last().kind, ui::ShownMessage::Error);
        QVERIFY(messages.last().text.contains(QStringLiteral("bad.rmf")));
        QVERIFY2(messages.last().text.contains(reason), qPrintable(messages.last().text));
        // The refused file changes neither the loaded template nor its file name.
        QCOMPARE(loaded.reportTemplate(), listTemplate());
        QCOMPARE(loaded.fileName(), good);
    }

    // A page set up too small for the bands (the preview's page set-up) is refused at layout.
    void pageTooSmallForBands()
    {
        auto set = rows();
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        Template t = listTemplate();
        // Height 40 leaves 30 between the margins, less than title 15 + header 6 + one row 6 +
        // footer 5 = 32.
        t.page.height = 40;
        r.setTemplate(t);
        ui::ScriptedMessages messages;
        QWidget owner;
        QVERIFY(!r.showReport(&owner));
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY2(messages.last().text.startsWith(QStringLiteral("报表模板无法排版：")), qPrintable(messages.last().text));
    }

    // Content wider than the paper is never cut: a landscape list set to portrait in the preview,
    // or an item placed beyond the page in the file, prints every column on the paper, shrunk,
    // and the user is told so.
    void contentWiderThanThePaperShrinks()
    {
        auto set = rows();
        QTemporaryDir dir;
        ui::ScriptedMessages messages;
        RecordingReportUi screens;
        QWidget owner;

        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(wideTemplate());
        // In landscape the 273 of columns fit, so nothing is said.
        QVERIFY(r.showReport(&owner));
        QVERIFY(messages.shown().isEmpty());
        ReportPreview preview(r);
        {
            ui::ScopedModalDriver driver([](QWidget& w) {
                auto* dialog = qobject_cast<PageSetupDialog*>(&w);
                QVERIFY(dialog);
                // Index 0 is portrait.
                dialog->orientation->setCurrentIndex(0); // 纵向
                dialog->accept();
            });
            preview.acPageSetup->trigger();
        }
        // Portrait A4 is 210 across; less 12 + 12 that leaves 186, and 186 / 273 ≈ 0.681 gives
        // 68%.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("报表内容宽 273 毫米，纸张在页边距之内只有 186 毫米：每页已按 68% 缩小打印，内容完整。")});
        QCOMPARE(messages.last().icon, ui::Icon::Information);
        const PreparedPages& portrait = preview.pages();
        QCOMPARE(portrait.pages.first().size, QSizeF(210, 297));
        const QStringList texts = allTexts(portrait);
        QVERIFY(texts.contains(QStringLiteral("25.50")));
        // The last row's quantity and the 337.50 sum are both still printed after the shrink.
        QVERIFY(texts.contains(QStringLiteral("337.50")));
        QStringList faults = faultsOnPaper(portrait, dir.filePath(QStringLiteral("portrait.pdf")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // An item 400 mm to the right in a template file: it loads, and prints on the paper.
        Template beyond = wideTemplate();
        // bands[1] is the master band, so the far item prints once in each of the 25 rows.
        beyond.bands[1].items << textItem(400, 0, 30, 7, QStringLiteral("远处"));
        Report saved;
        saved.setTemplate(beyond);
        saved.saveToFile(dir.filePath(QStringLiteral("beyond.rmf")));
        Report far;
        far.addDataset(QStringLiteral("rows"), set.get());
        QVERIFY(far.loadFromFile(dir.filePath(QStringLiteral("beyond.rmf")), &owner));
        messages.clear();
        QVERIFY(far.showReport(&owner));
        QCOMPARE(messages.shown().size(), 1);
        // The content reaches 400 + 30 = 430 across.
        QVERIFY2(messages.last().text.startsWith(QStringLiteral("报表内容宽 430 毫米")), qPrintable(messages.last().text));
        QCOMPARE(allTexts(far.preparedPages()).count(QStringLiteral("远处")), 25);
        faults = faultsOnPaper(far.preparedPages(), dir.filePath(QStringLiteral("beyond.pdf")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // What cannot be brought onto the paper is refused with a message: an item below its band
    // beyond the paper's edge; a page set-up the bands do not fit, which leaves the preview's
    // pages and the report's page as they were.
    void offThePaperIsRefused()
    {
        auto set = rows();
        ui::ScriptedMessages messages;
        RecordingReportUi screens;
        QWidget owner;
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        Template t = listTemplate();
        // bands[0] is the 15-high title; an item at 120 falls beyond the 80-high paper.
        t.bands[0].items << textItem(0, 120, 20, 5, QStringLiteral("掉在纸外"));
        r.setTemplate(t);
        QVERIFY(!r.showReport(&owner));
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("报表模板无法排版：“报表标题”栏的元素“掉在纸外”超出纸张的上下边缘，打印不出来")});
        // The refused layout opens no preview.
        QVERIFY(screens.calls.isEmpty());

        r.setTemplate(listTemplate());
        ReportPreview preview(r);
        const QStringList before = allTexts(preview.pages());
        messages.clear();
        {
            ui::ScopedModalDriver driver([](QWidget& w) {
                auto* dialog = qobject_cast<PageSetupDialog*>(&w);
                QVERIFY(dialog);
                // Height 40 is too small for the bands, so the page set-up is refused and nothing
                // changes.
                dialog->height->setValue(40);
                dialog->accept();
            });
            preview.acPageSetup->trigger();
        }
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY2(messages.last().text.startsWith(QStringLiteral("报表模板无法排版：")), qPrintable(messages.last().text));
        QCOMPARE(allTexts(preview.pages()), before);
        QCOMPARE(r.reportTemplate(), listTemplate());
    }

    // The preview reaches every page at any zoom: 末页, 下页 and the scroll bar, over more pages
    // than one widget's 16,777,215 pixels would hold, and paints the page it shows.
    void previewReachesEveryPage_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("300%") << 3.0;
        QTest::newRow("100%") << 1.0;
        QTest::newRow("page width") << 0.0;
        // The rows name the two last values: 0 for page width and -1 for whole page.
        QTest::newRow("whole page") << -1.0;
    }
    void previewReachesEveryPage()
    {
        QFETCH(double, zoom);
        // 30000 landscape A4 pages, each 210 high, each with one text naming its page.
        const int count = 30000;
        PreparedPages pages;
        for (int i = 0; i < count; ++i) {
            Primitive p;
            p.rect = QRectF(20, 20, 100, 10);
            p.text = QStringLiteral("第%1页").arg(i + 1);
            p.fontFamily = QStringLiteral("WenQuanYi Micro Hei");
            pages.pages << Page{QSizeF(297, 210), {p}};
        }
        ReportPreview preview(pages);
        preview.resize(1000, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setZoom(zoom);
        QAbstractScrollArea* view = preview.pagesView();
        if (zoom == 3.0)
            QVERIFY(double(count) * 210 * 3 * preview.logicalDpiY() / 25.4 > 16777215);

        preview.acLast->trigger();
        QCOMPARE(preview.pagesInSight().second, count - 1);
        const QImage shown = view->viewport()->grab().toImage();
        // A point in the middle column 40 px down, or the last row if the view is shorter, must
        // show the painted white page.
        const QPoint middle(shown.width() / 2, std::min(shown.height() - 1, 40));
        QCOMPARE(shown.pixelColor(middle), QColor(Qt::white));
        preview.acPrior->trigger();
        // 上页 from the last page brings an earlier page into sight.
        QVERIFY(preview.pagesInSight().first <= count - 2);
        preview.acFirst->trigger();
        QCOMPARE(preview.pagesInSight().first, 0);
        preview.acNext->trigger();
        QCOMPARE(preview.currentPage(), 1);
        QCOMPARE(preview.pagesInSight().first, 1);

        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QCOMPARE(preview.pagesInSight().second, count - 1);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        // Half the scroll range lands within 2 pages of the middle page.
        QVERIFY(std::abs(preview.currentPage() - count / 2) <= 2);
        // Another zoom keeps the page in sight.
        const int page = preview.currentPage();
        preview.setZoom(zoom == 3.0 ? 1.0 : 3.0);
        // A new zoom keeps the current page.
        QCOMPARE(preview.currentPage(), page);
        preview.goToPage(count - 1);
        QCOMPARE(preview.pagesInSight().second, count - 1);
    }

    // A missing file keeps the template and says nothing; ".rmf" is added to a bare name.
    void missingTemplate()
    {
        QTemporaryDir dir;
        Report r;
        r.setTemplate(listTemplate());
        r.saveToFile(dir.filePath(QStringLiteral("list.rmf")));
        Report loaded;
        ui::ScriptedMessages messages;
        QWidget owner;
        // "none" becomes none.rmf, which is not there: false, no message, and the template stays
        // empty.
        QVERIFY(!loaded.loadFromFile(dir.filePath(QStringLiteral("none")), &owner));
        QVERIFY(loaded.reportTemplate().isEmpty());
        QVERIFY(loaded.loadFromFile(dir.filePath(QStringLiteral("list")), &owner));
        QCOMPARE(loaded.fileName(), dir.filePath(QStringLiteral("list.rmf")));
        // A missing file after a good load keeps the loaded template.
        QVERIFY(!loaded.loadFromFile(dir.filePath(QStringLiteral("gone.rmf")), &owner));
        QCOMPARE(loaded.reportTemplate(), listTemplate());
        QVERIFY(messages.shown().isEmpty());
    }

    // A template is built through the designer's model, saved, loaded, and prepares the same pages.
    void designerRoundTrip()
    {
        auto set = rows();
        Report original;
        original.addDataset(QStringLiteral("rows"), set.get());
        DesignerModel model;
        model.setMainDataset(QStringLiteral("rows"));
        PageSetup page;
        page.width = 148;
        page.height = 210;
        page.landscape = true;
        model.setPage(page);
        const int data = model.addBand(BandKind::MasterData, 7);
        const int title = model.addBand(BandKind::Title, 20);
        // The title goes before the master band, which moves to index 1; hence data + 1 from here
        // on.
        QCOMPARE(title, 0); // placed before the master band
        const int summary = model.addBand(BandKind::Summary, 10);
        model.addItem(title, textItem(0, 0, 100, 10, QStringLiteral("送货清单")));
        Item name = textItem(0, 0, 50, 7, QStringLiteral("[rows.fName]"));
        name.frame = FrameAll;
        name.bold = true;
        name.align = Qt::AlignHCenter | Qt::AlignVCenter;
        const int nameAt = model.addItem(data + 1, name);
        Item qty = textItem(50, 0, 30, 7, QStringLiteral("[rows.fQty]"), QStringLiteral("0.0"));
        const int qtyAt = model.addItem(data + 1, qty);
        // The quantity item is moved and resized within the master band.
        model.setItemRect(data + 1, qtyAt, QRectF(55, 0.5, 35, 6));
        Item line;
        line.kind = ItemKind::Line;
        line.rect = QRectF(0, 1, 90, 0);
        line.lineWidth = 0.5;
        model.addItem(summary, line);
        model.addItem(summary, textItem(0, 2, 90, 7, QStringLiteral("[Sum(rows.fQty)] / [Line]")));
        // A mistake, then undone.
        model.removeItem(data + 1, nameAt);
        QCOMPARE(model.reportTemplate().bands[data + 1].items.size(), 1);
        model.undo();
        QCOMPARE(model.reportTemplate().bands[data + 1].items.size(), 2);
        // The quantity was the second item added, index 1, and is there again after the undo.
        QCOMPARE(model.reportTemplate().bands[data + 1].items[qtyAt].rect, QRectF(55, 0.5, 35, 6));

        QTemporaryDir dir;
        original.setTemplate(model.reportTemplate());
        original.saveToFile(dir.filePath(QStringLiteral("made.rmf")));
        Report loaded;
        loaded.addDataset(QStringLiteral("rows"), set.get());
        QVERIFY(loaded.loadFromFile(dir.filePath(QStringLiteral("made.rmf"))));
        QCOMPARE(loaded.reportTemplate(), model.reportTemplate());
        const QStringList expected = allTexts(original.prepare());
        QCOMPARE(allTexts(loaded.prepare()), expected);
        // A landscape 148 by 210 page prepares as 210 across and 148 down.
        QCOMPARE(loaded.preparedPages().pages.first().size, QSizeF(210, 148));
        QVERIFY(expected.contains(QStringLiteral("送货清单")));
        // The "0.0" format prints the last row's quantity as 25.5.
        QVERIFY(expected.contains(QStringLiteral("25.5")));
    }

    // The designer on screen: an item dragged with the mouse moves in the template; Delete and
    // undo; closing with changes asks to save them.
    void designerMouse()
    {
        Report r;
        Template t;
        t.insertBand(Band{BandKind::Title, 30, {}, {textItem(10, 5, 40, 8, QStringLiteral("拖动我"))}});
        r.setTemplate(t);
        ReportDesigner designer(r);
        designer.resize(1100, 700);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        designer.select(0, 0);
        QGraphicsView* view = designer.view();
        const QPointF inItem(10 * 4 + 40 + 10 * 4, 10 * 4 + 5 * 4 + 10); // left margin + item, scene px
        const QPoint from = view->mapFromScene(inItem);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        // The moves are sent as MouseMove events that carry the held left button, stepping 8
        // across and 4 down each time.
        for (int step = 1; step <= 5; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(step * 8, step * 4)), view->viewport()->mapToGlobal(QPointF(from + QPoint(step * 8, step * 4))),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view->viewport(), &move);
        }
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(40, 20));
        // A 40 by 20 pixel drag moves the item from (10, 5) to (20, 10), 4 pixels to each unit in
        // this view; QTRY waits for the model.
        QTRY_COMPARE(designer.model().reportTemplate().bands[0].items[0].rect, QRectF(20, 10, 40, 8));
        QCOMPARE(designer.selectedItem(), 0);
        designer.acDelete->trigger();
        QVERIFY(designer.model().reportTemplate().bands[0].items.isEmpty());
        designer.acUndo->trigger();
        QCOMPARE(designer.model().reportTemplate().bands[0].items.size(), 1);

        ui::ScriptedMessages messages;
        // No declines saving to a file, yet the report's own template keeps the moved item, as the
        // last check shows.
        messages.answer(ui::Button::No);
        designer.acClose->trigger();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("是否保存对报表模板的修改？")});
        QVERIFY(!designer.isVisible());
        QCOMPARE(r.reportTemplate().bands[0].items[0].rect, QRectF(20, 10, 40, 8));
    }

    // Prepared pages go into a compressed file and come back whole; a file of anything else is
    // refused. The preview finds texts across pages.
    void preparedPagesAndPreview()
    {
        auto set = rows();
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(listTemplate());
        const PreparedPages pages = r.prepare();
        const QByteArray saved = pages.save();
        // The saved pages are compressed to under 4000 bytes.
        QVERIFY(saved.size() < 4000);
        const PreparedPages back = PreparedPages::load(saved);
        QCOMPARE(back.count(), pages.count());
        QCOMPARE(allTexts(back), allTexts(pages));
        QCOMPARE(back.pages[2].items.last().rect, pages.pages[2].items.last().rect);
        // Data without the right content and saved data cut in half both throw rather than load.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PreparedPages::load(QByteArray("GPPR not really")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PreparedPages::load(saved.left(saved.size() / 2)));

        // The workbook's table: the header's titles, every row with its numbers, the sum.
        const PreparedPages::Table table = pages.table();
        QCOMPARE(table.headers, (QStringList{QStringLiteral("名称"), QStringLiteral("数量")}));
        QCOMPARE(table.rows.size(), 25);
        // A figure keeps its value and the format it printed with.
        const QVariant oneAndAHalf = QVariant::fromValue(xlsx::Number{1.5, QStringLiteral("0.00")});
        QCOMPARE(table.rows[0], (QVariantList{QStringLiteral("行01"), oneAndAHalf}));
        QCOMPARE(table.rows[24], (QVariantList{QStringLiteral("行25"), QVariant::fromValue(xlsx::Number{25.5, QStringLiteral("0.00")})}));
        QCOMPARE(table.sums.first().toString(), QStringLiteral("合计 337.50"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pages.rpp"));
        // The chooser returns the fixed path without a dialog; it is reset at the end.
        report::setFileChooser([&](QWidget*, const QString&, const QString&, bool) { return file; });
        ReportPreview preview(r);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.acSave->trigger();
        QVERIFY(QFile::exists(file));
        QVERIFY(preview.find(QStringLiteral("行20")));
        // 行20 lies on the third page, index 2: rows 1–7 are on page 0, 8–16 on page 1, and 17–25
        // on page 2.
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(!preview.find(QStringLiteral("没有这个")));
        const QString workbook = dir.filePath(QStringLiteral("pages"));
        // The workbook path is given bare, and ".xlsx" is added to it.
        ui::setSaveFileChooser([&](QWidget*, const QString&) { return workbook; });
        preview.acExcel->trigger();
        ui::setSaveFileChooser({});
        const QString sheet = xlsxread::part(workbook + QStringLiteral(".xlsx"));
        // The title's line above the headers, the rows, the sums.
        QCOMPARE(xlsxread::rowCount(sheet), 1 + 1 + 25 + 1);
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A1")).contains(QStringLiteral("标题 共4页")));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A2")).contains(QStringLiteral("名称")));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A3")).contains(QStringLiteral("行01")));
        // Row 1 is the title, row 2 the header, rows 3–27 the 25 rows; B27 holds 25.5 as a number.
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("B27")).contains(QStringLiteral("<v>25.5</v>")));
        // An empty preview loads the saved file; with no report behind it, page set-up stays
        // disabled.
        ReportPreview other(PreparedPages{});
        other.acLoad->trigger();
        QCOMPARE(allTexts(other.pages()), allTexts(pages));
        QVERIFY(!other.acPageSetup->isEnabled());
        report::setFileChooser({});
    }

    // The preview's workbook writes what was printed: a text field stays the text printed, however
    // much it looks like a number; a number field's figure is a number shown with the decimals and
    // separators it was printed with. The sums row keeps its caption and the summary's further
    // lines follow it, a label and the value beside it read as one.
    void workbookWritesWhatWasPrinted()
    {
        // Texts that look like numbers (a long zero-led code, "1E5", "1,000", "1000000") beside
        // real figures.
        connection_->execute(QStringLiteral("insert into print_temp (fID, fName, fSpec, fColor, fdw, fxh, fQty, fprice, fje, ftag) "
                                            "values (2, :n, :s, :c, :d, 7, :q, :p, :j, 'W')"),
                             {{"n", QStringLiteral("00012345678901234567")}, {"s", QStringLiteral("1E5")},
                              {"c", QStringLiteral("1,000")}, {"d", QStringLiteral("1000000")}, {"q", 2.5}, {"p", 0.5},
                              {"j", 1234567.5}});
        db::DataSet set(connection_.get());
        set.setSql(QStringLiteral("select fName, fSpec, fColor, fdw, fxh, fQty, fprice, fje from print_temp where ftag = 'W'"));
        struct Column {
            double x, w;
            const char* title;
            const char* text;
            const char* format;
        };
        const Column columns[] = {{0, 30, "订单号", "[rows.fName]", ""},       {30, 20, "规格", "[rows.fSpec]", ""},
                                  {50, 20, "颜色", "[rows.fColor]", ""},      {70, 20, "单位", "[rows.fdw]", ""},
                                  {90, 10, "序号", "[rows.fxh]", ""},         {100, 20, "数量", "[rows.fQty]", ""},
                                  {120, 20, "单价", "[rows.fprice]", "0.0000"}, {140, 40, "金额", "[rows.fje]", "#,##0.00"},
                                  {180, 15, "件数", "[rows.fQty] 件", ""}};
        Template t;
        t.mainDataset = QStringLiteral("rows");
        t.page.width = 200;
        t.page.height = 100;
        t.page.landscape = false;
        t.page.left = t.page.top = t.page.right = t.page.bottom = 2;
        Band header{BandKind::PageHeader, 6, {}, {}};
        Band rows{BandKind::MasterData, 6, {}, {}};
        for (const Column& c : columns) {
            header.items << textItem(c.x, 0, c.w, 6, QString::fromUtf8(c.title));
            rows.items << textItem(c.x, 0, c.w, 6, QString::fromUtf8(c.text), QString::fromUtf8(c.format));
        }
        Band summary{BandKind::Summary, 24, {}, {textItem(0, 0, 100, 6, QStringLiteral("合计")),
                                                 textItem(140, 0, 40, 6, QStringLiteral("[Sum(rows.fje)]"), QStringLiteral("#,##0.00")),
                                                 textItem(0, 8, 15, 6, QStringLiteral("备注：")),
                                                 textItem(15, 8, 100, 6, QStringLiteral("[remarks]")),
                                                 textItem(0, 16, 15, 6, QStringLiteral("制单：")),
                                                 textItem(15, 16, 30, 6, QStringLiteral("[maker]")),
                                                 textItem(60, 16, 30, 6, QStringLiteral("客户签收："))}};
        for (const Band& b : {header, rows, summary})
            t.insertBand(b);
        Report r;
        r.addDataset(QStringLiteral("rows"), &set);
        r.setTemplate(t);
        r.setVariable(QStringLiteral("remarks"), QStringLiteral("加急，勿压"));
        r.setVariable(QStringLiteral("maker"), QStringLiteral("张三"));
        const PreparedPages pages = r.prepare();
        QVERIFY(allTexts(pages).contains(QStringLiteral("1,234,567.50")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.xlsx"));
        ReportPreview(pages).saveWorkbook(path);
        const QString sheet = xlsxread::part(path);
        // Header, one data row, the sums row and the summary's two further lines: five rows.
        QCOMPARE(xlsxread::rowCount(sheet), 1 + 1 + 1 + 2);
        struct Expected {
            const char* ref;
            const char* text;   // a text cell
            const char* number; // else a number cell: its value and format
            const char* format;
        };
        // Text cells must be inline strings with the printed text; number cells carry the value
        // and the format they printed with.
        const Expected expected[] = {
            {"A2", "00012345678901234567", nullptr, nullptr}, {"B2", "1E5", nullptr, nullptr},
            {"C2", "1,000", nullptr, nullptr},                {"D2", "1000000", nullptr, nullptr},
            {"E2", nullptr, "7", "0"},                        {"F2", nullptr, "2.5", "0.00"},
            {"G2", nullptr, "0.5", "0.0000"},                 {"H2", nullptr, "1234567.5", "#,##0.00"},
            {"I2", "2.50 件", nullptr, nullptr},              {"A3", "合计", nullptr, nullptr},
            {"H3", nullptr, "1234567.5", "#,##0.00"},         {"A4", "备注：加急，勿压", nullptr, nullptr},
            {"A5", "制单：张三    客户签收：", nullptr, nullptr},
        };
        for (const Expected& e : expected) {
            const QString cell = xlsxread::cell(sheet, QString::fromLatin1(e.ref));
            if (e.text) {
                QVERIFY2(cell.contains(QStringLiteral("t=\"inlineStr\"")) && cell.contains(QStringLiteral(">%1</t>").arg(QString::fromUtf8(e.text))),
                         qPrintable(cell));
            } else {
                // A number cell has a value element and no type attribute.
                QVERIFY2(cell.contains(QStringLiteral("<v>%1</v>").arg(QString::fromLatin1(e.number))) && !cell.contains(QStringLiteral("t=\"")),
                         qPrintable(cell));
                QCOMPARE(xlsxread::numberFormatOf(path, cell), QString::fromLatin1(e.format));
            }
        }

        // Saved pages loaded again still know their figures.
        QCOMPARE(PreparedPages::load(pages.save()).table().rows, pages.table().rows);
    }

    // A template naming a dataset or field that is not there: an error box, no preview. A report
    // without pages opens no preview.
    void preparationFailures()
    {
        auto set = rows();
        RecordingReportUi screens;
        ui::ScriptedMessages messages;
        QWidget owner;
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        // With no template, nothing is prepared or said.
        QVERIFY(!r.showReport(&owner));
        QVERIFY(messages.shown().isEmpty());

        struct Case {
            const char* text;
            const char* message;
        };
        for (const Case& c : {Case{"[rows.nothing]", "报表模板引用了不存在的字段“rows.nothing”"},
                              Case{"[other.fName]", "报表模板引用了不存在的数据集“other”"}}) {
            Template t = listTemplate();
            // The title's one item is changed to name what is not there.
            t.bands[0].items[0].text = QString::fromUtf8(c.text);
            r.setTemplate(t);
            messages.clear();
            QVERIFY(!r.showReport(&owner));
            QCOMPARE(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        }
        // Neither failure opened a preview.
        QVERIFY(screens.calls.isEmpty());
    }

    // A preparation tells its progress at every page, and a stop leaves no pages: neither a
    // preview nor a print follows, nothing is said, and the next preparation runs whole.
    void preparationStops()
    {
        auto set = rows();
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(listTemplate());
        const QStringList whole = allTexts(r.prepare());

        struct Told {
            qint64 done, total;
            int pages;
        };
        QList<Told> told;
        // The callback gets the rows done, the row total and the pages so far; returning true lets
        // preparation go on.
        const QStringList again = allTexts(r.prepare([&](qint64 done, qint64 total, int pages) {
            told << Told{done, total, pages};
            return true;
        }));
        QCOMPARE(again, whole);
        QCOMPARE(told.first().done, 0);
        // Progress runs from 0 to all 25 rows.
        QCOMPARE(told.last().done, 25);
        QList<int> pages;
        for (const Told& t : told) {
            QCOMPARE(t.total, 25);
            pages << t.pages;
        }
        QCOMPARE(pages.first(), 1);
        // The page count runs from 1 to the final 4, and neither count goes down between calls.
        QCOMPARE(pages.last(), 4);
        for (int i = 1; i < told.size(); ++i)
            QVERIFY(told[i].done >= told[i - 1].done && told[i].pages >= told[i - 1].pages);

        RecordingReportUi screens;
        ui::ScriptedMessages messages;
        QWidget owner;
        for (int stopAt : {1, 3, 4}) {
            // Returns false once the page count reaches stopAt, stopping on the first, third or
            // fourth page.
            screens.preparation = [stopAt](qint64, qint64, int pages) { return pages < stopAt; };
            QVERIFY(!r.showReport(&owner));
            QVERIFY(!r.printReport(&owner));
            // A stopped preparation leaves no pages behind, for show and print alike.
            QVERIFY(r.preparedPages().isEmpty());
        }
        QVERIFY(screens.calls.isEmpty());
        QVERIFY(messages.shown().isEmpty());
        screens.preparation = {};
        // With the callback cleared, the next preparation runs whole and opens one preview with
        // the same texts.
        QVERIFY(r.showReport(&owner));
        QCOMPARE(screens.calls.size(), 1);
        QCOMPARE(allTexts(screens.calls[0].pages), whole);
    }

    // A workstation without a printer gets the print dialog set to write a PDF file, even where
    // the report prints without a dialog; the document's name is the job's and the PDF's title,
    // from the report and from its preview alike.
    void noPrinterWritesPdf()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        auto set = rows();
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(listTemplate());
        r.setDocumentName(QStringLiteral("送货单 SH202612140001"));
        r.showPrintDialog = false;
        QTemporaryDir dir;
        QStringList names;
        QString file;
        ui::ScopedModalDriver driver([&](QWidget& w) {
            auto* dialog = qobject_cast<QPrintDialog*>(&w);
            QVERIFY(dialog);
            QCOMPARE(dialog->printer()->outputFormat(), QPrinter::PdfFormat);
            // The dialog's PDF file is named after the document name.
            QVERIFY2(dialog->printer()->outputFileName().endsWith(QStringLiteral("/%1.pdf").arg(dialog->printer()->docName())), qPrintable(dialog->printer()->outputFileName()));
            names << dialog->printer()->docName();
            file = dir.filePath(QStringLiteral("note%1.pdf").arg(names.size()));
            dialog->accept(); // takes the file named in the dialog: another one here
            dialog->printer()->setOutputFileName(file);
        });
        ui::ScriptedMessages messages;
        QWidget owner;
        QVERIFY(r.printReport(&owner));
        QVERIFY(messages.shown().isEmpty());
        // The print dialog came up although showPrintDialog is false.
        QCOMPARE(names, QStringList{QStringLiteral("送货单 SH202612140001")});
        QVERIFY(reporttest::pdfText(file).contains(QStringLiteral("行25")));
        QCOMPARE(reporttest::pdfTitle(file), QStringLiteral("送货单 SH202612140001"));

        ReportPreview preview(r);
        // The preview's title is not the document name, yet its print uses the document name.
        QVERIFY(preview.windowTitle() != r.documentName());
        preview.acPrint->trigger();
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.last(), QStringLiteral("送货单 SH202612140001"));
        QCOMPARE(reporttest::pdfTitle(file), QStringLiteral("送货单 SH202612140001"));

        // Without a name of its own, a report is named by its template's title.
        Report plain;
        plain.addDataset(QStringLiteral("rows"), set.get());
        plain.setTemplate(listTemplate());
        QVERIFY(plain.printReport(&owner));
        // With no document name, the template title 清单 names the job.
        QCOMPARE(names.last(), QStringLiteral("清单"));
    }

    // A cell never cuts its value: a number too wide shrinks to one line, a text wraps and then
    // shrinks; the PDF's words all lie inside their cells and every cell shows its whole text.
    void valuesFitTheirCells()
    {
        Template t;
        t.page.width = 120;
        t.page.height = 60;
        t.page.left = t.page.top = t.page.right = t.page.bottom = 5;
        auto cell = [](double x, double y, double w, double h, const QString& text, Qt::Alignment align) {
            Item it = textItem(x, y, w, h, text);
            it.fontSize = 9;
            it.align = align | Qt::AlignVCenter;
            it.frame = FrameAll;
            return it;
        };
        // A long name used twice: on one line, and wrapping over two lines with a second
        // paragraph.
        const QString name = QStringLiteral("特级纯棉加厚防风保暖男式立领拉链夹克外套（冬季新款）配可拆卸连帽与内胆共五十个字符的名称");
        Band b{BandKind::Title, 50, {}, {
            cell(0, 0, 15, 6, QStringLiteral("9,999,999,999,999,999.99"), Qt::AlignRight),
            cell(15, 0, 12, 6, QStringLiteral("-99999999.9900"), Qt::AlignRight),
            cell(27, 0, 40, 6, name, Qt::AlignLeft),
            cell(67, 0, 20, 6, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789"), Qt::AlignLeft),
            cell(87, 0, 23, 6, QStringLiteral("SH202612140001"), Qt::AlignHCenter),
            cell(0, 10, 60, 12, name + QStringLiteral("\n第二段"), Qt::AlignLeft),
            cell(60, 10, 50, 6, QStringLiteral("短的"), Qt::AlignLeft),
            cell(60, 16, 50, 6, QStringLiteral("1.00"), Qt::AlignRight)}};
        t.insertBand(b);
        Report r;
        r.setTemplate(t);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fit.pdf"));
        r.prepare().writePdf(path);
        const QStringList faults = reporttest::wordsOutsideCells(r.preparedPages(), path);
        // Every word the PDF holds lies within its cell's frame.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        if (const QString keep = qEnvironmentVariable("GOODS_REPORT_PDF_DIR"); !keep.isEmpty())
            QFile::copy(path, keep + QStringLiteral("/fit.pdf"));
    }

    // The same pages in a PDF file: Chinese texts and numbers read back.
    void pdfFile()
    {
        auto set = rows();
        Report r;
        r.addDataset(QStringLiteral("rows"), set.get());
        r.setTemplate(listTemplate());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        r.prepare().writePdf(path);
        const QString text = reporttest::pdfText(path);
        // An empty text means pdftotext failed or is missing.
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) is needed to read the PDF back");
        QVERIFY(text.contains(QStringLiteral("标题 共4页")));
        QVERIFY(text.contains(QStringLiteral("行25")));
        QVERIFY(text.contains(QStringLiteral("4/4")));
        // A path in a folder that does not exist makes writePdf throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r.preparedPages().writePdf(dir.filePath(QStringLiteral("no/such/dir.pdf"))));
    }
};

GOODS_QT_TEST(ReportTest)
#include "ReportTest.moc"
