/*
 * Builds the SQL text that creates the schema's views and, for the SQLite engine only, the INSTEAD
 * OF triggers that make vCustomerOut and view_rdrecord2 writable. The tSellOut column list comes
 * from the table definitions in tables(), so vCustomerOut and its triggers follow that table's
 * columns. Imported voucher views reach customer and product columns through one correlated
 * subquery per column, matched on trimmed codes. viewNames recovers the view names from the SQLite
 * statement set, while viewAndResultNames is a hand-kept list of view, column and result names.
 */
#include "Internal.h"

#include "Database.h"

#include <QRegularExpression>

namespace database::detail {

namespace {

// Engine name that turns on the trigger statements; viewNames also asks for this set, because
// triggers never match its pattern and so add no names.
const QString kSqlite = QStringLiteral("SQLite");

// Flags that have a default in the table: a SQLite view applies no defaults, so its insert
// trigger does.
const QStringList kDefaultedFlags = {"fSubmitFlag", "fCancelFlag", "fBeCancel", "fFinishFlag"};

// Appends insert, update and delete triggers for vCustomerOut, each passing the write straight
// through to tSellOut. Rows are found by OLD.fID.
void customerOutTriggers(QStringList& out)
{
    // The column list, the VALUES list and the SET list are built from this one list in one pass,
    // so they pair by position.
    const QStringList cols = sellOutColumns();
    QStringList values;
    QStringList sets;
    for (const QString& c : cols) {
        // For the columns fID and fSubmitFlag this yields "NEW.fID, COALESCE(NEW.fSubmitFlag,
        // FALSE)", so an insert that leaves a flag out stores FALSE rather than NULL.
        values << (kDefaultedFlags.contains(c) ? QStringLiteral("COALESCE(NEW.%1, FALSE)").arg(c)
                                                : QStringLiteral("NEW.%1").arg(c));
        // Every listed column is written back, so an update through the view also rewrites columns
        // it did not change, using their unchanged NEW values.
        sets << QStringLiteral("%1 = NEW.%1").arg(c);
    }
    out << QStringLiteral("CREATE TRIGGER vCustomerOut_insert INSTEAD OF INSERT ON vCustomerOut BEGIN "
                          "INSERT INTO tSellOut (%1) VALUES (%2); END")
               .arg(cols.join(", "), values.join(", "));
    out << QStringLiteral("CREATE TRIGGER vCustomerOut_update INSTEAD OF UPDATE ON vCustomerOut BEGIN "
                          "UPDATE tSellOut SET %1 WHERE fID = OLD.fID; END")
               .arg(sets.join(", "));
    out << QStringLiteral("CREATE TRIGGER vCustomerOut_delete INSTEAD OF DELETE ON vCustomerOut BEGIN "
                          "DELETE FROM tSellOut WHERE fID = OLD.fID; END");
}

// Customer columns of an imported voucher, looked up by code; a subquery per column keeps the
// view over one table (so PostgreSQL can update ftag1 through it) and never multiplies rows.
QString customerColumn(const QString& column, const QString& alias)
{
    // Trimming both sides lets codes padded with trailing spaces match. ORDER BY fID LIMIT 1 takes
    // the lowest fID when a code is duplicated. With no match, the column is NULL and the voucher
    // row is still listed.
    return QStringLiteral("(SELECT c.%1 FROM tcustomer c WHERE rtrim(c.fCode) = rtrim(m.ccuscode) "
                          "ORDER BY c.fID LIMIT 1) AS %2")
        .arg(column, alias);
}

// Same lookup as customerColumn, but against tProduct by the detail row's cinvcode; it needs the
// alias s in the enclosing query.
QString productColumn(const QString& column, const QString& alias)
{
    return QStringLiteral("(SELECT p.%1 FROM tProduct p WHERE rtrim(p.fCode) = rtrim(s.cinvcode) "
                          "ORDER BY p.fID LIMIT 1) AS %2")
        .arg(column, alias);
}

} // namespace

// Columns come in definition order. If no table is named tSellOut, the result is an empty list.
QStringList sellOutColumns()
{
    for (const db::TableDef& t : tables()) {
        if (t.name == QLatin1String("tSellOut")) {
            QStringList cols;
            for (const db::ColumnDef& c : t.columns)
                cols << c.name;
            return cols;
        }
    }
    return {};
}

// Each view precedes any trigger on it, because a trigger needs its view to exist. Engines other
// than SQLite get the views alone.
QStringList viewStatements(const QString& engineName)
{
    QStringList out;

    out << QStringLiteral("CREATE VIEW vCustomerOut AS SELECT %1 FROM tSellOut").arg(sellOutColumns().join(", "));
    if (engineName == kSqlite)
        customerOutTriggers(out);

    out << QStringLiteral("CREATE VIEW vProduct AS "
                          "SELECT fID, fCode, fName, fSpec, fColor, fUnitsName, fTypeCode FROM tProduct");
    out << QStringLiteral("CREATE VIEW vCustomer AS SELECT fID, fCode, fAreaCode, fName FROM tcustomer");
    // NULL cancel and finish flags count as FALSE, so an order with neither flag set counts as
    // working.
    out << QStringLiteral("CREATE VIEW vSOWorking AS SELECT fID, fNO, fCustomerID, fDate, fShipDate FROM tSellOrder "
                          "WHERE COALESCE(fCancelFlag, FALSE) = FALSE AND COALESCE(fFinishFlag, FALSE) = FALSE");
    // The few vehicle numbers among all notes, each found by one step along the index of trimmed
    // numbers to the next greater one, instead of reading every note.
    out << QStringLiteral("CREATE VIEW VIEW_SHCH AS WITH RECURSIVE v(fShch) AS ("
                          "SELECT (SELECT rtrim(fShch) FROM tSellOut WHERE rtrim(fShch) > '' ORDER BY rtrim(fShch) LIMIT 1) "
                          "UNION ALL SELECT (SELECT rtrim(t.fShch) FROM tSellOut t WHERE rtrim(t.fShch) > v.fShch "
                          "ORDER BY rtrim(t.fShch) LIMIT 1) FROM v WHERE v.fShch IS NOT NULL) "
                          "SELECT fShch FROM v WHERE fShch IS NOT NULL");
    // The LEFT JOIN keeps packing rows whose product is missing, with NULL product columns. fCode
    // is exposed twice, once as fCode and once as FCPCODE.
    out << QStringLiteral("CREATE VIEW view_scsj AS SELECT k.fbarcode, k.fboxno, k.fscpo, p.fCode AS fCode, "
                          "p.fCode AS FCPCODE, p.fName AS fName, p.fSpec AS fSpec, p.fUnitsName AS fUnitsName, "
                          "p.fxs AS fxs, k.fnumer, k.fnumer AS fCurNum, k.fDate, k.fProductID "
                          "FROM tPacking k LEFT JOIN tProduct p ON p.fID = k.fProductID");
    // One row per detail line of rdrecords joined to its header. A detail without a header is left
    // out, and the name lookups never add rows.
    out << QStringLiteral("CREATE VIEW view_yyfhd AS SELECT m.id AS id, s.autoid AS autoid, m.ccode AS ccode, "
                          "m.ddate AS ddate, m.cwhcode AS cwhcode, m.ccuscode AS ccuscode, %1, "
                          "s.cinvcode AS cinvcode, %2, %3, %4, s.inum AS inum, s.iquantity AS iquantity, "
                          "m.bTransFlag AS bTransFlag "
                          "FROM rdrecords s JOIN rdrecord m ON m.id = s.id")
               .arg(customerColumn("fName", "fName"), productColumn("fName", "fcpmc"),
                    productColumn("fSpec", "fSpec"), productColumn("fUnitsName", "fUnitsName"));
    // One row per rdrecord header, with six customer columns each found by its own subquery.
    out << QStringLiteral("CREATE VIEW view_rdrecord2 AS SELECT m.id AS id, m.ccode AS ccode, m.ddate AS ddate, "
                          "m.ccuscode AS ccuscode, m.cwhcode AS cwhcode, m.cmemo AS cmemo, m.ftag1 AS ftag1, "
                          "m.bTransFlag AS bTransFlag, %1, %2, %3, %4, %5, %6 FROM rdrecord m")
               .arg(customerColumn("fName", "fName"), customerColumn("fFullName", "fFullName"),
                    customerColumn("fRelation", "fRelation"), customerColumn("fTel", "fTel"),
                    customerColumn("fFax", "fFax"), customerColumn("fAddress", "fAddress"));
    // Only ftag1 reaches rdrecord, so writing any other column of view_rdrecord2 on SQLite changes
    // nothing.
    if (engineName == kSqlite)
        out << QStringLiteral("CREATE TRIGGER view_rdrecord2_update INSTEAD OF UPDATE ON view_rdrecord2 BEGIN "
                              "UPDATE rdrecord SET ftag1 = NEW.ftag1 WHERE id = OLD.id; END");
    return out;
}

// For "CREATE VIEW vProduct AS ..." the pattern captures vProduct. Trigger statements do not start
// with CREATE VIEW and are skipped. The static pattern is compiled once.
QStringList viewNames()
{
    static const QRegularExpression created(QStringLiteral("^CREATE VIEW (\\w+) "));
    QStringList names;
    for (const QString& statement : viewStatements(kSqlite)) {
        const QRegularExpressionMatch m = created.match(statement);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

// Not derived from viewStatements, so a renamed view or result column must also be changed here by
// hand.
QStringList viewAndResultNames()
{
    return {
        // views
        "vCustomerOut", "vProduct", "vCustomer", "vSOWorking", "VIEW_SHCH", "view_scsj", "view_yyfhd",
        "view_rdrecord2", "fShch", "FCPCODE", "fUnitsName", "fxs", "fnumer", "fCurNum", "autoid", "ccode", "ddate",
        "cwhcode", "ccuscode", "cinvcode", "fcpmc", "inum", "iquantity", "cmemo",
        // procedure results
        "fkhname", "fQty", "fUnitPrice", "fMoney", "fResID", "fmc", "ftkrq", "ftkno", "fBeginQty", "fInQty", "fyrqty",
        "fOutQty", "fycqty", "fEndQty", "RETURN_VALUE",
    };
}

} // namespace database::detail
