/*
 * Runs two report procedures on fixture data and checks their columns and figures. RPT_tmtkmx
 * lists returned barcodes with their packing, customer and product data. pTotalStorageIO gives
 * each product of one warehouse its opening, in, moved-in, out, moved-out and closing quantities
 * for a date window. Each SetUp fills tables through con, and the helpers turn rows into lists or
 * maps so that table-driven cases compare them whole.
 */
#include "DatabaseTest.h"

#include <QLocale>
#include <QMap>

namespace {

// Three returned barcodes in two boxes from two production orders.
class ReturnDetailsTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The last argument comes back as the report's fxs column, 1 for the air conditioner
        // checked below.
        const int fridge = addProduct(QStringLiteral("CP01"), QStringLiteral("冰箱"), {}, 2);
        const int aircon = addProduct(QStringLiteral("CP02"), QStringLiteral("空调"), {}, 1);
        const int k1 = addCustomer(QStringLiteral("K1"), QStringLiteral("甲公司"));
        const int k2 = addCustomer(QStringLiteral("K2"), QStringLiteral("乙公司"));
        // Packs one barcode into a box under a production order. Every packing row is dated 5
        // January 2024 08:00, which the report returns as fDate.
        const auto pack = [&](const char* barcode, const char* box, const char* order, int product) {
            con->execute(QStringLiteral("INSERT INTO tPacking (fbarcode, fboxno, fscpo, fProductID, fnumer, fDate) "
                                        "VALUES (:b, :x, :o, :p, 1, :d)"),
                         {{"b", barcode}, {"x", box}, {"o", order}, {"p", product}, {"d", at(2024, 1, 5, 8)}});
        };
        pack("B001", "X1", "SC01", fridge);
        pack("B002", "X1", "SC01", fridge);
        pack("B003", "X2", "SC02", aircon);
        const auto back = [&](const char* no, const QDateTime& day, const char* barcode, int customer,
                              const char* remarks) {
            con->execute(QStringLiteral("INSERT INTO tStockReturn (ftkno, ftkrq, fbarcode, fCustomerID, fQty, fRemarks) "
                                        "VALUES (:n, :d, :b, :c, 1, :r)"),
                         {{"n", no}, {"d", day}, {"b", barcode}, {"c", customer}, {"r", remarks}});
        };
        // TK01 carries both barcodes of box X1 for K1. TK02 is K2's single return and the only one
        // with a remark.
        back("TK01", at(2024, 3, 1, 9), "B001", k1, "");
        back("TK01", at(2024, 3, 1, 9), "B002", k1, "");
        back("TK02", at(2024, 3, 5, 16), "B003", k2, "破损");
    }

    // tag1, fKH, fscpo, fpm, fxm, ftm, startday, Endday
    QStringList barcodes(const QStringList& args)
    {
        // Keeps only the fbarcode column, in the order the rows come back. QStringList equality is
        // order-sensitive, so the expected lists rely on that order.
        return openProc(QStringLiteral("RPT_tmtkmx"), QVariantList(args.begin(), args.end())).texts("fbarcode");
    }
};

TEST_F(ReturnDetailsTest, ReturnsTheColumnsOfTheReturnedBarcodes)
{
    const Rows rows = openProc(QStringLiteral("RPT_tmtkmx"), {"1", "", "", "", "", "", "", ""});
    const QStringList expected = {"fscpo", "fboxno", "fbarcode", "fDate", "fmc",   "ftkrq",
                                  "fRemarks", "ftkno", "FCPCODE", "fName", "fxs", "fQty"};
    ASSERT_EQ(rows.columns.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows.columns.at(i).toLower(), expected.at(i).toLower());
    // Row 2 is B003, whose customer, order, box, product, remark and note all differ from the
    // first two rows, so a wrong join shows up.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(2, "fscpo").toString(), QStringLiteral("SC02"));
    EXPECT_EQ(rows.at(2, "fboxno").toString(), QStringLiteral("X2"));
    EXPECT_EQ(rows.at(2, "fDate").toDateTime(), at(2024, 1, 5, 8));
    EXPECT_EQ(rows.at(2, "fmc").toString(), QStringLiteral("乙公司"));
    EXPECT_EQ(rows.at(2, "ftkrq").toDateTime(), at(2024, 3, 5, 16));
    EXPECT_EQ(rows.at(2, "fRemarks").toString(), QStringLiteral("破损"));
    EXPECT_EQ(rows.at(2, "ftkno").toString(), QStringLiteral("TK02"));
    EXPECT_EQ(rows.at(2, "FCPCODE").toString(), QStringLiteral("CP02"));
    EXPECT_EQ(rows.at(2, "fName").toString(), QStringLiteral("空调"));
    EXPECT_DOUBLE_EQ(rows.at(2, "fxs").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(rows.at(2, "fQty").toDouble(), 1.0);
}

TEST_F(ReturnDetailsTest, SelectsByCriteriaOrByOneBoxOrOneBarcode)
{
    const QStringList all = {"B001", "B002", "B003"};
    // A single space counts as no criterion. Tag 2 reads only the box code and tag 3 only the
    // barcode, each matched whole: "X" finds nothing though both boxes begin with it. "甲" alone
    // selects K1's returns, and the return-day range includes both ends.
    const struct {
        const char* what;
        QStringList args;
        QStringList expected;
    } cases[] = {
        {"no criteria", {"1", "", "", "", "", "", "", ""}, all},
        {"blank criteria", {"1", " ", " ", " ", " ", " ", " ", " "}, all},
        {"customer name", {"1", "甲", "", "", "", "", "", ""}, {"B001", "B002"}},
        {"production order", {"1", "", "SC02", "", "", "", "", ""}, {"B003"}},
        {"product name", {"1", "", "", "空调", "", "", "", ""}, {"B003"}},
        {"box code", {"1", "", "", "", "X1", "", "", ""}, {"B001", "B002"}},
        {"barcode", {"1", "", "", "", "", "B003", "", ""}, {"B003"}},
        {"return day, both ends", {"1", "", "", "", "", "", "2024-03-05", "2024-03-05"}, {"B003"}},
        {"days without returns", {"1", "", "", "", "", "", "2024-03-02", "2024-03-04"}, {}},
        {"one box, other criteria ignored", {"2", "乙", "SC02", "空调", "X1", "B003", "2030-1-1", "2030-1-1"},
         {"B001", "B002"}},
        {"one box is the whole code", {"2", "", "", "", "X", "", "", ""}, {}},
        {"one barcode, other criteria ignored", {"3", "甲", "SC01", "冰箱", "X1", "B003", "2030-1-1", "2030-1-1"},
         {"B003"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(barcodes(c.args), c.expected) << c.what;
}

// Warehouse 1 holds bolts (111 today: +10 -4 in January, +5 +3 -2 -1 in February, +100 on 1 March),
// washers (50, never moved), gears (two stock rows, 3 and 4.5), a product whose stock row is empty,
// and nuts with no stock row that came and went in February. Warehouse 2 is not asked for.
class StockHeldTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        bolt = addProduct(QStringLiteral("P1"), QStringLiteral("螺栓"));
        washer = addProduct(QStringLiteral("P2"), QStringLiteral("垫圈"));
        gear = addProduct(QStringLiteral("P3"), QStringLiteral("齿轮"));
        empty = addProduct(QStringLiteral("P4"), QStringLiteral("空行"));
        nut = addProduct(QStringLiteral("P5"), QStringLiteral("螺母"));
        const int elsewhere = addProduct(QStringLiteral("P6"), QStringLiteral("别处"));
        // Gear gets two stock-held rows, which the report must add into 7.5.
        const auto stock = [&](int storage, int product, const QVariant& qty) {
            con->execute("INSERT INTO tStoragetotal (fStorageID, fProductID, fCurQty) VALUES (:s, :p, :q)",
                         {{"s", storage}, {"p", product}, {"q", qty}});
        };
        stock(1, bolt, 111);
        stock(1, washer, 50);
        stock(1, gear, 3);
        stock(1, gear, 4.5);
        // A typed null double binds as SQL NULL, so this product has a stock row with no quantity
        // and reports zeros.
        stock(1, empty, QVariant(QMetaType(QMetaType::Double)));
        stock(2, elsewhere, 9);
        // IO types 1 to 4 land in the in, moved-in, out and moved-out columns, as February's bolt
        // figures 5, 3, 2 and 1 show.
        const auto move = [&](int product, const QDateTime& when, int type, double qty, int storage = 1) {
            con->execute("INSERT INTO tStorageIO (fStorageID, fProductID, fDate, fIOType, fQty) VALUES (:s, :p, :d, :t, :q)",
                         {{"s", storage}, {"p", product}, {"d", when}, {"t", type}, {"q", qty}});
        };
        move(bolt, at(2024, 1, 10), 1, 10);
        move(bolt, at(2024, 1, 20), 3, 4);
        // Midnight on 1 February and 23:59:59 on 29 February fall inside February, while midnight
        // on 1 March does not, so the end day counts to its last second.
        move(bolt, at(2024, 2, 1, 0, 0, 0), 1, 5);
        move(bolt, at(2024, 2, 10), 2, 3);
        move(bolt, at(2024, 2, 15), 3, 2);
        move(bolt, at(2024, 2, 29, 23, 59, 59), 4, 1);
        move(bolt, at(2024, 3, 1, 0, 0, 0), 1, 100);
        // Nuts move but have no stock-held row, yet they appear in every report, with zeros where
        // nothing moved in the window.
        move(nut, at(2024, 2, 3), 1, 7.5);
        move(nut, at(2024, 2, 20), 3, 7.5);
        move(elsewhere, at(2024, 2, 3), 3, 9, 2);
    }

    // product id -> begin, in, moved in, out, moved out, end
    QMap<int, QList<double>> report(const QVariant& from, const QVariant& to)
    {
        // The ";1" suffix is SQL Server's numbered-procedure form. The columns test calls the
        // plain name.
        const Rows rows = openProc(QStringLiteral("pTotalStorageIO;1"), {1, from, to});
        QMap<int, QList<double>> out;
        for (int r = 0; r < rows.size(); ++r) {
            QList<double> q;
            for (const char* c : {"fBeginQty", "fInQty", "fyrqty", "fOutQty", "fycqty", "fEndQty"})
                q << rows.at(r, QString::fromLatin1(c)).toDouble();
            // A second row for one product would overwrite the first here. The row count of 5 in
            // the columns test shows that gear's two stock rows come back as one.
            out.insert(rows.at(r, "fProductID").toInt(), q);
        }
        return out;
    }

    // The system locale's short format, the text a workstation user would type.
    static QString shortDate(int y, int m, int d)
    {
        return QLocale::system().toString(QDate(y, m, d), QLocale::ShortFormat);
    }

    int bolt = 0, washer = 0, gear = 0, empty = 0, nut = 0;
};

TEST_F(StockHeldTest, ReturnsTheColumnsOfTheStockWindow)
{
    const Rows rows = openProc(QStringLiteral("pTotalStorageIO"), {1, shortDate(2024, 2, 1), shortDate(2024, 2, 29)});
    const QStringList columns = {"fProductID", "fBeginQty", "fInQty", "fyrqty", "fOutQty", "fycqty", "fEndQty"};
    ASSERT_EQ(rows.columns.size(), columns.size());
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(rows.columns.at(i).toLower(), columns.at(i).toLower());
    // The five warehouse 1 products, nuts included, without the warehouse 2 product.
    EXPECT_EQ(rows.size(), 5);
}

// Closing = stock held less what moved after the end date; opening = closing less the period's net.
// The washer and the gear never move (their stock held is their opening and closing in every period)
// and the empty product holds nothing: only the bolt and the nut change from case to case.
TEST_F(StockHeldTest, ClosingAndOpeningStartFromTheStockHeld)
{
    // End before start, 1 March to 1 February: bolt closing is 111 less what moved after 1
    // February (+3 -2 -1 +100), giving 11. No day lies in the period, so opening equals closing. A
    // blank start has no lower bound: in is 10 + 5, out is 4 + 2, and opening is 11 - (15 + 3 - 6
    // - 1) = 0.
    const struct {
        const char* what;
        QVariant from, to;
        QList<double> bolt, nut;
    } cases[] = {
        {"February, short-date text", shortDate(2024, 2, 1), shortDate(2024, 2, 29), {6, 5, 3, 2, 1, 11}, {0, 7.5, 0, 7.5, 0, 0}},
        {"February, date-times", at(2024, 2, 1), at(2024, 2, 29), {6, 5, 3, 2, 1, 11}, {0, 7.5, 0, 7.5, 0, 0}},
        {"one day: 1 March", shortDate(2024, 3, 1), shortDate(2024, 3, 1), {11, 100, 0, 0, 0, 111}, {0, 0, 0, 0, 0, 0}},
        {"before every movement", shortDate(2023, 12, 1), shortDate(2023, 12, 31), {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"after every movement", shortDate(2030, 1, 1), shortDate(2030, 1, 31), {111, 0, 0, 0, 0, 111}, {0, 0, 0, 0, 0, 0}},
        {"the whole history", shortDate(2024, 1, 1), shortDate(2024, 12, 31), {0, 115, 3, 6, 1, 111}, {0, 7.5, 0, 7.5, 0, 0}},
        {"end before start: no period", shortDate(2024, 3, 1), shortDate(2024, 2, 1), {11, 0, 0, 0, 0, 11}, {0, 0, 0, 0, 0, 0}},
        {"blank start: from the first movement", QStringLiteral(" "), shortDate(2024, 2, 29), {0, 15, 3, 6, 1, 11},
         {0, 7.5, 0, 7.5, 0, 0}},
    };
    const QList<double> washerHeld{50, 0, 0, 0, 0, 50}, gearHeld{7.5, 0, 0, 0, 0, 7.5}, nothing{0, 0, 0, 0, 0, 0};
    for (const auto& c : cases) {
        const QMap<int, QList<double>> got = report(c.from, c.to);
        // QMap keys come sorted by id, so this order holds only if ids rise in the order the
        // products were added.
        EXPECT_EQ(got.keys(), QList<int>({bolt, washer, gear, empty, nut})) << c.what;
        EXPECT_EQ(got.value(bolt), c.bolt) << c.what << " bolt";
        EXPECT_EQ(got.value(washer), washerHeld) << c.what << " washer";
        EXPECT_EQ(got.value(gear), gearHeld) << c.what << " gear";
        EXPECT_EQ(got.value(empty), nothing) << c.what << " empty";
        EXPECT_EQ(got.value(nut), c.nut) << c.what << " nut";
    }
}

// A date that does not read as one is refused with the reports' own message, never taken as no
// bound: that would report the whole history as the period asked for.
TEST_F(StockHeldTest, UnreadableDatesAreRefused)
{
    const QString february1 = shortDate(2024, 2, 1);
    const QString february29 = shortDate(2024, 2, 29);
    const struct {
        const char* what;
        QString from, to;
    } cases[] = {
        {"start is no date", QStringLiteral("?"), february29},
        {"end is no day of the calendar", february1, QStringLiteral("2024-02-30")},
        {"a long paste", QString(100000, u'9'), february29},
    };
    for (const auto& c : cases) {
        try {
            report(c.from, c.to);
            // ADD_FAILURE, not FAIL, so one wrongly accepted date does not skip the cases after
            // it.
            ADD_FAILURE() << c.what << ": rows came back";
        } catch (const db::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("日期“"))) << c.what;
            EXPECT_TRUE(e.message().contains(QStringLiteral("无法识别"))) << c.what;
            // The 100000-digit paste is not echoed back whole: the message stays under 200
            // characters.
            EXPECT_LT(e.message().size(), 200) << c.what;
        }
    }
}

// The stock held changes under the report (another workstation's save): the next run follows it.
TEST_F(StockHeldTest, FollowsTheStockHeldOfAnotherSession)
{
    std::unique_ptr<db::Connection> other = tdb.connect();
    other->execute("UPDATE tStoragetotal SET fCurQty = 60 WHERE fProductID = :p", {{"p", washer}});
    other->execute("INSERT INTO tStorageIO (fStorageID, fProductID, fDate, fIOType, fQty) VALUES (1, :p, :d, 1, 10)",
                   {{"p", washer}, {"d", at(2024, 2, 10)}});
    // February: closing is the new 60 with nothing after 29 February, and opening is 60 - 10 = 50.
    // January: closing is 60 less the 10 moved in on 10 February, which is 50.
    EXPECT_EQ(report(shortDate(2024, 2, 1), shortDate(2024, 2, 29)).value(washer), QList<double>({50, 10, 0, 0, 0, 60}));
    EXPECT_EQ(report(shortDate(2024, 1, 1), shortDate(2024, 1, 31)).value(washer), QList<double>({50, 0, 0, 0, 0, 50}));
}

} // namespace
