/*
 * Builds a small ERP database for the import tests and can write a data-link file that points at
 * it. createErpTables makes seven tables holding only the columns the import reads, and seedErp
 * fills them with vouchers, voucher lines, customer and product classes, customers, products and
 * units. ErpDatabase owns a TestDatabase, opens one connection to it and runs both functions in
 * that order, because seeding needs the tables. writeLink copies the test database's own link
 * properties and makes a relative SQLite data source absolute, so the link still works from
 * another working folder.
 */
#include "ErpFixture.h"

#include "DataLink.h"

#include <QDateTime>
#include <QDir>

namespace erptest {

namespace {

// Each statement creates one table. No table references another, so the order of the list does not
// matter.
const QStringList kTables = {
    "CREATE TABLE rdrecord (id INTEGER PRIMARY KEY, cwhcode VARCHAR(10), ccode VARCHAR(30), ddate TIMESTAMP,"
    " crdcode VARCHAR(5), cstcode VARCHAR(2), ccuscode VARCHAR(20), cmemo VARCHAR(60), cdefine10 VARCHAR(60),"
    " cSource VARCHAR(50), dveridate TIMESTAMP, cdefine14 VARCHAR(120))",
    "CREATE TABLE rdrecords (autoid INTEGER PRIMARY KEY, id INTEGER, cinvcode VARCHAR(20), inum NUMERIC(18,2),"
    " iquantity NUMERIC(18,2), iinvexchrate NUMERIC(18,4))",
    "CREATE TABLE Customer (cCusCode VARCHAR(20) PRIMARY KEY, cCusName VARCHAR(98), cCusAbbName VARCHAR(60),"
    " cCCCode VARCHAR(12), cCusAddress VARCHAR(50), cCusPostCode VARCHAR(10), cCusPhone VARCHAR(50),"
    " cCusFax VARCHAR(50), cCusDefine4 VARCHAR(50), ccusperson VARCHAR(50), cCusHand VARCHAR(50))",
    "CREATE TABLE Customerclass (cCCCode VARCHAR(12) PRIMARY KEY, cCCName VARCHAR(50))",
    "CREATE TABLE inventory (cinvcode VARCHAR(20) PRIMARY KEY, cinvccode VARCHAR(12), cinvname VARCHAR(50),"
    " cpuComUnitCode VARCHAR(35))",
    "CREATE TABLE InventoryClass (cinvccode VARCHAR(12) PRIMARY KEY, cinvcname VARCHAR(50))",
    "CREATE TABLE ComputationUnit (ccomunitcode VARCHAR(35) PRIMARY KEY, ccomunitname VARCHAR(20),"
    " ichangrate NUMERIC(18,4))",
};

// Builds a timestamp at a whole hour, 9:00 by default. day(3, 31, 23) is the last hour of the
// month and day(4, 1, 0) is the midnight right after it, so vouchers 4 and 7 sit on either side of
// the end of the range.
QVariant day(int month, int d, int hour = 9)
{
    // Returned as a QVariant so it can be bound as a parameter directly and stored in
    // Voucher::date.
    return QDateTime(QDate(2024, month, d), QTime(hour, 0));
}

// A null QVariant typed as QString, so the bound value is a typed NULL rather than an invalid
// variant. Used for vouchers that carry no mark in cdefine14.
QVariant none()
{
    return QVariant(QMetaType(QMetaType::QString));
}

} // namespace

void createErpTables(db::Connection& erp)
{
    // Every statement goes through the connection given, so the tables are created on whichever
    // engine that connection targets.
    for (const QString& sql : kTables)
        erp.execute(sql);
}

void seedErp(db::Connection& erp)
{
    // A typed null timestamp, written to dveridate for vouchers that are not verified.
    const QVariant noDate(QMetaType(QMetaType::QDateTime));
    // verified only decides whether dveridate gets the voucher's own date or noDate. mark goes to
    // cdefine14 unchanged.
    struct Voucher {
        int id;
        const char* source;
        const char* store;
        QVariant date;
        const char* customer;
        bool verified;
        QVariant mark;
    };
    // 1, 2, 4 and 8 are due (8 with trailing blanks); 3 is done already, 4 half done ('k');
    // 5 comes from another source, 6 from another warehouse, 7 lies outside March.
    const QList<Voucher> vouchers = {
        {1, "发货单", "07", day(3, 1), "C001", true, none()},
        {2, "发货单", "07", day(3, 2), "C002", false, none()},
        {3, "发货单", "07", day(3, 3), "C003", true, QStringLiteral("a")},
        {4, "发货单", "07", day(3, 31, 23), "C009", true, QStringLiteral("k")},
        {5, "其他出库", "07", day(3, 2), "C001", true, none()},
        {6, "发货单", "08", day(3, 2), "C001", true, none()},
        {7, "发货单", "07", day(4, 1, 0), "C001", true, none()},
        {8, "发货单  ", "07  ", day(3, 15), "C001", true, QStringLiteral("x")},
    };
    // crdcode '32' and cstcode '01' are the same on every voucher. ccode is FH plus the id padded
    // to four digits, so id 8 gives "FH0008" even though voucher 8's source and store carry
    // trailing blanks. Memo and cdefine10 are derived from the id, so every row differs.
    for (const Voucher& v : vouchers)
        erp.execute(QStringLiteral("INSERT INTO rdrecord (id, cwhcode, ccode, ddate, crdcode, cstcode, ccuscode, cmemo,"
                                   " cdefine10, cSource, dveridate, cdefine14) VALUES (:id, :store, :code, :date, '32',"
                                   " '01', :customer, :memo, :d10, :source, :verified, :mark)"),
                    {{"id", v.id},
                     {"store", QString::fromUtf8(v.store)},
                     {"code", QStringLiteral("FH%1").arg(v.id, 4, 10, QLatin1Char('0'))},
                     {"date", v.date},
                     {"customer", QString::fromUtf8(v.customer)},
                     {"memo", QStringLiteral("备注%1").arg(v.id)},
                     {"d10", QStringLiteral("D%1").arg(v.id)},
                     {"source", QString::fromUtf8(v.source)},
                     {"verified", v.verified ? v.date : noDate},
                     {"mark", v.mark}});
    // pieces is written to inum and quantity to iquantity. Every line gets an iinvexchrate of 10.
    struct Line {
        int autoid;
        int id;
        const char* product;
        double pieces;
        double quantity;
    };
    const QList<Line> lines = {{101, 1, "I001", 2, 20},  {102, 1, "I002", 1, 20}, {201, 2, "I003", 3, 3},
                               {301, 3, "I001", 1, 10},  {401, 4, "I009", 5, 5},  {501, 5, "I001", 1, 1},
                               {601, 6, "I001", 1, 1},   {701, 7, "I001", 1, 1},  {801, 8, "I001", 4, 40}};
    for (const Line& l : lines)
        erp.execute(QStringLiteral("INSERT INTO rdrecords (autoid, id, cinvcode, inum, iquantity, iinvexchrate)"
                                   " VALUES (:a, :id, :p, :n, :q, 10)"),
                    {{"a", l.autoid}, {"id", l.id}, {"p", QString::fromUtf8(l.product)}, {"n", l.pieces}, {"q", l.quantity}});
    // Classes: 01 is held locally; 0101 goes under it; 0201's parent 02 is not held locally.
    for (const auto& [code, name] : QList<std::pair<const char*, const char*>>{{"01", "华东"}, {"0101", "上海"}, {"0201", "北京"}})
        erp.execute(QStringLiteral("INSERT INTO Customerclass (cCCCode, cCCName) VALUES (:c, :n)"),
                    {{"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}});
    // cls is the customer's class code: C001 is under 0101, C002 under 0201 and C003 under 01.
    struct Customer {
        const char* code;
        const char* name;
        const char* shortName;
        const char* cls;
    };
    // C009 of voucher 4 is missing from the ERP.
    for (const Customer& c : QList<Customer>{{"C001", "上海一号贸易有限公司", "上海一号", "0101"},
                                             {"C002", "北京二号公司", "北京二号", "0201"},
                                             {"C003", "华东三号公司", "华东三号", "01"}})
        erp.execute(QStringLiteral("INSERT INTO Customer (cCusCode, cCusName, cCusAbbName, cCCCode, cCusAddress, cCusPostCode,"
                                   " cCusPhone, cCusFax, cCusDefine4, ccusperson, cCusHand) VALUES (:c, :n, :s, :k,"
                                   " :addr, '200000', :tel, :fax, :mobile, :person, :hand)"),
                    {{"c", QString::fromUtf8(c.code)},
                     {"n", QString::fromUtf8(c.name)},
                     {"s", QString::fromUtf8(c.shortName)},
                     {"k", QString::fromUtf8(c.cls)},
                     {"addr", QStringLiteral("地址") + QString::fromUtf8(c.code)},
                     {"tel", QStringLiteral("tel-") + QString::fromUtf8(c.code)},
                     {"fax", QStringLiteral("fax-") + QString::fromUtf8(c.code)},
                     {"mobile", QStringLiteral("mob-") + QString::fromUtf8(c.code)},
                     {"person", QStringLiteral("联系人") + QString::fromUtf8(c.code)},
                     {"hand", QStringLiteral("手机人")}});
    // The inventory classes repeat the customer pattern. 0102 has the prefix 01, while 0301's
    // prefix 03 has no local product type, so the test expects 0301 not to be created.
    for (const auto& [code, name] : QList<std::pair<const char*, const char*>>{{"01", "电器"}, {"0102", "空调"}, {"0301", "配件"}})
        erp.execute(QStringLiteral("INSERT INTO InventoryClass (cinvccode, cinvcname) VALUES (:c, :n)"),
                    {{"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}});
    // type is the inventory class code and unit is cpuComUnitCode. I003's unit U9 has a NULL rate.
    struct Product {
        const char* code;
        const char* type;
        const char* name;
        const char* unit;
    };
    // I009 of voucher 4 is missing from the ERP.
    for (const Product& p : QList<Product>{{"I001", "0102", "挂机空调", "U1"}, {"I002", "01", "电扇", "U2"},
                                           {"I003", "0301", "遥控器", "U9"}})
        erp.execute(QStringLiteral("INSERT INTO inventory (cinvcode, cinvccode, cinvname, cpuComUnitCode) VALUES (:c, :t, :n, :u)"),
                    {{"c", QString::fromUtf8(p.code)}, {"t", QString::fromUtf8(p.type)}, {"n", QString::fromUtf8(p.name)},
                     {"u", QString::fromUtf8(p.unit)}});
    // The rates are U1 10, U2 20, U3 0 (used by no product) and U9 NULL. The test expects product
    // factors of 10, 20 and 0, and only U1 and U2 in bill_zhxs.
    erp.execute(QStringLiteral("INSERT INTO ComputationUnit (ccomunitcode, ccomunitname, ichangrate) VALUES"
                               " ('U1', '件', 10), ('U2', '箱', 20), ('U3', '包', 0), ('U9', '个', NULL)"));
}

// Members are initialised in declaration order, and database_ is declared before connection_, so
// the database exists by the time connect() runs.
ErpDatabase::ErpDatabase() : connection_(database_.connect())
{
    // The tables must be created before seedErp inserts rows into them.
    createErpTables(*connection_);
    seedErp(*connection_);
}

// Every property is written back as key=value, joined by ';'. Only a key spelled exactly "data
// source" is rewritten, and only when the provider is SQLite. For example, "erp.db" in folder
// /tmp/t becomes "/tmp/t/erp.db", and QDir::absoluteFilePath leaves an already absolute path as it
// is.
void ErpDatabase::writeLink(const QString& path) const
{
    const db::DataLink link = db::DataLink::load(database_.udlPath());
    QStringList pairs;
    const auto props = link.properties();
    for (auto it = props.begin(); it != props.end(); ++it) {
        QString value = it.value();
        // The provider name is compared without regard to case.
        if (it.key() == QLatin1String("data source") && link.provider().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
            value = QDir(database_.folder()).absoluteFilePath(value);
        pairs << it.key() + u'=' + value;
    }
    // The properties come from a hash, so their order in the written file follows that hash.
    testsupport::writeDataLink(path, pairs.join(u';'));
}

} // namespace erptest
