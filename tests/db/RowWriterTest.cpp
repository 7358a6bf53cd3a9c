#include "DbFixture.h"
#include "CommitRefusal.h"
#include "RowWriter.h"

#include <QDateTime>
#include <QRegularExpression>

using db::FieldType;
using db::RowWriter;
using Values = RowWriter::Values;

// The writer alone, on tItem: a generated key, texts, a decimal(10,2), a boolean with a default
// and a date-time. Columns are described by hand, as a dataset would hand them over.
class RowWriterTest : public DbFixture {
protected:
    enum { ID, CODE, NAME, QTY, FLAG, DATE };

    static QVector<RowWriter::Column> columns()
    {
        auto c = [](const char* name, FieldType type, int size = 0, int scale = -1) {
            db::ColumnInfo info;
            info.name = QString::fromLatin1(name);
            info.type = type;
            info.size = size;
            info.scale = scale;
            return RowWriter::Column{info, true};
        };
        return {c("fID", FieldType::Integer), c("fCode", FieldType::String, 10), c("fName", FieldType::String, 20),
                c("fQty", FieldType::Decimal, 10, 2), c("fFlag", FieldType::Boolean), c("fDate", FieldType::DateTime)};
    }

    RowWriter writer(db::Connection& c, const QStringList& keys = {QStringLiteral("fID")})
    {
        RowWriter w(c, QStringLiteral("tItem"), columns());
        w.setIdentity(QStringLiteral("fID"));
        w.setKeyFields(keys);
        return w;
    }

    // A row written through the writer, as it stands stored.
    Values inserted(const QString& code)
    {
        Values v{QVariant(), code, QVariant(), 0.3, QVariant(), when};
        writer(*con).insert(v);
        return v;
    }

    Values stored(int id)
    {
        Values v(6);
        v[ID] = id;
        EXPECT_TRUE(writer(*con).reread(v, v));
        return v;
    }

    // The SQL; a date-time's range is open below where the engine binds milliseconds and closed
    // where it binds whole seconds: both read as the open form here.
    static std::string sqlOf(const RowWriter::Statement& s)
    {
        return QString(s.sql).replace(QStringLiteral("fDate >= "), QStringLiteral("fDate > ")).toStdString();
    }

    static QStringList binds(const RowWriter::Statement& s)
    {
        QStringList out;
        for (const db::Param& p : s.binds.list())
            out << p.name + u'=' + (p.isNull() ? QStringLiteral("null") : p.value.toString());
        return out;
    }

    const QDateTime when{QDate(2024, 3, 5), QTime(14, 30, 15)};
};

TEST_F(RowWriterTest, AnInsertTakesBackTheGeneratedKeyAndTheDefaults)
{
    const Values v = inserted(QStringLiteral("A"));
    EXPECT_EQ(v[ID].toInt(), itemId(QStringLiteral("A")));
    EXPECT_GT(v[ID].toInt(), 0);
    EXPECT_EQ(v[FLAG], QVariant(false)); // the column's default
    EXPECT_TRUE(v[NAME].isNull());
    EXPECT_DOUBLE_EQ(v[QTY].toDouble(), 0.3);
    EXPECT_EQ(v[DATE].toDateTime(), when);
    EXPECT_EQ(stored(v[ID].toInt()), v);
}

// Outside a transaction each write commits on its own: a refused commit is the write's failure.
TEST_F(RowWriterTest, ARefusedCommitFailsTheWriteOutsideATransaction)
{
    Values kept = inserted(QStringLiteral("K"));
    testsupport::refuseCommits(*con, QStringLiteral("tItem"));
    Values v{QVariant(), QStringLiteral("N"), QVariant(), 1, QVariant(), when};
    EXPECT_ANY_THROW(writer(*con).insert(v));
    Values changed = kept;
    changed[NAME] = QStringLiteral("changed");
    EXPECT_ANY_THROW(writer(*con).update(changed, &kept));
    EXPECT_ANY_THROW(writer(*con).remove(kept, true));
    testsupport::allowCommits(*con, QStringLiteral("tItem"));
    EXPECT_EQ(itemId(QStringLiteral("N")), 0);
    EXPECT_EQ(stored(kept[ID].toInt()), kept);
}

TEST_F(RowWriterTest, AnUpdateWritesTheChangedColumnsAndComparesThemAsRead)
{
    const struct {
        const char* what;
        int column;
        QVariant value;
        QStringList checkFields;
        QString where; // after the key
    } cases[] = {
        {"a null text", NAME, QStringLiteral("名"), {}, QStringLiteral("fName IS NULL")},
        {"a decimal, at the column's scale", QTY, 1.25, {}, QStringLiteral("(fQty >= :k2 AND fQty <= :k3)")},
        {"a boolean", FLAG, true, {}, QStringLiteral("fFlag = :k2")},
        {"a date-time, within the step the engine binds at", DATE, QDateTime(QDate(2025, 1, 1), QTime(8, 0)), {},
         QStringLiteral("(fDate > :k2 AND fDate < :k3)")},
        {"a text, with a check field", CODE, QStringLiteral("B"), {QStringLiteral("fFlag")},
         QStringLiteral("fCode = :k2 AND fFlag = :k3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        con->execute(QStringLiteral("DELETE FROM tItem"));
        const Values asRead = inserted(QStringLiteral("A"));
        Values values = asRead;
        values[c.column] = c.value;
        RowWriter w = writer(*con);
        w.setUpdateCheckFields(c.checkFields);
        const RowWriter::Statement s = w.updateStatement(values, &asRead);
        const QString name = columns()[c.column].info.name;
        EXPECT_EQ(sqlOf(s), QStringLiteral("UPDATE tItem SET %1 = :p0 WHERE fID = :k1 AND %2").arg(name, c.where).toStdString());
        if (c.column == QTY) {
            EXPECT_EQ(binds(s).value(2), QStringLiteral("k2=0.295"));
            EXPECT_EQ(binds(s).value(3), QStringLiteral("k3=0.305"));
        }
        w.update(values, &asRead);
        EXPECT_EQ(stored(asRead[ID].toInt()), values);
    }

    // Nothing changed: nothing to write. No row as read: every column, found by its key alone.
    const Values asRead = stored(itemId(QStringLiteral("B")));
    EXPECT_TRUE(writer(*con).updateStatement(asRead, &asRead).sql.isEmpty());
    Values values = asRead;
    values[NAME] = QVariant();
    EXPECT_EQ(sqlOf(writer(*con).updateStatement(values, nullptr)),
              "UPDATE tItem SET fCode = :p0, fName = :p1, fQty = :p2, fFlag = :p3, fDate = :p4 WHERE fID = :k5");
}

TEST_F(RowWriterTest, ADeleteMatchesTheWholeRowAsRead)
{
    const Values asRead = inserted(QStringLiteral("A"));
    EXPECT_EQ(sqlOf(writer(*con).deleteStatement(asRead, true)),
              "DELETE FROM tItem WHERE fID = :k0 AND fCode = :k1 AND fName IS NULL AND (fQty >= :k2 AND fQty <= :k3) "
              "AND fFlag = :k4 AND (fDate > :k5 AND fDate < :k6)");
    EXPECT_EQ(sqlOf(writer(*con).deleteStatement(asRead, false)), "DELETE FROM tItem WHERE fID = :k0");
    writer(*con).remove(asRead, true);
    EXPECT_EQ(count(QStringLiteral("tItem")), 0);
}

// Two workstations: what the other one changed is never overwritten, and the row is found again
// once read again.
TEST_F(RowWriterTest, ARowChangedOrDeletedMeanwhileIsAConflict)
{
    auto other = tdb->connect();
    const Values asRead = inserted(QStringLiteral("A"));
    other->execute(QStringLiteral("UPDATE tItem SET fQty = 9, fName = 'x'"));

    Values mine = asRead;
    mine[QTY] = 2.0;
    auto refused = [&](const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "the write went through";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.message(), RowWriter::conflictText());
        }
    };
    refused([&] { writer(*con).update(mine, &asRead); });
    refused([&] { writer(*con).remove(asRead, true); });
    EXPECT_EQ(con->scalar(QStringLiteral("SELECT fQty FROM tItem")).toDouble(), 9.0);

    // A column the other did not touch still goes through: only changed columns are compared.
    Values code = asRead;
    code[CODE] = QStringLiteral("C");
    writer(*con).update(code, &asRead);
    EXPECT_EQ(con->scalar(QStringLiteral("SELECT fName FROM tItem WHERE fCode = 'C'")).toString(), QStringLiteral("x"));

    other->execute(QStringLiteral("DELETE FROM tItem"));
    refused([&] { writer(*con).update(mine, nullptr); });
    Values gone = asRead;
    EXPECT_FALSE(writer(*con).reread(asRead, gone));
}

// Without a key the row is found by all its values, and a write that would reach two equal rows
// is undone.
TEST_F(RowWriterTest, WithoutAKeyTheWriteMustReachExactlyOneRow)
{
    con->execute(QStringLiteral("DROP INDEX ix_titem_code")); // twins allowed
    const Values first = inserted(QStringLiteral("A"));
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "on its own");
        RowWriter w(*con, QStringLiteral("tItem"), columns().mid(1)); // no key column at all
        const Values byValues = first.mid(1);
        Values changed = byValues;
        changed[0] = QStringLiteral("Z");
        // One matching row: written.
        if (inTransaction)
            con->beginTransaction();
        w.update(changed, &byValues);
        EXPECT_EQ(con->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem WHERE fCode = 'Z'")).toInt(), 1);
        w.update(byValues, &changed);
        // Two: refused and undone.
        Values copy = first;
        writer(*con).insert(copy);
        try {
            w.update(changed, &byValues);
            ADD_FAILURE() << "two rows changed";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("2 条记录相同"))) << e.message().toStdString();
        }
        EXPECT_EQ(con->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem WHERE fCode = 'Z'")).toInt(), 0);
        if (inTransaction)
            con->commit();
        con->execute(QStringLiteral("DELETE FROM tItem WHERE fID <> :id"), {{QStringLiteral("id"), first[ID]}});
    }
}
