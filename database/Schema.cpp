/*
 * Describes the database's tables as data: database::tables() returns one TableDef per table, with
 * its columns, primary key, indexes and foreign keys, built fresh on each call. Small builders
 * make a ColumnDef of one type with a size and scale, and notNull and withDefault return a changed
 * copy, so they nest around a builder. Index names are derived from the table and its columns
 * unless given outright. The upgrade steps look tables and indexes up by these names, so renaming
 * one here changes what those steps find. Each table a foreign key refers to is listed before the
 * table that refers to it.
 */
#include "Database.h"

using db::ColType;
using db::ColumnDef;
using db::ForeignKeyDef;
using db::IndexDef;
using db::TableDef;

namespace {

// Size and scale default to 0; decimal passes its precision as the size.
ColumnDef col(const QString& name, ColType type, int size = 0, int scale = 0)
{
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.scale = scale;
    return c;
}

ColumnDef identity(const QString& name) { return col(name, ColType::Identity); }
ColumnDef integer(const QString& name) { return col(name, ColType::Integer); }
// Plain "text" without a width holds 20 characters.
ColumnDef text(const QString& name, int size = 20) { return col(name, ColType::Text, size); }
ColumnDef fixedChar(const QString& name, int size) { return col(name, ColType::FixedChar, size); }
ColumnDef decimal(const QString& name, int precision, int scale) { return col(name, ColType::Decimal, precision, scale); }
ColumnDef money(const QString& name) { return col(name, ColType::Money); }
ColumnDef boolean(const QString& name) { return col(name, ColType::Boolean); }
ColumnDef dateTime(const QString& name) { return col(name, ColType::DateTime); }
ColumnDef blob(const QString& name) { return col(name, ColType::Blob); }

// Works on a copy, so notNull(integer("fID")) yields a new column with the flag set.
ColumnDef notNull(ColumnDef c)
{
    c.notNull = true;
    return c;
}

// The default is SQL text, such as "FALSE" or "0", kept exactly as given.
ColumnDef withDefault(ColumnDef c, const QString& sql)
{
    c.defaultSql = sql;
    return c;
}

// The name is ix_, the table, then the columns joined by underscores, all in lower case. tSellOut
// with fDate, fNO and fID gives ix_tsellout_fdate_fno_fid, the name that upgrade step 2 looks for.
// Indexes over expressions such as rtrim(...) are named outright instead.
IndexDef index(const QString& table, const QStringList& columns, bool unique = false)
{
    return IndexDef{QStringLiteral("ix_%1_%2").arg(table, columns.join(u'_')).toLower(), columns, unique};
}

// A one-column key that refers to fID unless told otherwise; only tSellOutSub and tSellOrdersub
// pass cascade as true.
ForeignKeyDef references(const QString& column, const QString& table, const QString& refColumn = QStringLiteral("fID"),
                         bool cascade = false)
{
    return ForeignKeyDef{{column}, table, {refColumn}, cascade};
}

// Columns of a code tree (areas, product types).
QList<ColumnDef> codeTreeColumns()
{
    // fParentID defaults to 0; tArea and tProductType both use these columns, each with a unique
    // fCode index.
    return {identity("fID"),        withDefault(integer("fParentID"), "0"), text("fCode", 50),
            text("fParentCode", 50), text("fName", 50),                      text("fNotes", 200)};
}

// The note header; the view vCustomerOut shows every column but the three finish stamps.
TableDef sellOut()
{
    TableDef t;
    t.name = "tSellOut";
    t.columns = {
        notNull(integer("fID")),
        text("fNO"),
        integer("fCustomerID"),
        integer("fSOID"),
        text("fHandWorkNO"),
        decimal("fPaySum", 12, 2),
        decimal("fRemain", 12, 2),
        fixedChar("fOutType", 1),
        integer("fOutDepot"),
        integer("fSellDep"),
        dateTime("fDate"),
        text("fMaker"),
        withDefault(boolean("fSubmitFlag"), "FALSE"),
        dateTime("fSubmitDate"),
        text("fSubmitUser"),
        withDefault(boolean("fCancelFlag"), "FALSE"),
        dateTime("fCancelDate"),
        text("fCancelUser"),
        text("fCancelNO"),
        withDefault(boolean("fBeCancel"), "FALSE"),
        text("fShipper"),
        text("fRemarks", 100),
        text("fkhbh", 50),
        text("fseller", 50),
        text("fsellercode", 50),
        text("fShch", 50),
        withDefault(boolean("fFinishFlag"), "FALSE"),
        dateTime("fFinishDate"),
        text("fFinishUser"),
    };
    // fID is a plain non-null integer, not an identity column, and it is the key; the upgrade's
    // number check names this table's rows by it.
    t.primaryKey = {"fID"};
    // The delivery reports read notes by date in this order: no sort over the month's notes.
    t.indexes = {index(t.name, {"fDate", "fNO", "fID"}), index(t.name, {"fCustomerID"}), index(t.name, {"fNO"}),
                 // Vehicle and salesman may be stored with trailing blanks: the reports' criteria and
                 // the vehicle list compare them trimmed, through these.
                 IndexDef{QStringLiteral("ix_tsellout_rtrim_fshch"), {QStringLiteral("rtrim(fShch)")}, false},
                 IndexDef{QStringLiteral("ix_tsellout_rtrim_fseller"), {QStringLiteral("rtrim(fseller)")}, false}};
    t.foreignKeys = {references("fCustomerID", "tcustomer")};
    return t;
}

} // namespace

namespace database {

// Each call builds the whole list again. The upgrade calls it for every table lookup and walks it
// in this order when it remakes SQLite tables.
QList<TableDef> tables()
{
    QList<TableDef> list;

    {
        TableDef t;
        t.name = "tuser";
        t.columns = {notNull(text("fCode", 20)), text("fName", 50), text("fpwd", 200)};
        // Users are keyed by their code; the table has no identity column.
        t.primaryKey = {"fCode"};
        list << t;
    }
    {
        TableDef t;
        t.name = "tseller";
        // It has an identity column but no primary key; text("fNotes") takes the default width of
        // 20.
        t.columns = {identity("fID"), text("fCode", 50), text("fName", 50), text("fNotes")};
        list << t;
    }
    {
        TableDef t;
        t.name = "tArea";
        t.columns = codeTreeColumns();
        // Unique, so two areas cannot share a code; the same index guards product types below.
        t.indexes = {index(t.name, {"fCode"}, true)};
        list << t;
    }
    {
        TableDef t;
        t.name = "tProductType";
        t.columns = codeTreeColumns();
        t.indexes = {index(t.name, {"fCode"}, true)};
        list << t;
    }
    {
        TableDef t;
        t.name = "tCType";
        t.columns = {identity("fID"), text("fCode"), text("fName", 50)};
        list << t;
    }
    {
        TableDef t;
        t.name = "tcustomer";
        t.columns = {
            identity("fID"),
            text("fCode", 50),
            text("fName", 50),
            text("fFullName", 200),
            integer("fAreaID"),
            text("fAreaCode", 50),
            integer("fTypeID"),
            text("fAddress", 50),
            text("fPostCode", 50),
            text("fTel", 50),
            text("fFax", 50),
            text("fRelation", 50),
            text("fMobilePhone", 50),
            text("fPosition", 50),
            text("fEmail", 50),
            text("fTaxAccount", 50),
            text("fBank", 50),
            text("fBankAccount", 50),
            text("fHomePage", 200),
            text("fEnglishName", 188),
            text("fNotes", 200),
            money("fCreditMoney"),
            dateTime("fCreditDate"),
            dateTime("fBeginDate"),
            withDefault(boolean("fStatus"), "TRUE"),
            money("fOriginSum"),
            money("fRemain"),
            decimal("fMaxPaySum", 10, 2),
            decimal("fMaxRemain", 12, 2),
            decimal("fRate", 5, 2),
        };
        // The customer window refuses a code that another customer has.
        t.indexes = {index(t.name, {"fCode"}, true), index(t.name, {"fAreaCode"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "tUnits";
        // fName is required; ix_tunits_fname is the index that upgrade step 1 rebuilds without
        // uniqueness.
        t.columns = {identity("fID"), notNull(text("fName", 10)), text("fNotes", 200)};
        // Not unique: two units may bear the same name.
        t.indexes = {index(t.name, {"fName"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "tCompanyInfo";
        t.columns = {
            identity("fID"),
            text("fCompanyName", 100),
            text("fEnglishName", 200),
            text("fAddress", 200),
            text("fHomePage", 200),
            text("fTel", 50),
            text("fPostCode", 20),
            text("fLawMan", 50),
            text("fTaxAccout", 50),
            text("fBank", 100),
            text("fBankAccount", 50),
            text("fNatureMoney", 20),
            text("fDefaultPrice", 20),
            withDefault(boolean("fIsAutoAlarm"), "FALSE"),
            withDefault(boolean("fIsAudit"), "FALSE"),
            withDefault(boolean("fIsMultiMoney"), "FALSE"),
        };
        list << t;
    }
    {
        TableDef t;
        t.name = "tProduct";
        // fbarcode and fmodel are fixed-width; fStatus defaults to TRUE, while fIsPackage has no
        // default.
        t.columns = {
            identity("fID"),
            text("fCode", 50),
            text("fName", 50),
            text("fSpec", 50),
            text("fColor", 50),
            text("fEnglishName", 200),
            text("fLevel", 50),
            integer("fTypeID"),
            text("fTypeCode", 50),
            text("fUnitsName", 10),
            text("funitsname2"),
            decimal("fWholePrice", 10, 2),
            decimal("fRetailPrice", 10, 2),
            decimal("fPrePrice", 10, 2),
            decimal("fRefPrice", 10, 2),
            decimal("fMaxNum", 10, 2),
            decimal("fMinNum", 10, 2),
            decimal("fMaxSum", 10, 2),
            decimal("fMinSum", 10, 2),
            decimal("fCurNum", 10, 2),
            decimal("fCurSum", 10, 2),
            decimal("fInWayNum", 10, 2),
            decimal("fUsedNum", 10, 2),
            integer("fMethodOFPrice"),
            withDefault(boolean("fStatus"), "TRUE"),
            boolean("fIsPackage"),
            text("fNotes", 200),
            fixedChar("fbarcode", 20),
            fixedChar("fmodel", 30),
            decimal("fxs", 18, 2),
            decimal("Fstock", 18, 2),
            decimal("fMoney", 18, 2),
            integer("fdcf"),
        };
        // The product window does not check codes; the keys refuse a second product of a code,
        // also one that differs only by trailing blanks, which are no part of a code.
        t.indexes = {index(t.name, {"fCode"}, true),
                     IndexDef{QStringLiteral("ix_tproduct_rtrim_fcode"), {QStringLiteral("rtrim(fCode)")}, true},
                     index(t.name, {"fTypeCode"})};
        // Upgrade step 4 rebuilds ix_tproduct_fcode as unique and step 9 adds the trimmed-code
        // index. Each runs only after no two products are found sharing a trimmed code.
        list << t;
    }
    {
        TableDef t;
        t.name = "tBOM";
        // Each row links a parent product to a part, with a quantity that defaults to 1. Both ends
        // must be products, and each end has its own index, so the table can be read from either
        // side.
        t.columns = {identity("fID"), notNull(integer("fParentID")), notNull(integer("fPartID")),
                     withDefault(decimal("fQty", 10, 2), "1")};
        t.indexes = {index(t.name, {"fParentID"}), index(t.name, {"fPartID"})};
        t.foreignKeys = {references("fParentID", "tProduct"), references("fPartID", "tProduct")};
        list << t;
    }
    {
        TableDef t;
        t.name = "tProductImage";
        // fProductID is the key, so a product has at most one image.
        t.columns = {notNull(integer("fProductID")), blob("fImage")};
        t.primaryKey = {"fProductID"};
        t.foreignKeys = {references("fProductID", "tProduct")};
        list << t;
    }
    {
        TableDef t;
        t.name = "tProductTechnics";
        t.columns = {identity("fID"), integer("fProductID"), text("fFilePath", 200)};
        t.indexes = {index(t.name, {"fProductID"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "tStorage";
        t.columns = {identity("fID"), text("fCode", 50), text("fName", 50)};
        list << t;
    }
    // The note header comes from its own builder and stands before tSellOutSub, whose lines refer
    // to it.
    list << sellOut();
    {
        TableDef t;
        t.name = "tSellOutSub";
        t.columns = {
            identity("fSubID"),
            notNull(integer("fID")),
            integer("fResID"),
            decimal("fQty", 10, 2),
            decimal("fUnitPrice", 10, 2),
            decimal("fMoney", 18, 2),
            decimal("fSOQty", 10, 2),
            decimal("fPrePrice", 10, 4),
        };
        // Covering the reports' columns: a note's lines come from the index alone, in line order.
        t.indexes = {index(t.name, {"fID", "fSubID", "fResID", "fQty", "fUnitPrice", "fMoney"}),
                     index(t.name, {"fResID"})};
        // Lines refer to their note with cascade set, and to their product. The covering index
        // leads with fID, so it serves lookups by note as well.
        t.foreignKeys = {references("fID", "tSellOut", "fID", true), references("fResID", "tProduct")};
        list << t;
    }
    {
        TableDef t;
        t.name = "tAccountC";
        t.columns = {identity("fID"), integer("fCustomerID"), money("fPaySum"), money("fRemain")};
        t.indexes = {index(t.name, {"fCustomerID"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "tStoragetotal";
        t.columns = {identity("fID"), integer("fStorageID"), integer("fProductID"), decimal("fCurQty", 10, 2)};
        // Not unique: one storage and product pair may have several rows.
        t.indexes = {index(t.name, {"fStorageID", "fProductID"})};
        list << t;
    }
    {
        // Stock movements of a warehouse: 1 received, 2 moved in, 3 issued, 4 moved out.
        TableDef t;
        t.name = "tStorageIO";
        // Every column except the quantity and notes is required.
        t.columns = {identity("fID"),           notNull(integer("fStorageID")), notNull(integer("fProductID")),
                     notNull(dateTime("fDate")), notNull(integer("fIOType")),   decimal("fQty", 10, 2),
                     text("fNotes", 100)};
        t.indexes = {index(t.name, {"fStorageID", "fDate"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "print_temp";
        t.columns = {
            identity("fLineID"),
            integer("fID"),
            text("fName", 50),
            text("fSpec", 50),
            text("fColor", 50),
            text("fdw", 10),
            integer("fxh"),
            decimal("fQty", 10, 2),
            decimal("fprice", 10, 2),
            decimal("fje", 18, 2),
            text("ftag", 10),
        };
        // Indexed by tag, then id; each print row carries its own fLineID identity.
        t.indexes = {index(t.name, {"ftag", "fID"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "tSellOrder";
        // Orders carry the same submit, cancel and finish flags as notes, each defaulting to
        // FALSE.
        t.columns = {identity("fID"),
                     text("fNO"),
                     integer("fCustomerID"),
                     dateTime("fDate"),
                     dateTime("fShipDate"),
                     withDefault(boolean("fSubmitFlag"), "FALSE"),
                     withDefault(boolean("fCancelFlag"), "FALSE"),
                     withDefault(boolean("fFinishFlag"), "FALSE")};
        list << t;
    }
    {
        TableDef t;
        t.name = "tSellOrdersub";
        t.columns = {identity("fSubID"),          notNull(integer("fID")),    integer("fResID"),
                     decimal("fPQty", 10, 2),     decimal("fQty", 10, 2),     decimal("fOutQty", 10, 2),
                     decimal("fBackQty", 10, 2),  decimal("fUnitPrice", 10, 2)};
        t.indexes = {index(t.name, {"fID"})};
        // Order lines refer to their order with cascade set, as note lines do; fResID has no
        // foreign key here.
        t.foreignKeys = {references("fID", "tSellOrder", "fID", true)};
        list << t;
    }
    {
        // Packed barcodes from production: one row per barcode.
        TableDef t;
        t.name = "tPacking";
        t.columns = {identity("fID"),       text("fbarcode", 30), text("fboxno", 30),   text("fscpo", 30),
                     integer("fProductID"), decimal("fnumer", 10, 2), dateTime("fDate")};
        // The unique barcode index gives each barcode one packing row, which the returns report
        // relies on when it joins returns by barcode. Box numbers and dates are indexed but not
        // unique.
        t.indexes = {index(t.name, {"fbarcode"}, true), index(t.name, {"fboxno"}), index(t.name, {"fDate"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "tcptmrk";
        t.columns = {identity("fID"), text("fbarcode", 30), dateTime("fDate")};
        // Unlike tPacking, a barcode may appear here more than once.
        t.indexes = {index(t.name, {"fbarcode"})};
        list << t;
    }
    {
        // Finished goods returned to stock, barcode by barcode.
        TableDef t;
        t.name = "tStockReturn";
        t.columns = {identity("fID"),       text("ftkno", 30),      dateTime("ftkrq"),  text("fbarcode", 30),
                     integer("fCustomerID"), decimal("fQty", 10, 2), text("fRemarks", 100)};
        // ftkrq is the returns report's date range and first sort column; fbarcode is its join
        // column to tPacking.
        t.indexes = {index(t.name, {"ftkrq"}), index(t.name, {"fbarcode"})};
        list << t;
    }
    {
        // Local copies of the ERP's vouchers, one row per ERP voucher: an import run again after a
        // failure finds what it copied before.
        TableDef t;
        t.name = "rdrecord";
        // There is neither an identity column nor a primary key, so the upgrade's number check
        // names these rows by SQLite's rowid.
        t.columns = {integer("id"),        text("cwhcode", 10), text("ccode", 30),
                     dateTime("ddate"),    text("crdcode", 5),  text("cstcode", 2),
                     text("ccuscode", 20), text("cmemo", 60),   text("cdefine10", 60),
                     withDefault(boolean("ftag1"), "FALSE"),     withDefault(boolean("bTransFlag"), "FALSE")};
        // ix_rdrecord_id is made unique by upgrade step 3, once no repeated id is found.
        t.indexes = {index(t.name, {"id"}, true), index(t.name, {"ddate"})};
        list << t;
    }
    {
        TableDef t;
        t.name = "rdrecords";
        t.columns = {integer("autoid"),  integer("id"),           text("cinvcode", 20),
                     decimal("inum", 18, 2), decimal("iquantity", 18, 2), decimal("iinvexchrate", 18, 4)};
        // Many lines of a voucher share id, while autoid is unique; step 3 rebuilds
        // ix_rdrecords_autoid only once no autoid repeats.
        t.indexes = {index(t.name, {"id"}), index(t.name, {"autoid"}, true)};
        list << t;
    }
    {
        TableDef t;
        t.name = "bill_zhxs";
        // Upgrade step 5 makes the fCode index unique only after finding no codes shared once
        // trimmed.
        t.columns = {identity("id"), text("fCode", 20), text("fName", 20), decimal("fRate", 18, 4)};
        // One rate per ERP unit.
        t.indexes = {index(t.name, {"fCode"}, true)};
        list << t;
    }
    {
        // Counters of the numbering procedures.
        TableDef t;
        t.name = "tBillNumber";
        // One row per fBillType, which is the key.
        t.columns = {notNull(integer("fBillType")), notNull(integer("fLast"))};
        t.primaryKey = {"fBillType"};
        list << t;
    }
    {
        TableDef t;
        t.name = "tBillDayNumber";
        // Keyed by bill type and day together, so each type has one row per fDay.
        t.columns = {notNull(integer("fBillType")), notNull(integer("fDay")), notNull(integer("fLast"))};
        t.primaryKey = {"fBillType", "fDay"};
        list << t;
    }

    return list;
}

} // namespace database
