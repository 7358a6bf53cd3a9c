/*
 * Gives each test a new database with tItem (generated fID, required and indexed fCode, decimal
 * fQty, fFlag defaulting to 0, fDate), tLine whose fID refers to tItem.fID, and the view vItem
 * over four tItem columns. It also records their keys and column names in the shared Catalog. The
 * helpers run parameterised SQL on con to write rows and read single values, and query hands back
 * an unopened DataSet on the same connection. SetUp must run before any helper, since every helper
 * goes through con.
 */
#pragma once

#include "Catalog.h"
#include "Connection.h"
#include "DataSet.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A small database of its own: items with generated keys and their lines, and a view over items.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tdb = std::make_unique<testsupport::TestDatabase>(false);
        // con is declared after tdb, so it is destroyed first and never outlives the database it
        // was connected to.
        con = tdb->connect();
        using db::ColType;
        // Arguments left out give size 0, scale 0, a nullable column and empty default SQL, so
        // col("fQty", ColType::Decimal, 10, 2) is a nullable decimal of size 10 and scale 2.
        auto col = [](const char* name, ColType type, int size = 0, int scale = 0, bool notNull = false,
                      const char* def = "") {
            db::ColumnDef c;
            c.name = QString::fromLatin1(name);
            c.type = type;
            c.size = size;
            c.scale = scale;
            c.notNull = notNull;
            c.defaultSql = QString::fromLatin1(def);
            return c;
        };
        db::TableDef item{QStringLiteral("tItem"),
                          {col("fID", ColType::Identity),
                           col("fCode", ColType::Text, 10, 0, true),
                           col("fName", ColType::Text, 20),
                           col("fQty", ColType::Decimal, 10, 2),
                           col("fFlag", ColType::Boolean, 0, 0, false, "0"),
                           col("fDate", ColType::DateTime)},
                          {},
                          {{QStringLiteral("ix_titem_code"), {QStringLiteral("fCode")}, true}},
                          {}};
        db::TableDef line{QStringLiteral("tLine"),
                          {col("fLineID", ColType::Identity),
                           col("fID", ColType::Integer, 0, 0, true),
                           col("fQty", ColType::Decimal, 10, 2),
                           col("fNote", ColType::Text, 20)},
                          {},
                          {},
                          {{{QStringLiteral("fID")}, QStringLiteral("tItem"), {QStringLiteral("fID")}, true}}};
        // tItem comes first so the table that tLine's fID refers to already exists; a table may
        // need several statements, and they run in the order returned.
        for (const auto& t : {item, line})
            for (const QString& ddl : con->engine().tableDdl(t))
                con->execute(ddl);
        con->execute(QStringLiteral("CREATE VIEW vItem AS SELECT fID, fCode, fName, fQty FROM tItem"));
        auto& catalog = db::Catalog::instance();
        catalog.setKey(QStringLiteral("tItem"), {{QStringLiteral("fID")}, QStringLiteral("fID"), {}});
        catalog.setKey(QStringLiteral("tLine"), {{QStringLiteral("fLineID")}, QStringLiteral("fLineID"), {}});
        // vItem is keyed on fID like tItem, but it leaves empty the second entry, where the tables
        // name their identity column, and names tItem in the third.
        catalog.setKey(QStringLiteral("vItem"), {{QStringLiteral("fID")}, {}, QStringLiteral("tItem")});
        catalog.addNames({QStringLiteral("fID"), QStringLiteral("fCode"), QStringLiteral("fName"), QStringLiteral("fQty"),
                          QStringLiteral("fFlag"), QStringLiteral("fDate"), QStringLiteral("fLineID"), QStringLiteral("fNote")});
    }

    void addItem(const QString& code, const QString& name, double qty = 0)
    {
        con->execute(QStringLiteral("INSERT INTO tItem (fCode, fName, fQty) VALUES (:c, :n, :q)"),
                     {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("q"), qty}});
    }

    int itemId(const QString& code)
    {
        // Callers compare the result with 0 to check that no row with that code was stored.
        return con->scalar(QStringLiteral("SELECT fID FROM tItem WHERE fCode = :c"), {{QStringLiteral("c"), code}}).toInt();
    }

    void addLine(int item, double qty, const QString& note)
    {
        con->execute(QStringLiteral("INSERT INTO tLine (fID, fQty, fNote) VALUES (:i, :q, :n)"),
                     {{QStringLiteral("i"), item}, {QStringLiteral("q"), qty}, {QStringLiteral("n"), note}});
    }

    int count(const QString& table)
    {
        // The table name is joined into the text because a name cannot be bound as a parameter.
        return con->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    // Lets the event loop read the rest of a result read in slices (10 s at most).
    static bool settle(db::DataSet& set)
    {
        QElapsedTimer clock;
        clock.start();
        // The loop gives up after 10000 ms even if rows are still coming, so the caller gets false
        // and can fail instead of hanging.
        while (!set.isComplete() && clock.elapsed() < 10000)
            QCoreApplication::processEvents();
        return set.isComplete();
    }

    // One column's values of every row, as texts.
    static QStringList texts(const db::DataSet& set, int column)
    {
        QStringList out;
        // Only the rows the set holds at this moment are read, so a set read in slices should be
        // settled first to get the full list.
        for (int r = 0; r < set.recordCount(); ++r)
            out << set.valueAt(r, column).toString();
        return out;
    }

    std::unique_ptr<db::DataSet> query(const QString& sql)
    {
        // The set is returned unopened so that parameters, slicing and read order can be set
        // before open.
        auto set = std::make_unique<db::DataSet>(con.get());
        set->setSql(sql);
        return set;
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
    std::unique_ptr<db::Connection> con;
};
