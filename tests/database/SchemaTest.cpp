/*
 * Checks the schema that a new database is given. It looks at the initial user and warehouse, the
 * columns each view provides, writes made through the note view and through DataSets, references
 * that block deletes and inserts, which codes must be unique, and the lookup and import views.
 * Every test works on the fixture's connection con. The DatabaseTest helpers (query, count,
 * addCustomer, addProduct, addNote, addLine, at) fill in rows and read them back.
 */
#include "DatabaseTest.h"

#include "DataSet.h"
#include "Errors.h"
#include "Database.h"

namespace {

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, NewDatabaseHoldsTheInitialUserWithAHashedPasswordAndWarehouse31)
{
    // A new database has exactly one user, 001, named 系统管理员.
    const Rows users = query(QStringLiteral("SELECT fCode, fName, fpwd FROM tuser"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.at(0, "fCode").toString(), QStringLiteral("001"));
    EXPECT_EQ(users.at(0, "fName").toString(), QStringLiteral("系统管理员"));
    const QString stored = users.at(0, "fpwd").toString();
    // The stored value does not contain the password 639 as text, yet verifyPassword accepts 639
    // and refuses 638, so only a hash is stored.
    EXPECT_FALSE(stored.contains(QStringLiteral("639")));
    EXPECT_TRUE(database::verifyPassword(stored, QStringLiteral("639")));
    EXPECT_FALSE(database::verifyPassword(stored, QStringLiteral("638")));

    // Customers, products, notes, sellers and company info all start empty.
    for (const char* table : {"tCompanyInfo", "tcustomer", "tProduct", "tSellOut", "tseller"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;

    // The warehouse new notes name; a warehouse added later takes a number of its own.
    const Rows storages = query(QStringLiteral("SELECT fID, fCode, fName FROM tStorage"));
    ASSERT_EQ(storages.size(), 1);
    // The single seeded warehouse has fID 31 and code "31".
    EXPECT_EQ(storages.at(0, "fID").toInt(), 31);
    EXPECT_EQ(storages.at(0, "fCode").toString(), QStringLiteral("31"));
    EXPECT_EQ(storages.at(0, "fName").toString(), QStringLiteral("成品库"));
    con->execute(QStringLiteral("INSERT INTO tStorage (fCode, fName) VALUES ('32', '原料库')"));
    // The query reads the new warehouse's fID through count; it must be above 31, so generated ids
    // continue past the seeded one.
    EXPECT_GT(count(QStringLiteral("SELECT fID FROM tStorage WHERE fCode = '32'")), 31);
}

TEST_F(SchemaTest, ViewsDeliverTheColumnsTheWindowsRead)
{
    // Each statement names every column that the reading code expects from a view or table. A
    // select fails if any named column is missing.
    const QStringList selects = {
        "SELECT fID, fNO, fCustomerID, fSOID, fHandWorkNO, fPaySum, fRemain, fOutType, fOutDepot, fSellDep, fDate,"
        " fMaker, fSubmitFlag, fSubmitDate, fSubmitUser, fCancelFlag, fCancelDate, fCancelUser, fCancelNO, fBeCancel,"
        " fShipper, fRemarks, fkhbh, fseller, fsellercode, fShch, fFinishFlag, fFinishDate, fFinishUser"
        " FROM vCustomerOut",
        "SELECT fID, fCode, fName, fSpec, fColor, fUnitsName, fTypeCode FROM vProduct",
        "SELECT fID, fCode, fAreaCode, fName FROM vCustomer",
        "SELECT fID, fNO, fCustomerID FROM vSOWorking",
        "SELECT fShch FROM VIEW_SHCH ORDER BY fShch",
        "SELECT fbarcode, fboxno, fscpo, fCode, FCPCODE, fName, fSpec, fUnitsName, fxs, fnumer, fCurNum, fDate"
        " FROM view_scsj",
        "SELECT id, ccode, ddate, ccuscode, fName, cinvcode, fcpmc, fSpec, fUnitsName, inum, iquantity, bTransFlag"
        " FROM view_yyfhd",
        "SELECT id, ccode, ddate, ccuscode, fFullName, fRelation, cmemo, ftag1, fTel, fFax, fAddress, cwhcode, fName,"
        " bTransFlag FROM view_rdrecord2",
        "SELECT fID, fName, fSpec, fColor, fdw, fxh, fQty, fprice, fje, ftag FROM print_temp",
        "SELECT fID, fNO, fCustomerID, fDate, fShipDate, fSubmitFlag, fCancelFlag, fFinishFlag FROM tSellOrder",
        "SELECT fID, fResID, fPQty, fQty, fOutQty, fBackQty, fUnitPrice FROM tSellOrdersub",
        "SELECT fID, fProductID, fFilePath FROM tProductTechnics",
        "SELECT fID, fStorageID, fProductID, fCurQty FROM tStoragetotal",
        "SELECT fCustomerID, fPaySum, fRemain FROM tAccountC",
    };
    // Only checks that each statement runs; the rows it returns are not looked at.
    for (const QString& sql : selects)
        EXPECT_NO_THROW(con->execute(sql)) << sql.toStdString();
}

TEST_F(SchemaTest, NoteViewAcceptsInsertUpdateAndDeleteAndDeletingAHeaderRemovesItsLines)
{
    const int customer = addCustomer("C1", "客户");
    const int product = addProduct("P1", "产品");

    // The insert goes through the view with an explicit fID of 7 and lands in tSellOut; fNO and
    // the flags are left out.
    con->execute(QStringLiteral("INSERT INTO vCustomerOut (fID, fCustomerID, fOutDepot, fOutType, fDate) "
                                "VALUES (7, :c, 31, '1', :d)"),
                 {{"c", customer}, {"d", at(2024, 1, 2)}});
    // Two lines under note 7.
    addLine(7, product, 1, 2, 2);
    addLine(7, product, 3, 2, 6);
    // Flags not given start false, as in the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSellOut WHERE fID = 7 AND fSubmitFlag = FALSE AND fCancelFlag = FALSE"), 1);

    // The update through the view reaches tSellOut. fNO is compared after trimming, because the
    // stored value may carry trailing spaces.
    con->execute(QStringLiteral("UPDATE vCustomerOut SET fNO = 'SH1', fSubmitFlag = TRUE WHERE fID = 7"));
    EXPECT_EQ(con->scalar("SELECT fNO FROM tSellOut WHERE fID = 7").toString().trimmed(), QStringLiteral("SH1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSellOut WHERE fID = 7 AND fSubmitFlag = TRUE"), 1);

    // Deleting the header through the view also removes both of its lines from tSellOutSub.
    con->execute(QStringLiteral("DELETE FROM vCustomerOut WHERE fID = 7"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSellOut"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSellOutSub"), 0);
}

TEST_F(SchemaTest, NoteDataSetWritesThroughTheViewByItsKey)
{
    const int customer = addCustomer("C1", "客户");
    // A DataSet on the note view: append and post insert a row, then edit and post update the same
    // row, found by its fID of 12.
    db::DataSet notes(con.get());
    notes.setSql(QStringLiteral("Select * from vCustomerOut "));
    notes.open();
    notes.append();
    notes.field("fID").setValue(12);
    notes.field("fCustomerID").setValue(customer);
    notes.field("fOutDepot").setValue(31);
    notes.post();
    notes.edit();
    notes.field("fRemarks").setValue(QStringLiteral("备注"));
    notes.post();
    // The remark is found in tSellOut under fID 12, so the DataSet's update was written through
    // the view.
    EXPECT_EQ(con->scalar("SELECT fRemarks FROM tSellOut WHERE fID = 12").toString(), QStringLiteral("备注"));

    db::DataSet lines(con.get());
    // Lines are loaded by the parameter fID = 12, and a new line is posted without giving fSubID.
    lines.setSql(QStringLiteral("select * from tSellOutSub where fID=:fID"));
    lines.params()["fID"].value = 12;
    lines.open();
    lines.append();
    lines.field("fID").setValue(12);
    lines.field("fQty").setValue(2);
    lines.post();
    EXPECT_GT(lines.field("fSubID").asInteger(), 0); // the generated line key is read back

    // Removing the current note through the view also takes its line with it.
    notes.remove();
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSellOut"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tSellOutSub"), 0);
}

TEST_F(SchemaTest, ReferencesInUseAreProtectedButTheWarehouseIsNot)
{
    const int customer = addCustomer("C1", "客户");
    const int product = addProduct("P1", "产品");
    const int part = addProduct("P2", "零件");
    // Note 1 (SH1) for the customer; its line names product, which is also the parent in tBOM.
    // part is referenced by tBOM and tProductImage.
    addNote({1, "SH1", customer, at(2024, 1, 1), "", "", ""});
    addLine(1, product, 1, 1, 1);
    con->execute("INSERT INTO tBOM (fParentID, fPartID) VALUES (:a, :b)", {{"a", product}, {"b", part}});
    con->execute("INSERT INTO tProductImage (fProductID, fImage) VALUES (:a, :img)",
                 {{"a", part}, {"img", QByteArray("\xff\xd8", 2)}});

    EXPECT_DOUBLE_EQ(con->scalar("SELECT fQty FROM tBOM").toDouble(), 1.0); // a new line's quantity is 1

    // Each statement either deletes a row that something references, or inserts a reference to the
    // missing id 999; every one must raise DatabaseError.
    const QStringList refused = {
        "DELETE FROM tcustomer WHERE fID = :id", "DELETE FROM tProduct WHERE fID = :id",
        "DELETE FROM tProduct WHERE fID = :part", "INSERT INTO tSellOutSub (fID, fResID) VALUES (1, 999)",
        "INSERT INTO tSellOut (fID, fCustomerID) VALUES (2, 999)", "INSERT INTO tBOM (fParentID, fPartID) VALUES (:id, 999)",
    };
    for (const QString& sql : refused) {
        // :id is bound to the customer for the tcustomer statement and to product otherwise, and
        // :part to part. Deleting part is refused because tBOM and tProductImage name it.
        db::Params params;
        if (sql.contains(":id"))
            params["id"].value = sql.contains("tcustomer") ? customer : product;
        if (sql.contains(":part"))
            params["part"].value = part;
        EXPECT_THROW(con->execute(sql, params), db::DatabaseError) << sql.toStdString();
    }
    // The counts confirm that none of the refused deletes took effect.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tProduct"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tcustomer"), 1);
    // The note names warehouse 31, which need not exist.
    EXPECT_NO_THROW(con->execute("DELETE FROM tStorage WHERE fID = 31"));
}

// The codes the windows check, and those the ERP import creates, are keys.
TEST_F(SchemaTest, CodesThatTheWindowsCheckOrTheImportCreatesAreUnique)
{
    // Each insert runs twice, and duplicateRefused says whether the second must fail. Unit names,
    // seller codes and products without a code may repeat.
    const struct {
        const char* insert;
        bool duplicateRefused;
    } cases[] = {
        {"INSERT INTO tArea (fCode, fName) VALUES ('A01', 'x')", true},
        {"INSERT INTO tProductType (fCode, fName) VALUES ('T01', 'x')", true},
        {"INSERT INTO tcustomer (fCode, fName) VALUES ('C01', 'x')", true},
        {"INSERT INTO tUnits (fName) VALUES ('台')", false},
        {"INSERT INTO tProduct (fCode, fName) VALUES ('P01', 'x')", true},
        {"INSERT INTO bill_zhxs (fCode, fName, fRate) VALUES ('U1', 'x', 10)", true},
        {"INSERT INTO tProduct (fName) VALUES ('no code')", false},
        {"INSERT INTO tseller (fCode, fName) VALUES ('S01', 'x')", false},
    };
    for (const auto& c : cases) {
        con->execute(QString::fromUtf8(c.insert));
        if (c.duplicateRefused)
            EXPECT_THROW(con->execute(QString::fromUtf8(c.insert)), db::DatabaseError) << c.insert;
        else
            EXPECT_NO_THROW(con->execute(QString::fromUtf8(c.insert))) << c.insert;
    }
}

TEST_F(SchemaTest, LookupViewsListWhatTheNoteOffers)
{
    const int customer = addCustomer("C1", "客户");
    // Notes whose fShch is "粤A1 ", "粤A1", "  ", null and "京B2". VIEW_SHCH must trim them, drop the
    // blank and null ones and list each value once, giving 京B2 and 粤A1.
    addNote({1, "SH1", customer, at(2024, 1, 1), "", "", QStringLiteral("粤A1 ")});
    addNote({2, "SH2", customer, at(2024, 1, 1), "", "", QStringLiteral("粤A1")});
    addNote({3, "SH3", customer, at(2024, 1, 1), "", "", QStringLiteral("  ")});
    addNote({4, "SH4", customer, at(2024, 1, 1), "", "", QString()});
    addNote({5, "SH5", customer, at(2024, 1, 1), "", "", QStringLiteral("京B2")});
    EXPECT_EQ(query("SELECT fShch FROM VIEW_SHCH ORDER BY fShch").texts("fShch"),
              QStringList({QStringLiteral("京B2"), QStringLiteral("粤A1")}));

    // SO1 is submitted and still open. SO2 is cancelled and SO3 finished, so both are left out.
    // SO4 is unsubmitted with null flags and is listed, so null counts as "not set".
    con->execute("INSERT INTO tSellOrder (fNO, fCustomerID, fSubmitFlag, fCancelFlag, fFinishFlag) VALUES "
                 "('SO1', :c, TRUE, FALSE, FALSE), ('SO2', :c, TRUE, TRUE, FALSE), ('SO3', :c, TRUE, FALSE, TRUE),"
                 " ('SO4', :c, FALSE, NULL, NULL)",
                 {{"c", customer}});
    EXPECT_EQ(query("SELECT fNO FROM vSOWorking ORDER BY fNO").texts("fNO"), QStringList({"SO1", "SO4"}));
}

TEST_F(SchemaTest, ImportViewsShowTheCopiedVouchersAndTheCleanupFlagCanBeWritten)
{
    addCustomer("K01", "甲公司");
    con->execute("UPDATE tcustomer SET fFullName = '甲有限公司', fRelation = '王' WHERE fCode = 'K01'");
    addProduct("I01", "冰箱", "大");
    // Record 10 names customer 'K01 ' with a trailing space and still matches K01, as the fName
    // checked at 655 shows. Record 11 names K99, which does not exist.
    con->execute("INSERT INTO rdrecord (id, ccode, ddate, ccuscode, cwhcode, cmemo) VALUES "
                 "(10, 'FH01', :d, 'K01 ', '07', 'm'), (11, 'FH02', :d, 'K99', '07', NULL)",
                 {{"d", at(2024, 5, 1)}});
    con->execute("INSERT INTO rdrecords (autoid, id, cinvcode, inum, iquantity) VALUES (100, 10, 'I01', 2, 4),"
                 " (101, 10, 'I99', 1, 1)");

    // The line with the unknown product I99 is still listed, with fcpmc null, so lines without a
    // matching product are kept.
    const Rows lines = query("SELECT * FROM view_yyfhd ORDER BY autoid");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0, "fName").toString(), QStringLiteral("甲公司"));
    EXPECT_EQ(lines.at(0, "fcpmc").toString(), QStringLiteral("冰箱"));
    EXPECT_EQ(lines.at(0, "fSpec").toString(), QStringLiteral("大"));
    EXPECT_DOUBLE_EQ(lines.at(0, "iquantity").toDouble(), 4.0);
    EXPECT_TRUE(lines.at(1, "fcpmc").isNull());

    db::DataSet cleanup(con.get());
    // Both records are listed, ordered by ddate and then id, so the first row is record 10 with
    // the customer's full name.
    cleanup.setSql("select * from view_rdrecord2 where ftag1 = FALSE order by ddate, id");
    cleanup.open();
    ASSERT_EQ(cleanup.recordCount(), 2);
    EXPECT_EQ(cleanup.field("fFullName").asString(), QStringLiteral("甲有限公司"));
    cleanup.edit();
    cleanup.field("ftag1").setValue(true);
    // Posting ftag1 through the DataSet on view_rdrecord2 writes it into rdrecord for id 10.
    cleanup.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM rdrecord WHERE ftag1 = TRUE AND id = 10"), 1);

    // A plain UPDATE through the view sets the flag as well, so both records now show ftag1 TRUE.
    con->execute("UPDATE view_rdrecord2 SET ftag1 = TRUE WHERE id = 11");
    EXPECT_EQ(count("SELECT COUNT(*) FROM view_rdrecord2 WHERE ftag1 = TRUE"), 2);
}

} // namespace
