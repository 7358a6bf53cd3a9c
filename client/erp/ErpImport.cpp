/*
 * Copies delivery vouchers from the ERP connection into the local database, then fills local
 * master tables from the codes those vouchers name. run holds an ExclusiveRun for its whole body
 * and calls the steps in a fixed order. Vouchers come first, because customers and products are
 * found through the local rdrecord/rdrecords. Customers come before areas, since areas are wanted
 * from customers whose fAreaCode has no fAreaID. Products come before unit rates and types, which
 * update tProduct rows. Each step reads the ERP with bound parameters, writes locally inside a
 * TransactionScope and reports progress through step().
 */
#include "ErpImport.h"

#include "Connection.h"
#include "Decimal.h"
#include "ExclusiveRun.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// The ERP's outbound vouchers of the source 发货单 from warehouse 07 not yet marked done ('a').
const QString kErpVouchers = QStringLiteral(
    "SELECT id, cwhcode, ccode, ddate, crdcode, cstcode, ccuscode, cmemo, cdefine10 FROM rdrecord"
    " WHERE ddate >= :fromDay AND ddate < :afterDay AND rtrim(cSource) = :source AND rtrim(cwhcode) = :store"
    " AND COALESCE(cdefine14, 'b') <> 'a' ORDER BY id");
// This is the same query with one more filter, on a verification date. It must keep the same
// column order, because copyVouchers reads the columns by position.
const QString kErpVerifiedVouchers = QStringLiteral(
    "SELECT id, cwhcode, ccode, ddate, crdcode, cstcode, ccuscode, cmemo, cdefine10 FROM rdrecord"
    " WHERE ddate >= :fromDay AND ddate < :afterDay AND rtrim(cSource) = :source AND rtrim(cwhcode) = :store"
    " AND COALESCE(cdefine14, 'b') <> 'a' AND dveridate IS NOT NULL ORDER BY id");
// The column positions 0 to 5 are copied into kInsertLine in the same order.
const QString kErpLines = QStringLiteral(
    "SELECT autoid, id, cinvcode, inum, iquantity, iinvexchrate FROM rdrecords WHERE id = :id ORDER BY autoid");
// The voucher queries pass NULL through COALESCE as 'b'. Only this mark removes a voucher from
// later runs.
const QString kErpMarkDone = QStringLiteral("UPDATE rdrecord SET cdefine14 = 'a' WHERE id = :id");
// createCustomers reads these by position. Position 1 becomes fFullName, 3 fName, 2 fRelation, 4
// the area code and 8 the mobile phone.
const QString kErpCustomer = QStringLiteral(
    "SELECT cCusCode, cCusName, ccusperson, cCusAbbName, cCCCode, cCusAddress, cCusPhone, cCusFax, cCusDefine4"
    " FROM Customer WHERE rtrim(cCusCode) = :code");
const QString kErpCustomerClass = QStringLiteral("SELECT cCCCode, cCCName FROM Customerclass WHERE rtrim(cCCCode) = :code");
// By position, 1 becomes the type code, 2 the name and 3 the ERP unit that kProductFactors matches
// against bill_zhxs.
const QString kErpInventory = QStringLiteral(
    "SELECT cinvcode, cinvccode, cinvname, cpuComUnitCode FROM inventory WHERE rtrim(cinvcode) = :code");
const QString kErpInventoryClass = QStringLiteral(
    "SELECT cinvccode, cinvcname FROM InventoryClass WHERE rtrim(cinvccode) = :code");
// Units whose rate is zero or NULL are never copied, so they never yield a factor.
const QString kErpUnitRates = QStringLiteral(
    "SELECT ccomunitcode, ccomunitname, ichangrate FROM ComputationUnit WHERE COALESCE(ichangrate, 0) <> 0");

// These two counts make copying repeatable: a header or line already held locally is skipped.
const QString kVoucherHeld = QStringLiteral("SELECT COUNT(*) FROM rdrecord WHERE id = :id");
const QString kLineHeld = QStringLiteral("SELECT COUNT(*) FROM rdrecords WHERE autoid = :autoid");
const QString kInsertVoucher = QStringLiteral(
    "INSERT INTO rdrecord (id, cwhcode, ccode, ddate, crdcode, cstcode, ccuscode, cmemo, cdefine10)"
    " VALUES (:id, :cwhcode, :ccode, :ddate, :crdcode, :cstcode, :ccuscode, :cmemo, :cdefine10)");
const QString kInsertLine = QStringLiteral(
    "INSERT INTO rdrecords (autoid, id, cinvcode, inum, iquantity, iinvexchrate)"
    " VALUES (:autoid, :id, :cinvcode, :inum, :iquantity, :iinvexchrate)");

// Over the whole local copy, not only this run's vouchers.
const QString kMissingCustomers = QStringLiteral(
    "SELECT DISTINCT rtrim(ccuscode) FROM rdrecord WHERE rtrim(ccuscode) NOT IN"
    " (SELECT rtrim(fCode) FROM tcustomer WHERE fCode IS NOT NULL) ORDER BY 1");
// The code keys refuse a twin; one saved by a window since the missing codes were read is kept as it is.
const QString kInsertCustomer = QStringLiteral(
    "INSERT INTO tcustomer (fCode, fName, fFullName, fAreaCode, fAddress, fTel, fFax, fMobilePhone, fRelation)"
    " VALUES (:code, :name, :fullName, :area, :address, :tel, :fax, :mobile, :relation) ON CONFLICT DO NOTHING");
// Each customer is linked to the lowest tArea id with the same trimmed code. Customers whose area
// code matches no area keep the fAreaID they had.
const QString kCustomerAreas = QStringLiteral(
    "UPDATE tcustomer SET fAreaID = (SELECT MIN(b.fID) FROM tArea b WHERE rtrim(b.fCode) = rtrim(tcustomer.fAreaCode))"
    " WHERE EXISTS (SELECT 1 FROM tArea b WHERE rtrim(b.fCode) = rtrim(tcustomer.fAreaCode))");
// Both NULL and 0 count as unlinked; customers without an area code are never asked for.
const QString kAreasWanted = QStringLiteral(
    "SELECT DISTINCT rtrim(fAreaCode) FROM tcustomer WHERE COALESCE(fAreaID, 0) = 0 AND fAreaCode IS NOT NULL ORDER BY 1");
// MIN over no rows gives NULL, so a null result means no area holds the code. It is used both to
// skip held codes and to find the parent.
const QString kAreaId = QStringLiteral("SELECT MIN(fID) FROM tArea WHERE rtrim(fCode) = :code");
const QString kInsertArea = QStringLiteral(
    "INSERT INTO tArea (fCode, fName, fParentID, fParentCode) VALUES (:code, :name, :parentId, :parentCode)"
    " ON CONFLICT DO NOTHING");

const QString kMissingProducts = QStringLiteral(
    "SELECT DISTINCT rtrim(cinvcode) FROM rdrecords WHERE rtrim(cinvcode) NOT IN"
    " (SELECT rtrim(fCode) FROM tProduct WHERE fCode IS NOT NULL) ORDER BY 1");
// fTypeID and fxs start at 0 and are filled later by kProductTypes and kProductFactors.
const QString kInsertProduct = QStringLiteral(
    "INSERT INTO tProduct (fCode, fName, fTypeID, fUnitsName, fTypeCode, funitsname2, fStatus, fIsPackage, fxs)"
    " VALUES (:code, :name, 0, :units, :typeCode, :erpUnit, :status, :package, 0) ON CONFLICT DO NOTHING");
const QString kProductTypes = QStringLiteral(
    "UPDATE tProduct SET fTypeID = (SELECT MIN(b.fID) FROM tProductType b WHERE rtrim(b.fCode) = rtrim(tProduct.fTypeCode))"
    " WHERE EXISTS (SELECT 1 FROM tProductType b WHERE rtrim(b.fCode) = rtrim(tProduct.fTypeCode))");
// The rate table is replaced whole on every run, not merged.
const QString kClearRates = QStringLiteral("DELETE FROM bill_zhxs");
const QString kInsertRate =
    QStringLiteral("INSERT INTO bill_zhxs (fCode, fName, fRate) VALUES (:code, :name, :rate) ON CONFLICT DO NOTHING");
// At the factor's two decimals: SQLite keeps every decimal it is given, and the rate has four.
const QString kProductFactors = QStringLiteral(
    "UPDATE tProduct SET fxs = round((SELECT MIN(b.fRate) FROM bill_zhxs b WHERE rtrim(b.fCode) = rtrim(tProduct.funitsname2)), 2)"
    " WHERE COALESCE(fxs, 0) = 0 AND EXISTS (SELECT 1 FROM bill_zhxs b WHERE rtrim(b.fCode) = rtrim(tProduct.funitsname2))");
const QString kTypesWanted = QStringLiteral(
    "SELECT DISTINCT rtrim(fTypeCode) FROM tProduct WHERE COALESCE(fTypeID, 0) = 0 AND fTypeCode IS NOT NULL ORDER BY 1");
// This has the same null-means-absent rule as kAreaId.
const QString kTypeId = QStringLiteral("SELECT MIN(fID) FROM tProductType WHERE rtrim(fCode) = :code");
const QString kInsertType = QStringLiteral(
    "INSERT INTO tProductType (fCode, fName, fParentID, fParentCode) VALUES (:code, :name, :parentId, :parentCode)"
    " ON CONFLICT DO NOTHING");

// These filter the ERP vouchers; kNewProductUnit is the local unit given to every product created
// here.
const QString kSource = QStringLiteral("发货单");
const QString kStore = QStringLiteral("07");
const QString kNewProductUnit = QStringLiteral("台");

using Row = QVariantList;

// Every row is copied into a list of values by column position. Callers index columns by number
// and can run other statements while looping over the result.
QList<Row> rowsOf(QSqlQuery query)
{
    QList<Row> rows;
    while (query.next()) {
        Row row;
        const int n = query.record().count();
        for (int i = 0; i < n; ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

// Only the first column is taken, trimmed; empty and null codes are dropped. For example, " 0102 "
// gives "0102".
QStringList codesOf(const QList<Row>& rows)
{
    QStringList codes;
    for (const Row& r : rows) {
        const QString code = r.value(0).toString().trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

// A voucher date as the ERP gives it (SQLite hands its text back) for the local copy.
QVariant dateTimeOf(const QVariant& v)
{
    // A null or invalid value becomes a null QDateTime, so the column receives NULL.
    if (v.isNull() || !v.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    if (v.typeId() == QMetaType::QString) {
        // The seconds-precision pattern is tried first, then ISO. When both fail, the invalid
        // QDateTime is passed on as it is.
        QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid())
            t = QDateTime::fromString(v.toString(), Qt::ISODate);
        return t;
    }
    return v.toDateTime();
}

QString text(const QVariant& v)
{
    // NULL becomes an empty string; every other value is trimmed.
    return v.isNull() ? QString() : v.toString().trimmed();
}

// An ERP number at the scale of the local column it goes into (SQLite would keep any decimals);
// anything that is no number goes as it is, for the write to refuse.
QVariant atScale(const QVariant& v, int scale)
{
    // db::Decimal parses the value before rounding to the scale, then it goes to the write as a
    // double.
    const std::optional<db::Decimal> exact = v.isNull() ? std::nullopt : db::Decimal::fromVariant(v);
    return exact ? QVariant(exact->rounded(scale).toDouble()) : v;
}

} // namespace

void ErpImport::run(const QDate& from, const QDate& to, bool verifiedOnly)
{
    // Two runs at once would both find the same codes missing and both create them.
    database::ExclusiveRun turn(local_, database::ExclusiveRun::Job::ErpImport);
    // An exception from any step leaves the later steps unrun, and every transaction already
    // committed stays.
    copyVouchers(from, to, verifiedOnly);
    createCustomers();
    createAreas();
    createProducts();
    takeUnitRates();
    createProductTypes();
}

void ErpImport::copyVouchers(const QDate& from, const QDate& to, bool verifiedOnly)
{
    // fromDay is midnight of from and afterDay is midnight after to, so every time on the last day
    // counts. With from equal to to, exactly one day is read.
    const QList<Row> vouchers = rowsOf(erp_.run(verifiedOnly ? kErpVerifiedVouchers : kErpVouchers,
                                                 {{"fromDay", QDateTime(from, QTime(0, 0))},
                                                  {"afterDay", QDateTime(to.addDays(1), QTime(0, 0))},
                                                  {"source", kSource},
                                                  {"store", kStore}}));
    for (const Row& v : vouchers) {
        const int id = v.value(0).toInt();
        // This is called before the voucher's lines are read; a throw here leaves this voucher and
        // all later ones untouched.
        if (beforeVoucher)
            beforeVoucher(id);
        // The lines are read from the ERP before the local transaction opens.
        const QList<Row> lines = rowsOf(erp_.run(kErpLines, {{"id", id}}));
        {
            db::TransactionScope scope(local_);
            // The header and each line are checked separately. A voucher copied by an earlier run
            // but never marked adds nothing here and goes straight to the mark.
            if (local_.scalar(kVoucherHeld, {{"id", id}}).toInt() == 0) {
                local_.execute(kInsertVoucher, {{"id", id},
                                                {"cwhcode", v.value(1)},
                                                {"ccode", v.value(2)},
                                                {"ddate", dateTimeOf(v.value(3))},
                                                {"crdcode", v.value(4)},
                                                {"cstcode", v.value(5)},
                                                {"ccuscode", v.value(6)},
                                                {"cmemo", v.value(7)},
                                                {"cdefine10", v.value(8)}});
            }
            for (const Row& l : lines) {
                // Held lines are found by autoid alone, whatever voucher they belong to.
                if (local_.scalar(kLineHeld, {{"autoid", l.value(0)}}).toInt() != 0)
                    continue;
                local_.execute(kInsertLine, {{"autoid", l.value(0)},
                                             {"id", l.value(1)},
                                             {"cinvcode", l.value(2)},
                                             {"inum", atScale(l.value(3), 2)},
                                             {"iquantity", atScale(l.value(4), 2)},
                                             {"iinvexchrate", atScale(l.value(5), 4)}});
                // Progress counts each line written and each voucher, not the lines skipped.
                step();
            }
            scope.commit();
        }
        // Only a committed copy marks the voucher done; a mark that fails leaves it to the next run,
        // which finds the copy and only marks it.
        erp_.execute(kErpMarkDone, {{"id", id}});
        step();
    }
}

void ErpImport::createCustomers()
{
    // Missing codes are found over every voucher held locally, so customers left uncreated by
    // earlier runs are asked for again.
    const QStringList codes = codesOf(rowsOf(local_.run(kMissingCustomers)));
    if (codes.isEmpty())
        return;
    db::TransactionScope scope(local_);
    for (const QString& code : codes) {
        const QList<Row> found = rowsOf(erp_.run(kErpCustomer, {{"code", code}}));
        // A code the ERP does not know is skipped and stays missing until a later run finds it.
        if (!found.isEmpty()) {
            const Row& c = found.first();
            local_.execute(kInsertCustomer, {{"code", text(c.value(0))},
                                             {"name", text(c.value(3))},
                                             {"fullName", text(c.value(1))},
                                             {"area", text(c.value(4))},
                                             {"address", text(c.value(5))},
                                             {"tel", text(c.value(6))},
                                             {"fax", text(c.value(7))},
                                             {"mobile", text(c.value(8))},
                                             {"relation", text(c.value(2))}});
        }
        step();
    }
    // The link runs in the same transaction as the inserts; createAreas runs it again after adding
    // areas.
    local_.execute(kCustomerAreas);
    scope.commit();
}

void ErpImport::createAreas()
{
    const QStringList codes = codesOf(rowsOf(local_.run(kAreasWanted)));
    if (codes.isEmpty())
        return;
    db::TransactionScope scope(local_);
    for (const QString& code : codes) {
        // The step comes before the skip, so every wanted code moves the progress bar once.
        step();
        // A code of at most two characters would be its own parent; one already held only lacks the link.
        if (code.size() <= 2 || !local_.scalar(kAreaId, {{"code", code}}).isNull())
            continue;
        const QList<Row> found = rowsOf(erp_.run(kErpCustomerClass, {{"code", code}}));
        // The parent is the first two characters, so "0102" looks for "01". A code whose parent is
        // not held locally, or that the ERP does not know, is skipped.
        const QString parentCode = code.left(2);
        const QVariant parentId = local_.scalar(kAreaId, {{"code", parentCode}});
        if (found.isEmpty() || parentId.isNull())
            continue;
        // The ERP's own code and name are stored. The lookup matched on the trimmed code, so they
        // differ from the wanted code at most by trailing spaces.
        local_.execute(kInsertArea, {{"code", text(found.first().value(0))},
                                     {"name", text(found.first().value(1))},
                                     {"parentId", parentId},
                                     {"parentCode", parentCode}});
    }
    // This links the customers to the areas just created, inside the same transaction.
    local_.execute(kCustomerAreas);
    scope.commit();
}

void ErpImport::createProducts()
{
    // There is no early return here: the transaction and kProductTypes run even when no product is
    // missing.
    const QStringList codes = codesOf(rowsOf(local_.run(kMissingProducts)));
    db::TransactionScope scope(local_);
    for (const QString& code : codes) {
        const QList<Row> found = rowsOf(erp_.run(kErpInventory, {{"code", code}}));
        if (!found.isEmpty()) {
            const Row& p = found.first();
            // The name comes from position 2, the type code from 1 and the ERP unit from 3; the
            // local unit is always kNewProductUnit.
            local_.execute(kInsertProduct, {{"code", text(p.value(0))},
                                            {"name", text(p.value(2))},
                                            {"units", kNewProductUnit},
                                            {"typeCode", text(p.value(1))},
                                            {"erpUnit", text(p.value(3))},
                                            {"status", true},
                                            // The product window requires the flag; the ERP knows of no assembly.
                                            {"package", false}});
        }
        step();
    }
    // This links products to types already held; createProductTypes runs it again after adding
    // types.
    local_.execute(kProductTypes);
    scope.commit();
}

void ErpImport::takeUnitRates()
{
    // The rates are read from the ERP before the local transaction opens.
    const QList<Row> rates = rowsOf(erp_.run(kErpUnitRates));
    // Emptied and filled in one transaction: a failure keeps the rates held before.
    db::TransactionScope scope(local_);
    local_.execute(kClearRates);
    for (const Row& r : rates) {
        // The rate is stored at four decimals; kProductFactors rounds it to two when it becomes a
        // factor.
        local_.execute(kInsertRate, {{"code", text(r.value(0))}, {"name", text(r.value(1))}, {"rate", atScale(r.value(2), 4)}});
        step();
    }
    // With no rates read, the table is left empty and no factor is touched.
    if (!rates.isEmpty())
        local_.execute(kProductFactors);
    scope.commit();
}

void ErpImport::createProductTypes()
{
    const QStringList codes = codesOf(rowsOf(local_.run(kTypesWanted)));
    if (codes.isEmpty())
        return;
    db::TransactionScope scope(local_);
    for (const QString& code : codes) {
        step();
        // This follows the same rule as createAreas: a code of two characters or fewer, or one
        // already held, only counts as progress.
        if (code.size() <= 2 || !local_.scalar(kTypeId, {{"code", code}}).isNull())
            continue;
        const QList<Row> found = rowsOf(erp_.run(kErpInventoryClass, {{"code", code}}));
        // The first two characters name the parent type, which must already be in tProductType.
        const QString parentCode = code.left(2);
        const QVariant parentId = local_.scalar(kTypeId, {{"code", parentCode}});
        if (found.isEmpty() || parentId.isNull())
            continue;
        local_.execute(kInsertType, {{"code", text(found.first().value(0))},
                                     {"name", text(found.first().value(1))},
                                     {"parentId", parentId},
                                     {"parentCode", parentCode}});
    }
    // This links products to the types just created before the commit.
    local_.execute(kProductTypes);
    scope.commit();
}
