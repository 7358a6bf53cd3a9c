#include "DatabaseTest.h"
#include "SqlText.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>

namespace {

// The ten criteria by name, passed in the order the report windows pass them; the status is
// "1" and every other criterion empty unless given.
struct Criteria {
    QMap<QString, QString> given;

    QVariantList args() const
    {
        QVariantList out;
        for (const char* name : {"ddh", "tag1", "fKH", "fshch", "fcpcode", "fcpname", "fspec", "fywy", "startday",
                                 "Endday"})
            out << given.value(QLatin1String(name), qstrcmp(name, "tag1") == 0 ? QStringLiteral("1") : QString());
        return out;
    }
};

// Four notes over three days and two customers, with products whose codes, names and
// sizes (fSpec) hold the pattern characters % and _ and a quote.
class DeliveryReportTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        const int k1 = addCustomer(QStringLiteral("C001"), QStringLiteral("客户一"));
        const int k2 = addCustomer(QStringLiteral("C002 "), QStringLiteral("客户二"));
        p1 = addProduct(QStringLiteral("AB-01"), QStringLiteral("螺丝"), QStringLiteral("M6"));
        p2 = addProduct(QStringLiteral("AB%02"), QStringLiteral("100%纯棉"), QStringLiteral("x_y"));
        p3 = addProduct(QStringLiteral("XY-03"), QStringLiteral("O'Brien"), QStringLiteral("10'"));

        addNote({1, "N1", k1, at(2024, 3, 1, 10), "PO-100", "张三", "粤A123", true, false});
        addNote({2, "N2", k2, at(2024, 3, 2, 0, 0, 0), "PO-200", "李四", "粤B456", false, false});
        addNote({3, "N3", k1, at(2024, 3, 3, 23, 59, 59), "PO-1%0", "张三", "", true, true});
        addNote({4, "N4", k2, at(2024, 2, 28, 12), "X_Y", "王五 ", "粤A123 ", false, false});
        addLine(1, p1, 2, 1.5, 3);
        addLine(1, p2, 1, 10, 10);
        addLine(2, p3, 3, 2, 6);
        addLine(3, p1, 1, 1.5, 1.5);
        addLine(4, p2, 5, 2, 10);
    }

    // "note/product code" of each row, in the order the procedure returns them.
    QStringList details(const Criteria& c)
    {
        const Rows rows = openProc(QStringLiteral("RPT_CPFhmx"), c.args());
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.at(r, "fNO").toString().trimmed() + u'/' + rows.at(r, "fCode").toString().trimmed();
        return out;
    }

    int p1 = 0, p2 = 0, p3 = 0;
};

TEST_F(DeliveryReportTest, DetailsReturnTheColumnsOfEveryLine)
{
    const Rows rows = openProc(QStringLiteral("RPT_CPFhmx"), Criteria{{{"tag1", "2"}}}.args());
    const QStringList expected = {"fNO",    "fkhname",    "fHandWorkNO", "fDate",       "fseller",     "fShch",
                                  "fName",  "fSpec",      "fColor",      "fUnitsName",  "fQty",        "fUnitPrice",
                                  "fMoney", "fRemarks",   "fMaker",      "fCancelFlag", "fSubmitUser", "fSubmitDate",
                                  "fSubmitFlag", "fCode", "fID"};
    ASSERT_EQ(rows.columns.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows.columns.at(i).toLower(), expected.at(i).toLower());

    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0, "fkhname").toString(), QStringLiteral("客户一"));
    EXPECT_EQ(rows.at(0, "fHandWorkNO").toString(), QStringLiteral("PO-100"));
    EXPECT_EQ(rows.at(0, "fDate").toDateTime(), at(2024, 3, 1, 10));
    EXPECT_EQ(rows.at(0, "fName").toString(), QStringLiteral("螺丝"));
    EXPECT_EQ(rows.at(0, "fSpec").toString(), QStringLiteral("M6"));
    EXPECT_EQ(rows.at(0, "fColor").toString(), QStringLiteral("螺丝色"));
    EXPECT_EQ(rows.at(0, "fUnitsName").toString(), QStringLiteral("个"));
    EXPECT_DOUBLE_EQ(rows.at(0, "fQty").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(rows.at(0, "fUnitPrice").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(rows.at(0, "fMoney").toDouble(), 3.0);
    EXPECT_TRUE(rows.at(0, "fSubmitFlag").toBool());
    EXPECT_FALSE(rows.at(0, "fCancelFlag").toBool());
    EXPECT_EQ(rows.at(0, "fID").toInt(), 1);
    EXPECT_EQ(rows.at(1, "fName").toString(), QStringLiteral("100%纯棉"));
}

TEST_F(DeliveryReportTest, DetailsFilterByEachCriterion)
{
    const QString march2 = QLocale::system().toString(QDate(2024, 3, 2), QLocale::ShortFormat);
    const QStringList all = {"N4/AB%02", "N1/AB-01", "N1/AB%02", "N2/XY-03", "N3/AB-01"};
    const struct {
        const char* what;
        Criteria criteria;
        QStringList expected;
    } cases[] = {
        {"nothing given", {}, all},
        {"blanks are no filter",
         {{{"ddh", " "}, {"fKH", " "}, {"fshch", " "}, {"fcpcode", " "}, {"fcpname", " "}, {"fspec", " "},
           {"fywy", " "}, {"startday", " "}, {"Endday", " "}}},
         all},
        {"unknown status is all", {{{"tag1", "x"}}}, all},
        {"signed back, not voided", {{{"tag1", "2"}}}, {"N1/AB-01", "N1/AB%02"}},
        {"not signed back", {{{"tag1", "3"}}}, {"N4/AB%02", "N2/XY-03"}},
        {"voided", {{{"tag1", "4"}}}, {"N3/AB-01"}},
        {"customer code", {{{"fKH", "C001"}}}, {"N1/AB-01", "N1/AB%02", "N3/AB-01"}},
        {"stored code with trailing blank", {{{"fKH", "C002"}}}, {"N4/AB%02", "N2/XY-03"}},
        {"customer code is not a prefix", {{{"fKH", "C00"}}}, {}},
        {"vehicle", {{{"fshch", "粤A123"}}}, {"N4/AB%02", "N1/AB-01", "N1/AB%02"}},
        {"product code begins with", {{{"fcpcode", "AB"}}}, {"N4/AB%02", "N1/AB-01", "N1/AB%02", "N3/AB-01"}},
        {"product code is not searched inside", {{{"fcpcode", "B"}}}, {}},
        {"% in a code is literal", {{{"fcpcode", "AB%"}}}, {"N4/AB%02", "N1/AB%02"}},
        {"product name contains", {{{"fcpname", "纯棉"}}}, {"N4/AB%02", "N1/AB%02"}},
        {"% alone is literal", {{{"fcpname", "%"}}}, {"N4/AB%02", "N1/AB%02"}},
        {"quote is literal", {{{"fcpname", "'"}}}, {"N2/XY-03"}},
        {"_ is literal", {{{"fspec", "_"}}}, {"N4/AB%02", "N1/AB%02"}},
        {"the escape character is literal", {{{"fcpname", "!"}}}, {}},
        {"a backslash is literal", {{{"fcpname", "\\"}}}, {}},
        {"fspec with quote", {{{"fspec", "10'"}}}, {"N2/XY-03"}},
        {"salesman", {{{"fywy", "张三"}}}, {"N1/AB-01", "N1/AB%02", "N3/AB-01"}},
        {"salesman must be whole", {{{"fywy", "张"}}}, {}},
        {"stored salesman with trailing blank", {{{"fywy", "王五"}}}, {"N4/AB%02"}},
        {"order number contains", {{{"ddh", "PO-1"}}}, {"N1/AB-01", "N1/AB%02", "N3/AB-01"}},
        {"order number with %", {{{"ddh", "1%"}}}, {"N3/AB-01"}},
        {"order number with _", {{{"ddh", "X_"}}}, {"N4/AB%02"}},
        {"day starting at midnight", {{{"startday", "2024-03-02"}, {"Endday", "2024-03-02"}}}, {"N2/XY-03"}},
        {"last second of the end day", {{{"startday", "2024/3/3"}, {"Endday", "2024/3/3"}}}, {"N3/AB-01"}},
        {"both ends included", {{{"startday", "2024-03-01"}, {"Endday", "2024.3.2"}}}, {"N1/AB-01", "N1/AB%02", "N2/XY-03"}},
        {"workstation short dates", {{{"startday", march2}, {"Endday", march2}}}, {"N2/XY-03"}},
        {"blank start sets no bound", {{{"startday", " "}, {"Endday", "2024-03-01"}}}, {"N4/AB%02", "N1/AB-01", "N1/AB%02"}},
        {"start only", {{{"startday", "2024-03-03"}}}, {"N3/AB-01"}},
        {"criteria combine", {{{"tag1", "2"}, {"fKH", "C001"}, {"fcpcode", "AB-"}}}, {"N1/AB-01"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(details(c.criteria), c.expected) << c.what;
}

// A date that does not read as one is refused, never taken as no bound: that would list every
// note instead of the period asked for. Both reports share the rule.
TEST_F(DeliveryReportTest, UnreadableDatesAreRefused)
{
    const QString huge(100000, u'9');
    for (const QString& procedure : {QStringLiteral("RPT_CPFhmx"), QStringLiteral("RPT_CPshtj")}) {
        for (const auto& [param, text] : {std::pair{"startday", QStringLiteral("?")},
                                          std::pair{"Endday", QStringLiteral("2024-02-30")},
                                          std::pair{"startday", huge}}) {
            Criteria c{{{"startday", "2024-03-01"}, {"Endday", "2024-03-02"}}};
            c.given[QLatin1String(param)] = text;
            try {
                openProc(procedure, c.args());
                ADD_FAILURE() << procedure.toStdString() << " took " << text.left(20).toStdString();
            } catch (const db::Exception& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("无法识别"))) << e.message().toStdString();
                EXPECT_LT(e.message().size(), 200);
            }
        }
    }
}

TEST_F(DeliveryReportTest, TotalsSumPerCustomerAndProduct)
{
    const int p4 = addProduct(QStringLiteral("Z-04"), QStringLiteral("赠品"));
    const int k3 = addCustomer(QStringLiteral("C003"), QStringLiteral("客户三"));
    addNote({5, "N5", k3, at(2024, 3, 4), "", "", "", true, false});
    addLine(5, p4, 0, 0, 0);
    addLine(5, p1, 3, 3.3333, 10);

    const Rows rows = openProc(QStringLiteral("RPT_CPshtj"), Criteria{}.args());
    const QStringList columns = {"fResID", "客户名称", "品名", "规格", "颜色", "单位", "数量", "单价", "金额"};
    ASSERT_EQ(rows.columns.size(), columns.size());
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_EQ(rows.columns.at(i).toLower(), columns.at(i).toLower());

    QMap<QString, QList<double>> byKey; // customer/product name -> quantity, price, amount
    for (int r = 0; r < rows.size(); ++r)
        byKey[rows.at(r, "客户名称").toString() + u'/' + rows.at(r, "品名").toString()] = {
            rows.at(r, "数量").toDouble(), rows.at(r, "单价").toDouble(), rows.at(r, "金额").toDouble()};
    const QMap<QString, QList<double>> expected = {
        {"客户一/螺丝", {3, 1.5, 4.5}},        {"客户一/100%纯棉", {1, 10, 10}},
        {"客户二/O'Brien", {3, 2, 6}},         {"客户二/100%纯棉", {5, 2, 10}},
        {"客户三/赠品", {0, 0, 0}},            {"客户三/螺丝", {3, 3.3333, 10}},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        ASSERT_TRUE(byKey.contains(it.key())) << it.key().toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(byKey[it.key()][i], it.value()[i], 1e-9) << it.key().toStdString() << " column " << i;
    }
    EXPECT_GT(rows.at(0, "fResID").toInt(), 0);
}

TEST_F(DeliveryReportTest, TotalsApplyTheSameCriteria)
{
    const Criteria c{{{"tag1", "2"}, {"startday", "2024-03-01"}, {"Endday", "2024-03-01"}}};
    const Rows rows = openProc(QStringLiteral("RPT_CPshtj"), c.args());
    ASSERT_EQ(rows.size(), 2);
    QStringList names = rows.texts("品名");
    names.sort();
    EXPECT_EQ(names, QStringList({"100%纯棉", "螺丝"}));
    double quantity = 0;
    for (int r = 0; r < rows.size(); ++r)
        quantity += rows.at(r, "数量").toDouble();
    EXPECT_DOUBLE_EQ(quantity, 3.0);
}

} // namespace

namespace {

// The plan of a statement with its parameters on either engine, one line per step. firstRows:
// as a list read in slices runs it, which on PostgreSQL is through a cursor planned for its first
// rows.
QString planOf(db::Connection& con, const QString& sql, const db::Params& params, bool firstRows = false)
{
    QStringList plan;
    if (testsupport::onPostgres()) {
        // The server plans a prepared statement only through PREPARE and EXPLAIN EXECUTE; the
        // values are the tests' own dates and texts. With these few rows the server would scan
        // every table, so scans are made dear.
        const db::sql::Positional positional = db::sql::toPositional(sql);
        QString numbered;
        int n = 0;
        for (const QChar ch : positional.text)
            numbered += ch == u'?' ? QStringLiteral("$%1").arg(++n) : QString(ch);
        QStringList values;
        for (const QString& name : positional.names) {
            const QVariant v = params.byName(name).value;
            QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                               : v.toString();
            values << u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
        }
        con.execute(QStringLiteral("SET enable_seqscan = off"));
        if (firstRows) {
            QString literal;
            int next = 0;
            for (const QChar ch : positional.text)
                literal += ch == u'?' ? values.value(next++) : QString(ch);
            QSqlQuery q = con.run(QStringLiteral("EXPLAIN DECLARE goods_plan NO SCROLL CURSOR FOR ") + literal);
            while (q.next())
                plan << q.value(0).toString();
        } else if (values.isEmpty()) {
            QSqlQuery q = con.run(QStringLiteral("EXPLAIN ") + sql);
            while (q.next())
                plan << q.value(0).toString();
        } else {
            con.execute(QStringLiteral("PREPARE goods_plan AS ") + numbered);
            QSqlQuery q = con.run(QStringLiteral("EXPLAIN EXECUTE goods_plan(%1)").arg(values.join(u',')));
            while (q.next())
                plan << q.value(0).toString();
            con.execute(QStringLiteral("DEALLOCATE goods_plan"));
        }
        con.execute(QStringLiteral("SET enable_seqscan = on"));
    } else {
        QSqlQuery q = con.run(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
        while (q.next())
            plan << q.value(3).toString();
    }
    return plan.join(u'\n');
}

QString reportPlan(db::Connection& con, const Criteria& c, bool firstRows = false)
{
    db::Params params;
    const QVariantList args = c.args();
    const QStringList names = {"@ddh", "@tag1", "@fKH", "@fshch", "@fcpcode", "@fcpname", "@fspec", "@fywy",
                               "@startday", "@Endday"};
    for (int i = 0; i < names.size(); ++i)
        params[names[i]].value = args[i];
    db::ProcContext context(con, params);
    db::Catalog::instance().procedure(QStringLiteral("RPT_CPFhmx"))->body(context);
    return planOf(con, context.resultSql(), context.resultParams(), firstRows);
}

} // namespace

// The month's notes are read through the date index and their lines through the covering index,
// so the report needs no sort on SQLite; on PostgreSQL the date index must at least be usable.
TEST_F(DeliveryReportTest, MonthIsReadThroughTheDateIndex)
{
    Criteria c;
    c.given = {{QStringLiteral("startday"), QStringLiteral("2024/3/1")}, {QStringLiteral("Endday"), QStringLiteral("2024/3/31")}};
    const QString text = reportPlan(*con, c);
    EXPECT_TRUE(text.contains(QStringLiteral("ix_tsellout_fdate_fno_fid"))) << qPrintable(text);
    if (!testsupport::onPostgres()) {
        EXPECT_TRUE(text.contains(QStringLiteral("COVERING INDEX ix_tselloutsub_fid_fsubid"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << qPrintable(text);
    }
}

// 送货明细 over every note, as the window reads it: the notes in report order from the date index,
// each note's lines from the covering index in line order, so the first rows come without every
// line being joined and sorted first (PostgreSQL may still order each note's few lines).
TEST_F(DeliveryReportTest, EveryNoteIsReadInReportOrderWithoutSortingAllLines)
{
    Criteria c;
    c.given = {{QStringLiteral("startday"), QStringLiteral("2000/1/1")}, {QStringLiteral("Endday"), QStringLiteral("2099/12/31")}};
    const QString text = reportPlan(*con, c, true);
    EXPECT_TRUE(text.contains(QStringLiteral("ix_tsellout_fdate_fno_fid"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ix_tselloutsub_fid_fsubid"))) << qPrintable(text);
    if (testsupport::onPostgres()) {
        // A step of the plan, not one of its details ("Sort Key: ...").
        static const QRegularExpression wholeResult(QStringLiteral("^\\s*(->\\s*)?(Sort|Hash( Left)? Join|Gather( Merge)?)\\s+\\("),
                                                    QRegularExpression::MultilineOption);
        EXPECT_FALSE(text.contains(wholeResult)) << qPrintable(text);
    } else {
        EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << qPrintable(text);
    }
}

// A customer's statement, a vehicle's or a salesman's notes are found through an index, not by
// reading every note; the lines of each through the covering index.
TEST_F(DeliveryReportTest, CustomerVehicleAndSalesmanAreFoundThroughAnIndex)
{
    const struct {
        const char* criterion;
        const char* value;
        const char* index;
    } cases[] = {
        {"fKH", "C002", "ix_tsellout_fcustomerid"},
        {"fshch", "粤A123", "ix_tsellout_rtrim_fshch"},
        {"fywy", "张三", "ix_tsellout_rtrim_fseller"},
    };
    for (const auto& c : cases) {
        const QString text = reportPlan(*con, Criteria{{{QString::fromUtf8(c.criterion), QString::fromUtf8(c.value)}}});
        EXPECT_TRUE(text.contains(QLatin1String(c.index))) << c.criterion << '\n' << qPrintable(text);
        if (!testsupport::onPostgres()) {
            EXPECT_TRUE(text.contains(QStringLiteral("COVERING INDEX ix_tselloutsub_fid_fsubid"))) << qPrintable(text);
        }
    }
}

// The vehicle list steps from one number to the next through the index of trimmed numbers.
TEST_F(DeliveryReportTest, VehicleListIsReadThroughItsIndex)
{
    const QString text = planOf(*con, QStringLiteral("SELECT fShch FROM VIEW_SHCH ORDER BY fShch"), {});
    EXPECT_TRUE(text.contains(QStringLiteral("ix_tsellout_rtrim_fshch"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN tSellOut"), Qt::CaseInsensitive)) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Seq Scan"))) << qPrintable(text);
}
