/*
 * Gives each database test a fresh database and an open connection. It also provides helpers that
 * seed customers, products, delivery notes and note lines. Other helpers read a procedure's or a
 * query's result into Rows. Both openProc and query go through readRows, which copies every field
 * of every record, so tests can look cells up by column name after the dataset is gone.
 */
#pragma once

#include "Connection.h"
#include "StoredProc.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// The rows of a procedure or query, read into plain values.
struct Rows {
    QStringList columns;
    QList<QVariantList> rows;

    int size() const { return int(rows.size()); }
    QVariant at(int row, const QString& column) const
    {
        // Names are matched case-insensitively, so asking for fNO finds it whether the engine
        // reports fNO or fno. An unknown column records a test failure and yields a null QVariant
        // instead of throwing.
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                return rows.at(row).at(i);
        ADD_FAILURE() << "no column " << column.toStdString();
        return {};
    }
    QStringList texts(const QString& column) const
    {
        QStringList out;
        for (int r = 0; r < size(); ++r)
            out << at(r, column).toString().trimmed();
        return out;
    }
};

inline Rows readRows(db::DataSet& set)
{
    Rows result;
    for (int i = 0; i < set.fieldCount(); ++i)
        result.columns << set.field(i).name();
    for (int r = 0; r < set.recordCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < set.fieldCount(); ++i)
            row << set.valueAt(r, i);
        result.rows << row;
    }
    return result;
}

// A fresh database with every object, and helpers that put rows into it.
class DatabaseTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so tdb exists before con is made from it; swapping
    // the two fields would connect through an unbuilt database.
    DatabaseTest() : con(tdb.connect()) {}

    // The input parameters of a procedure, set by position as the report windows pass them.
    static void setInputs(db::StoredProc& proc, const QVariantList& args)
    {
        // i counts only the non-return parameters, so args[0] reaches the first input even when
        // the return value comes first in the list. Inputs past the end of args keep their values,
        // and extra args are ignored.
        int i = 0;
        for (db::Param& p : proc.params().list()) {
            if (p.direction == db::ParamDirection::ReturnValue)
                continue;
            if (i < args.size())
                p.value = args.at(i);
            ++i;
        }
    }

    Rows openProc(const QString& name, const QVariantList& args)
    {
        db::StoredProc proc(con.get());
        proc.setProcedureName(name);
        setInputs(proc, args);
        proc.open();
        return readRows(proc);
    }

    Rows query(const QString& sql, const db::Params& params = {})
    {
        db::DataSet set(con.get());
        set.setSql(sql);
        for (const db::Param& p : params.list())
            set.params()[p.name].value = p.value;
        set.open();
        return readRows(set);
    }

    int count(const QString& sql, const db::Params& params = {}) { return con->scalar(sql, params).toInt(); }

    int addCustomer(const QString& code, const QString& name)
    {
        con->execute(QStringLiteral("INSERT INTO tcustomer (fCode, fName) VALUES (:c, :n)"), {{"c", code}, {"n", name}});
        // The id is found again by code, so it is the one just inserted only while customer codes
        // are unique.
        return con->scalar(QStringLiteral("SELECT fID FROM tcustomer WHERE fCode = :c"), {{"c", code}}).toInt();
    }

    int addProduct(const QString& code, const QString& name, const QString& size = {}, double xs = 0)
    {
        con->execute(QStringLiteral("INSERT INTO tProduct (fCode, fName, fSpec, fColor, fUnitsName, fxs) "
                                    "VALUES (:c, :n, :s, :col, :u, :xs)"),
                     {{"c", code}, {"n", name}, {"s", size}, {"col", name + QStringLiteral("色")},
                      {"u", QStringLiteral("个")}, {"xs", xs}});
        // MAX(fID) picks the latest row when a code is reused, as long as ids increase with each
        // insert.
        return con->scalar(QStringLiteral("SELECT MAX(fID) FROM tProduct WHERE fCode = :c"), {{"c", code}}).toInt();
    }

    struct Note {
        int id = 0;
        QString no;
        int customer = 0;
        QDateTime date;
        QString handNo;
        QString seller;
        QString vehicle;
        bool signedBack = false;
        bool voided = false;
    };

    void addNote(const Note& n)
    {
        // fID is given explicitly so addLine can point lines at the note; the out type, depot and
        // maker are the same fixed values for every seeded note.
        con->execute(QStringLiteral("INSERT INTO tSellOut (fID, fNO, fCustomerID, fDate, fHandWorkNO, fseller, fShch, "
                                    "fSubmitFlag, fCancelFlag, fOutType, fOutDepot, fMaker) "
                                    "VALUES (:id, :no, :cust, :date, :hand, :seller, :shch, :sub, :can, '1', 31, 'T')"),
                     {{"id", n.id},
                      {"no", n.no},
                      {"cust", n.customer},
                      {"date", n.date},
                      {"hand", n.handNo},
                      {"seller", n.seller},
                      {"shch", n.vehicle},
                      {"sub", n.signedBack},
                      {"can", n.voided}});
    }

    void addLine(int note, int product, double qty, double price, double money)
    {
        // fMoney is stored as passed, not derived from quantity times price, so a test can set
        // amounts independently.
        con->execute(QStringLiteral("INSERT INTO tSellOutSub (fID, fResID, fQty, fUnitPrice, fMoney) "
                                    "VALUES (:id, :res, :q, :p, :m)"),
                     {{"id", note}, {"res", product}, {"q", qty}, {"p", price}, {"m", money}});
    }

    // Hour, minute and second default to 0, so at(2024, 3, 2) is midnight at the start of that
    // day.
    static QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
    {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s));
    }

    testsupport::TestDatabase tdb;
    std::unique_ptr<db::Connection> con;
};
