/*
 * Extends the UiDb fixture with two more tables, tLine and tNode. Each is created from the
 * engine's DDL for its TableDef, registered in the catalog with fID as key, and filled with rows.
 * tLine gets two lines, one pointing at gadget A2 and one with a null gadget; tNode gets a small
 * two-level tree. Each table gets a DataSet with its SQL and a DataSource bound to it; these
 * datasets are left closed for the tests to open. typeText sends one key event per character, so
 * that non-Latin-1 text reaches widgets.
 */
#pragma once

#include "UiDbFixture.h"

#include <QtTest>

// The gadgets of UiDb as look-up rows, plus lines that point at them (fGadgetID) and a small tree
// of nodes (fParentID), each table with its dataset and data source.
struct LookupDb : UiDb {
    LookupDb()
    {
        using db::ColType;
        // Builds a ColumnDef. size and scale default to 0 for types that take none; Decimal
        // columns pass (10, 2).
        auto col = [](const char* name, ColType type, int size = 0, int scale = 0) {
            db::ColumnDef c;
            c.name = QString::fromLatin1(name);
            c.type = type;
            c.size = size;
            c.scale = scale;
            return c;
        };
        db::TableDef line{QStringLiteral("tLine"),
                          {col("fID", ColType::Identity), col("fGadgetID", ColType::Integer),
                           col("fCode", ColType::Text, 10), col("fQty", ColType::Decimal, 10, 2),
                           col("fPrice", ColType::Decimal, 10, 2)},
                          {},
                          {},
                          {}};
        db::TableDef node{QStringLiteral("tNode"),
                          {col("fID", ColType::Identity), col("fParentID", ColType::Integer),
                           col("fName", ColType::Text, 20)},
                          {},
                          {},
                          {}};
        for (const db::TableDef& t : {line, node})
            for (const QString& ddl : con->engine().tableDdl(t))
                con->execute(ddl);
        auto& catalog = db::Catalog::instance();
        catalog.setKey(QStringLiteral("tLine"), {{QStringLiteral("fID")}, QStringLiteral("fID"), {}});
        catalog.setKey(QStringLiteral("tNode"), {{QStringLiteral("fID")}, QStringLiteral("fID"), {}});
        catalog.addNames({QStringLiteral("fGadgetID"), QStringLiteral("fPrice"), QStringLiteral("fParentID")});

        // The gadget dataset must be open before id() can look codes up through it.
        set.open();
        addLine(id(QStringLiteral("A2")), QStringLiteral("L1"), 2, 1.5);
        // An empty QVariant stores a null fGadgetID, giving a line that points at no gadget.
        addLine(QVariant(), QStringLiteral("L2"), 3, 2);
        lines.setSql(QStringLiteral("SELECT * FROM tLine ORDER BY fID"));
        lineSource.setDataSet(&lines);

        // Root nodes get parent 0. addNode returns the new row's fID so that children can point at
        // it.
        const QVariant east = addNode(0, QStringLiteral("01_华东"));
        addNode(east, QStringLiteral("0101_上海"));
        addNode(east, QStringLiteral("0102_江苏"));
        addNode(0, QStringLiteral("02_华北"));
        nodes.setSql(QStringLiteral("SELECT * FROM tNode ORDER BY fName"));
        nodeSource.setDataSet(&nodes);
    }

    // The key of a gadget by its code.
    QVariant id(const QString& code) const
    {
        // Finds the fID of the gadget row whose fCode equals code, searching the gadget dataset
        // rather than querying the table.
        return set.lookup(QStringLiteral("fCode"), {code}, QStringLiteral("fID"));
    }

    void addLine(const QVariant& gadget, const QString& code, double qty, double price)
    {
        con->execute(QStringLiteral("INSERT INTO tLine (fGadgetID, fCode, fQty, fPrice) VALUES (:g, :c, :q, :p)"),
                     {{QStringLiteral("g"), gadget},
                      {QStringLiteral("c"), code},
                      {QStringLiteral("q"), qty},
                      {QStringLiteral("p"), price}});
    }

    QVariant addNode(const QVariant& parent, const QString& name)
    {
        con->execute(QStringLiteral("INSERT INTO tNode (fParentID, fName) VALUES (:p, :n)"),
                     {{QStringLiteral("p"), parent}, {QStringLiteral("n"), name}});
        // The id is read back by name, so node names must be unique for this to return the row
        // just inserted.
        return con->scalar(QStringLiteral("SELECT fID FROM tNode WHERE fName = :n"), {{QStringLiteral("n"), name}});
    }

    // Base classes are built before members, so con from UiDb already exists when these datasets
    // take con.get().
    db::DataSet lines{con.get()};
    db::DataSource lineSource;
    db::DataSet nodes{con.get()};
    db::DataSource nodeSource;
};

// Types text as the keyboard would, Chinese included (QTest::keyClicks knows only Latin-1 keys).
inline void typeText(QWidget* w, const QString& text)
{
    // The key code is Key_unknown and the character travels as the event text, which is what text
    // widgets read.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
