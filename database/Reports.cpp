/*
 * Registers three report procedures in a db::Catalog, each with a handler that turns the
 * procedure's text parameters into SQL. A handler fills a Criteria, which collects fixed
 * conditions together with their bound values. It then joins them between a fixed SELECT and an
 * ORDER BY or GROUP BY tail, and hands the statement and binds to the ProcContext with return
 * value 0. The two delivery reports share one set of criteria over notes and their lines; the
 * returns report has its own.
 */
#include "Internal.h"

#include "Catalog.h"
#include "Database.h"
#include "Field.h"

#include <QDateTime>

using db::FieldType;
using db::ProcContext;
using db::ProcParamDef;

namespace database::detail {

// Builds on likePrefix, so the escaped text ends up between two % signs and matches anywhere in
// the column.
QString likeContains(const QString& text)
{
    return QLatin1Char('%') + likePrefix(text);
}

// The escaped text followed by one %, so the column must start with it; the LIKE conditions below
// append likeEscape after the placeholder.
QString likePrefix(const QString& text)
{
    return db::sql::likeLiteral(text) + QLatin1Char('%');
}

// An invalid or null value, and text that is empty after trimming, give an invalid QDate, which
// sets no bound. A QDateTime keeps only its date, a QDate is taken as is, and any other value is
// read as text through parseShortDate. Non-empty text that does not parse throws instead of
// returning an invalid date.
QDate reportDate(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    const QString text = value.toString().trimmed();
    const QDate date = parseShortDate(text);
    if (!date.isValid() && !text.isEmpty())
        throw db::unreadableDate(text);
    return date;
}

namespace {

// Conditions from fixed SQL fragments; the typed criteria only ever travel as bound values.
class Criteria {
public:
    explicit Criteria(const ProcContext& ctx) : ctx_(ctx) {}

    // The trimmed text of a parameter; empty means "no filter".
    QString value(const QString& param) const { return ctx_.text(param).trimmed(); }

    void add(const QString& condition) { where_ << condition; }
    // The bind is set by name, so two conditions with one bind name would share the last value;
    // each call site below passes a name of its own.
    void add(const QString& condition, const QString& bind, const QVariant& value)
    {
        where_ << condition;
        binds_[bind].value = value;
    }
    // Both sides are compared without trailing blanks, so a stored "A1  " matches a given "A1"; an
    // empty parameter adds nothing.
    void equal(const QString& param, const QString& column, const QString& bind)
    {
        const QString v = value(param);
        if (!v.isEmpty())
            add(QStringLiteral("rtrim(%1) = :%2").arg(column, bind), bind, v);
    }
    void contains(const QString& param, const QString& column, const QString& bind)
    {
        const QString v = value(param);
        if (!v.isEmpty())
            add(QStringLiteral("%1 LIKE :%2").arg(column, bind) + likeEscape, bind, likeContains(v));
    }
    // Anchored at the start: "P1" matches "P10" but not "XP1".
    void prefix(const QString& param, const QString& column, const QString& bind)
    {
        const QString v = value(param);
        if (!v.isEmpty())
            add(QStringLiteral("%1 LIKE :%2").arg(column, bind) + likeEscape, bind, likePrefix(v));
    }
    // Whole days, both ends included; an empty date sets no bound, and one that does not parse is
    // refused: dropping it would list every note instead of the period asked for.
    void dateRange(const QString& column)
    {
        const QDate start = dateOf(QStringLiteral("@startday"));
        const QDate end = dateOf(QStringLiteral("@Endday"));
        if (start.isValid())
            add(column + QStringLiteral(" >= :startDay"), QStringLiteral("startDay"),
                QDateTime(start, QTime(0, 0)));
        // The bound is the midnight after the end day, taken strictly: a note at 23:59 on the end
        // day is kept, and one at 00:00 the next day is not. A start alone or an end alone sets
        // only that side.
        if (end.isValid())
            add(column + QStringLiteral(" < :endNext"), QStringLiteral("endNext"),
                QDateTime(end.addDays(1), QTime(0, 0)));
    }

    QDate dateOf(const QString& param) const { return reportDate(ctx_.in(param)); }

    // With conditions a and b the text is the select, " WHERE a AND b", a space, then the tail;
    // with none, the WHERE part is left out.
    QString sql(const QString& select, const QString& tail) const
    {
        QString text = select;
        if (!where_.isEmpty())
            text += QStringLiteral(" WHERE ") + where_.join(QStringLiteral(" AND "));
        return text + QLatin1Char(' ') + tail;
    }
    const db::Params& binds() const { return binds_; }

private:
    const ProcContext& ctx_;
    QStringList where_;
    db::Params binds_;
};

// Lines are inner-joined to their note, so a note without lines never appears; a line whose
// customer or product row is missing still lists, with null names.
const QString kNoteLines = QStringLiteral(
    " FROM tSellOut m JOIN tSellOutSub s ON s.fID = m.fID"
    " LEFT JOIN tcustomer c ON c.fID = m.fCustomerID"
    " LEFT JOIN tProduct p ON p.fID = s.fResID");

// A null flag counts as FALSE. "2" keeps submitted notes that are not cancelled, "3" keeps
// unsubmitted notes whether cancelled or not, and "4" keeps cancelled ones.
const QString kSignedBack =
    QStringLiteral("COALESCE(m.fSubmitFlag, FALSE) = TRUE AND COALESCE(m.fCancelFlag, FALSE) = FALSE");
const QString kNotSignedBack = QStringLiteral("COALESCE(m.fSubmitFlag, FALSE) = FALSE");
const QString kVoided = QStringLiteral("COALESCE(m.fCancelFlag, FALSE) = TRUE");

void deliveryCriteria(Criteria& f)
{
    f.contains("@ddh", "m.fHandWorkNO", "ddh");
    // Any other @tag1, the empty one included, adds no status condition.
    const QString status = f.value("@tag1");
    if (status == QLatin1String("2"))
        f.add(kSignedBack);
    else if (status == QLatin1String("3"))
        f.add(kNotSignedBack);
    else if (status == QLatin1String("4"))
        f.add(kVoided);
    // By the customer's id: the notes are found through their customer index, not by a scan of
    // every line (codes may carry trailing blanks, so they are compared trimmed among the few
    // customers).
    const QString customer = f.value("@fKH");
    if (!customer.isEmpty())
        f.add(QStringLiteral("m.fCustomerID IN (SELECT k.fID FROM tcustomer k WHERE rtrim(k.fCode) = :kh)"),
              QStringLiteral("kh"), customer);
    f.equal("@fshch", "m.fShch", "shch");
    f.prefix("@fcpcode", "p.fCode", "cpcode");
    f.contains("@fcpname", "p.fName", "cpname");
    f.contains("@fspec", "p.fSpec", "guige");
    f.equal("@fywy", "m.fseller", "ywy");
    f.dateRange("m.fDate");
}

const QString kDeliveryDetails = QStringLiteral(
    "SELECT m.fNO AS fNO, c.fName AS fkhname, m.fHandWorkNO AS fHandWorkNO, m.fDate AS fDate,"
    " m.fseller AS fseller, m.fShch AS fShch, p.fName AS fName, p.fSpec AS fSpec, p.fColor AS fColor,"
    " p.fUnitsName AS fUnitsName, s.fQty AS fQty, s.fUnitPrice AS fUnitPrice, s.fMoney AS fMoney,"
    " m.fRemarks AS fRemarks, m.fMaker AS fMaker, m.fCancelFlag AS fCancelFlag, m.fSubmitUser AS fSubmitUser,"
    " m.fSubmitDate AS fSubmitDate, m.fSubmitFlag AS fSubmitFlag, p.fCode AS fCode, m.fID AS fID");

// Rows come in date, note number, note id and line order.
void deliveryDetails(ProcContext& ctx)
{
    Criteria f(ctx);
    deliveryCriteria(f);
    ctx.setResult(f.sql(kDeliveryDetails + kNoteLines, QStringLiteral("ORDER BY m.fDate, m.fNO, m.fID, s.fSubID")),
                  f.binds());
    ctx.setReturnValue(0);
}

// The unit price is money over quantity, rounded to 4 places, and 0.0 when the quantity sum is
// zero rather than a division. Lines of quantity 2 and 3 with money 10 and 18 give quantity 5,
// money 28 and price 5.6.
const QString kDeliveryTotals = QStringLiteral(
    "SELECT s.fResID AS fResID, c.fName AS \"客户名称\", p.fName AS \"品名\", p.fSpec AS \"规格\","
    " p.fColor AS \"颜色\", p.fUnitsName AS \"单位\","
    " ROUND(COALESCE(SUM(s.fQty), 0.0), 2) AS \"数量\","
    " CASE WHEN COALESCE(SUM(s.fQty), 0.0) = 0 THEN 0.0"
    "  ELSE ROUND(COALESCE(SUM(s.fMoney), 0.0) * 1.0 / SUM(s.fQty), 4) END AS \"单价\","
    " ROUND(COALESCE(SUM(s.fMoney), 0.0), 2) AS \"金额\"");

// Grouping by the customer and product ids keeps two customers of one name, or two products alike
// in every selected column, in separate rows.
void deliveryTotals(ProcContext& ctx)
{
    Criteria f(ctx);
    deliveryCriteria(f);
    ctx.setResult(f.sql(kDeliveryTotals + kNoteLines,
                        QStringLiteral("GROUP BY m.fCustomerID, c.fName, s.fResID, p.fCode, p.fName, p.fSpec,"
                                       " p.fColor, p.fUnitsName ORDER BY c.fName, m.fCustomerID, p.fCode, s.fResID")),
                  f.binds());
    ctx.setReturnValue(0);
}

// tPacking's barcode index is unique, so each return matches at most one packing row; a barcode
// that was never packed still lists, with a null box and product.
const QString kReturns = QStringLiteral(
    "SELECT k.fscpo AS fscpo, k.fboxno AS fboxno, r.fbarcode AS fbarcode, k.fDate AS fDate, c.fName AS fmc,"
    " r.ftkrq AS ftkrq, r.fRemarks AS fRemarks, r.ftkno AS ftkno, p.fCode AS FCPCODE, p.fName AS fName,"
    " p.fxs AS fxs, r.fQty AS fQty"
    " FROM tStockReturn r"
    " LEFT JOIN tPacking k ON k.fbarcode = r.fbarcode"
    " LEFT JOIN tProduct p ON p.fID = k.fProductID"
    " LEFT JOIN tcustomer c ON c.fID = r.fCustomerID");

// "2": the returns of the one box code, "3": of the one barcode, whatever else is given;
// anything else: every criterion.
void returnDetails(ProcContext& ctx)
{
    Criteria f(ctx);
    const QString mode = f.value("@tag1");
    if (mode == QLatin1String("2")) {
        // In mode "2" an empty @fxm is still bound rather than dropped; modes "2" and "3" set no
        // date range.
        f.add(QStringLiteral("rtrim(k.fboxno) = :box"), QStringLiteral("box"), f.value("@fxm"));
    } else if (mode == QLatin1String("3")) {
        f.add(QStringLiteral("rtrim(r.fbarcode) = :barcode"), QStringLiteral("barcode"), f.value("@ftm"));
    } else {
        f.contains("@fKH", "c.fName", "kh");
        f.prefix("@fscpo", "k.fscpo", "scpo");
        f.contains("@fpm", "p.fName", "pm");
        f.prefix("@fxm", "k.fboxno", "xm");
        f.prefix("@ftm", "r.fbarcode", "tm");
        f.dateRange("r.ftkrq");
    }
    ctx.setResult(f.sql(kReturns, QStringLiteral("ORDER BY r.ftkrq, r.ftkno, k.fboxno, r.fbarcode")), f.binds());
    ctx.setReturnValue(0);
}

QList<ProcParamDef> textParams(const QStringList& names)
{
    QList<ProcParamDef> list;
    for (const QString& n : names)
        list << ProcParamDef{n, db::ParamDirection::Input, FieldType::String, 0};
    return list;
}

} // namespace

// Both delivery procedures take the same parameter list, so their criteria match.
void registerReports(db::Catalog& catalog)
{
    const QStringList delivery = {"@ddh",    "@tag1",  "@fKH",  "@fshch",    "@fcpcode",
                                  "@fcpname", "@fspec", "@fywy", "@startday", "@Endday"};
    catalog.addProcedure({"RPT_CPFhmx", textParams(delivery), deliveryDetails});
    catalog.addProcedure({"RPT_CPshtj", textParams(delivery), deliveryTotals});
    catalog.addProcedure(
        {"RPT_tmtkmx",
         textParams({"@tag1", "@fKH", "@fscpo", "@fpm", "@fxm", "@ftm", "@startday", "@Endday"}),
         returnDetails});
}

} // namespace database::detail
