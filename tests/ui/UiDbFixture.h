/*
 * Builds a throwaway database for UI tests. The constructor creates the gadget table from a
 * definition, registers its key and column names in the process-wide catalog, inserts rows through
 * add and points the data source at the dataset. stored then reads values back by code, bypassing
 * the dataset.
 */
#pragma once

#include "Catalog.h"
#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <memory>

// A database of its own with one small table of gadgets and four rows (codes A1..A4), a dataset
// over it ordered by code and a data source with AutoEdit on.
struct UiDb {
    UiDb()
    {
        using db::ColType;
        // size, scale and notNull default to 0, 0 and false, so col("fFlag", ColType::Boolean)
        // gives a nullable column of size 0.
        auto col = [](const char* name, ColType type, int size = 0, int scale = 0, bool notNull = false) {
            db::ColumnDef c;
            c.name = QString::fromLatin1(name);
            c.type = type;
            c.size = size;
            c.scale = scale;
            c.notNull = notNull;
            return c;
        };
        db::TableDef gadget{QStringLiteral("tGadget"),
                            {col("fID", ColType::Identity), col("fCode", ColType::Text, 10, 0, true),
                             col("fName", ColType::Text, 20), col("fQty", ColType::Decimal, 10, 2),
                             col("fFlag", ColType::Boolean), col("fDate", ColType::DateTime),
                             col("fNote", ColType::Memo), col("fPic", ColType::Blob)},
                            {},
                            {},
                            {}};
        // One table definition may yield several DDL statements; they run in order before any row
        // is inserted.
        for (const QString& ddl : con->engine().tableDdl(gadget))
            con->execute(ddl);
        // The catalog is a singleton, so this key and these names stay registered after the
        // fixture is gone.
        auto& catalog = db::Catalog::instance();
        catalog.setKey(QStringLiteral("tGadget"), {{QStringLiteral("fID")}, QStringLiteral("fID"), {}});
        catalog.addNames({QStringLiteral("fID"), QStringLiteral("fCode"), QStringLiteral("fName"), QStringLiteral("fQty"),
                          QStringLiteral("fFlag"), QStringLiteral("fDate"), QStringLiteral("fNote"), QStringLiteral("fPic")});
        add(QStringLiteral("A1"), QStringLiteral("甲"), 1.5, true, QDate(2024, 3, 1), QStringLiteral("第一行\n第二行"));
        add(QStringLiteral("A2"), QStringLiteral("乙"), 2, false, {}, {});
        add(QStringLiteral("A3"), QStringLiteral("丙"), 3.25, true, QDate(2024, 12, 31), QStringLiteral("备注"));
        add(QStringLiteral("A4"), QStringLiteral("丁"), 0, false, {}, {});
        set.setSql(QStringLiteral("SELECT * FROM tGadget ORDER BY fCode"));
        source.setDataSet(&set);
    }

    // An invalid date or empty note binds a null QVariant, so A2 and A4 store NULL in fDate and
    // fNote. A valid date is stored as the start of that day, fID comes from the identity column
    // and fPic is never set.
    void add(const QString& code, const QString& name, double qty, bool flag, const QDate& date, const QString& note)
    {
        con->execute(QStringLiteral("INSERT INTO tGadget (fCode, fName, fQty, fFlag, fDate, fNote) "
                                    "VALUES (:c, :n, :q, :f, :d, :t)"),
                     {{QStringLiteral("c"), code},
                      {QStringLiteral("n"), name},
                      {QStringLiteral("q"), qty},
                      {QStringLiteral("f"), flag},
                      {QStringLiteral("d"), date.isValid() ? QVariant(date.startOfDay()) : QVariant()},
                      {QStringLiteral("t"), note.isEmpty() ? QVariant() : QVariant(note)}});
    }

    // A column of the stored row of a code, read straight from the database.
    QVariant stored(const QString& code, const QString& column)
    {
        // column goes into the SQL text as given; only the code is bound, as :c.
        return con->scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tGadget WHERE fCode = :c"),
                           {{QStringLiteral("c"), code}});
    }

    testsupport::TestDatabase tdb{false};
    // Members are built in declaration order, so con exists before set takes its raw pointer, and
    // set is destroyed before the connection it uses.
    std::unique_ptr<db::Connection> con = tdb.connect();
    db::DataSet set{con.get()};
    db::DataSource source;
};
