#include "Internal.h"

#include "Catalog.h"
#include "Connection.h"
#include "Database.h"

#include <QDate>
#include <QDateTime>

using db::FieldType;
using db::ParamDirection;
using db::ProcContext;
using db::ProcParamDef;

namespace database::detail {

namespace {

// A number drawn must stay used up even when the caller rolls its transaction back: inside a
// transaction it is drawn on the second connection, which commits at once. A caller that has
// written under the engine's write lock would have that connection wait for its own commit, so
// the draw fails at once instead.
db::Connection& drawingConnection(db::Connection& c)
{
    if (!c.inTransaction())
        return c;
    if (!c.yieldWriteLock())
        throw db::DatabaseError(QStringLiteral("事务中已经写入数据，不能再取号：请在写入之前取号"));
    return c.sibling();
}

const QString kNextInNumber = QStringLiteral(
    "INSERT INTO tBillNumber (fBillType, fLast) VALUES (:billType, 1) "
    "ON CONFLICT (fBillType) DO UPDATE SET fLast = tBillNumber.fLast + 1 RETURNING fLast");

const QString kNextDayNumber = QStringLiteral(
    "INSERT INTO tBillDayNumber (fBillType, fDay, fLast) VALUES (:billType, :day, 1) "
    "ON CONFLICT (fBillType, fDay) DO UPDATE SET fLast = tBillDayNumber.fLast + 1 RETURNING fLast");

void getInNumber(ProcContext& ctx)
{
    const int billType = ctx.in("@BillType").toInt();
    const QVariant last = drawingConnection(ctx.connection()).scalar(kNextInNumber, {{"billType", billType}});
    ctx.setOut("@InNumber", last.toInt());
    ctx.setReturnValue(0);
}

// Delivery notes (bill type 2) read "SH" + date + daily sequence; other kinds "B<type>-" + the same.
void getOutNumber(ProcContext& ctx)
{
    const int billType = ctx.in("@BillType").toInt();
    const QDate today = QDate::currentDate();
    const int day = today.year() * 10000 + today.month() * 100 + today.day();
    const QVariant last =
        drawingConnection(ctx.connection()).scalar(kNextDayNumber, {{"billType", billType}, {"day", day}});
    const QString prefix = billType == 2 ? QStringLiteral("SH") : QStringLiteral("B%1-").arg(billType);
    ctx.setOut("@OutNumber", prefix + today.toString(QStringLiteral("yyyyMMdd"))
                                 + QStringLiteral("%1").arg(last.toInt(), 4, 10, QLatin1Char('0')));
    ctx.setReturnValue(0);
}

const QString kPartInBill =
    QStringLiteral("SELECT COUNT(*) FROM tBOM WHERE fParentID = :parent AND fPartID = :part");

// Every product whose bill holds the product, directly or further up; UNION stops at a cycle.
const QString kPartIsAncestor = QStringLiteral(
    "WITH RECURSIVE ancestors(id) AS ("
    " SELECT fParentID FROM tBOM WHERE fPartID = :parent"
    " UNION SELECT b.fParentID FROM tBOM b JOIN ancestors a ON b.fPartID = a.id)"
    " SELECT COUNT(*) FROM ancestors WHERE id = :part");

void bomPartCheck(ProcContext& ctx)
{
    const QVariant parent = ctx.in("@ParentID");
    const QVariant part = ctx.in("@PartID");
    ctx.setReturnValue(0);
    if (parent.isNull() || part.isNull() || !parent.isValid() || !part.isValid())
        return;
    const int parentId = parent.toInt();
    const int partId = part.toInt();
    db::Connection& c = ctx.connection();
    if (c.scalar(kPartInBill, {{"parent", parentId}, {"part", partId}}).toInt() > 0) {
        ctx.setReturnValue(1);
        return;
    }
    if (partId == parentId || c.scalar(kPartIsAncestor, {{"parent", parentId}, {"part", partId}}).toInt() > 0)
        ctx.setReturnValue(2);
}

// The stock held (tStoragetotal) is where the figures start: the closing quantity is today's stock
// less what moved after the period, the opening quantity the closing one less what moved in it.
// Movements count as stock goes: received and moved in add, issued and moved out take away.
const QString kStorageIO = QStringLiteral(
    "SELECT k.fProductID AS fProductID,"
    " ROUND(COALESCE(st.fCur, 0.0) - COALESCE(io.fAfter, 0.0) - COALESCE(io.fNet, 0.0), 2) AS fBeginQty,"
    " ROUND(COALESCE(io.fIn, 0.0), 2) AS fInQty,"
    " ROUND(COALESCE(io.fMovedIn, 0.0), 2) AS fyrqty,"
    " ROUND(COALESCE(io.fOut, 0.0), 2) AS fOutQty,"
    " ROUND(COALESCE(io.fMovedOut, 0.0), 2) AS fycqty,"
    " ROUND(COALESCE(st.fCur, 0.0) - COALESCE(io.fAfter, 0.0), 2) AS fEndQty"
    " FROM (SELECT fProductID FROM tStoragetotal WHERE fStorageID = :storage AND fProductID IS NOT NULL"
    "  UNION SELECT fProductID FROM tStorageIO WHERE fStorageID = :storage) k"
    " LEFT JOIN (SELECT fProductID, SUM(COALESCE(fCurQty, 0.0)) AS fCur FROM tStoragetotal"
    "  WHERE fStorageID = :storage GROUP BY fProductID) st ON st.fProductID = k.fProductID"
    " LEFT JOIN (SELECT fProductID,"
    "  SUM(CASE WHEN fDate >= :fromDate AND fDate < :toNext AND fIOType = 1 THEN fQty END) AS fIn,"
    "  SUM(CASE WHEN fDate >= :fromDate AND fDate < :toNext AND fIOType = 2 THEN fQty END) AS fMovedIn,"
    "  SUM(CASE WHEN fDate >= :fromDate AND fDate < :toNext AND fIOType = 3 THEN fQty END) AS fOut,"
    "  SUM(CASE WHEN fDate >= :fromDate AND fDate < :toNext AND fIOType = 4 THEN fQty END) AS fMovedOut,"
    "  SUM(CASE WHEN fDate >= :fromDate AND fDate < :toNext THEN fSigned END) AS fNet,"
    "  SUM(CASE WHEN fDate >= :toNext THEN fSigned END) AS fAfter"
    "  FROM (SELECT fProductID, fDate, fIOType, COALESCE(fQty, 0.0) AS fQty,"
    "   CASE WHEN fIOType IN (1, 2) THEN COALESCE(fQty, 0.0) WHEN fIOType IN (3, 4) THEN -COALESCE(fQty, 0.0)"
    "   ELSE 0.0 END AS fSigned"
    "   FROM tStorageIO WHERE fStorageID = :storage) m"
    "  GROUP BY fProductID) io ON io.fProductID = k.fProductID"
    " ORDER BY k.fProductID");

// Opening, period and closing quantities of one warehouse, whole days, both ends included. An end
// date before the start date is taken as given: the period then holds no movement. An empty date
// sets no bound; one that does not read as a date is refused.
void totalStorageIO(ProcContext& ctx)
{
    QDate begin = reportDate(ctx.in("@datBeginDate"));
    QDate end = reportDate(ctx.in("@datEndDate"));
    if (!begin.isValid())
        begin = QDate(1900, 1, 1);
    if (!end.isValid())
        end = QDate(9999, 12, 30);
    ctx.setResult(kStorageIO, {{"storage", ctx.in("@iStorageID").toInt()},
                               {"fromDate", QDateTime(begin, QTime(0, 0))},
                               {"toNext", QDateTime(end.addDays(1), QTime(0, 0))}});
    ctx.setReturnValue(0);
}

ProcParamDef param(const QString& name, FieldType type, ParamDirection direction = ParamDirection::Input,
                   int size = 0)
{
    return ProcParamDef{name, direction, type, size};
}

} // namespace

void registerProcedures(db::Catalog& catalog)
{
    catalog.addProcedure({"pGetInNumber",
                          {param("@BillType", FieldType::Integer),
                           param("@InNumber", FieldType::Integer, ParamDirection::Output)},
                          getInNumber});
    catalog.addProcedure({"pGetOutNumber",
                          {param("@BillType", FieldType::Integer),
                           param("@OutNumber", FieldType::FixedChar, ParamDirection::Output, 50)},
                          getOutNumber});
    catalog.addProcedure({"pBomPartChedk",
                          {param("@ParentID", FieldType::Integer), param("@PartID", FieldType::Integer)},
                          bomPartCheck});
    catalog.addProcedure({"pTotalStorageIO",
                          {param("@iStorageID", FieldType::Integer), param("@datBeginDate", FieldType::DateTime),
                           param("@datEndDate", FieldType::DateTime)},
                          totalStorageIO});
}

} // namespace database::detail
