#include "DatabaseTest.h"

#include "Database.h"
#include "DataSet.h"
#include "Field.h"

#include <QHash>
#include <QSet>

namespace {

// Columns whose spelling changed, as databases made before keep them.
struct OldSpelling {
    const char* table;
    QStringList columns;
};

const OldSpelling kOldSpellings[] = {
    {"tuser", {"fcode", "fname"}},
    {"tseller", {"fcode", "fname", "fnotes"}},
    {"bill_zhxs", {"fcode", "fname", "frate"}},
    {"print_temp", {"fid", "fname", "fspec", "fcolor", "fqty"}},
    {"tPacking", {"fdate"}},
    {"tcptmrk", {"fdate"}},
    {"tStockReturn", {"fqty"}},
};

db::TableDef tableNamed(const QString& name)
{
    for (const db::TableDef& t : database::tables())
        if (t.name == name)
            return t;
    ADD_FAILURE() << "no table " << name.toStdString();
    return {};
}

// A value each kind of field takes; the same kind is compared back.
QVariant sample(const db::Field& f, int n)
{
    switch (f.type()) {
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
        return 40 + n;
    case db::FieldType::Decimal:
    case db::FieldType::Float:
        return 1.25 + n;
    case db::FieldType::DateTime:
        return QDateTime(QDate(2024, 3, 1 + n), QTime(8, 30));
    default:
        return QStringLiteral("U%1").arg(n);
    }
}

// What a column read back holds, as the value written.
bool same(const QVariant& read, const QVariant& written)
{
    if (written.typeId() == QMetaType::QDateTime)
        return read.toDateTime() == written.toDateTime();
    if (written.typeId() == QMetaType::Double)
        return read.toDouble() == written.toDouble();
    return read.toString().trimmed() == written.toString();
}

} // namespace

class ColumnSpellingTest : public DatabaseTest {};

// Each column name is spelled one way across the tables, and every view that shows a column of
// that name spells it the same way.
TEST_F(ColumnSpellingTest, EachNameHasOneSpelling)
{
    QHash<QString, QSet<QString>> spellings;
    for (const db::TableDef& t : database::tables())
        for (const db::ColumnDef& c : t.columns)
            spellings[c.name.toLower()].insert(c.name);
    for (auto it = spellings.cbegin(); it != spellings.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().values().join(u' ').toStdString();

    if (testsupport::onPostgres())
        return; // the server folds every unquoted name to lower case
    // SQLite keeps a view's columns as its statement spells them.
    for (const char* view : {"vCustomerOut", "vProduct", "vCustomer", "vSOWorking", "VIEW_SHCH", "view_scsj",
                             "view_yyfhd", "view_rdrecord2"})
        for (const QString& name : con->columnsOf(QString::fromLatin1(view))) {
            if (const auto it = spellings.constFind(name.toLower()); it != spellings.cend()) {
                EXPECT_EQ(name, *it->cbegin()) << view;
            }
        }
}

// SQLite gives the declared spelling, PostgreSQL lower case; the data layer's fields carry the
// schema's spelling on both and are found by any spelling.
TEST_F(ColumnSpellingTest, FieldsCarryTheSchemasSpellingOnEitherEngine)
{
    for (const db::TableDef& t : database::tables()) {
        QStringList declared, lower;
        for (const db::ColumnDef& c : t.columns) {
            declared << c.name;
            lower << c.name.toLower();
        }
        EXPECT_EQ(con->columnsOf(t.name), testsupport::onPostgres() ? lower : declared) << t.name.toStdString();

        db::DataSet set(con.get());
        set.setSql(QStringLiteral("SELECT * FROM %1").arg(t.name));
        set.open();
        QStringList names;
        for (int i = 0; i < set.fieldCount(); ++i)
            names << set.field(i).name();
        EXPECT_EQ(names, declared) << t.name.toStdString();
        for (const QString& name : declared) {
            EXPECT_EQ(set.findField(name.toLower()), set.findField(name)) << name.toStdString();
            EXPECT_EQ(set.findField(name.toUpper()), set.findField(name)) << name.toStdString();
        }
    }
}

// A database whose tables still have the old spellings: the program's statements and datasets,
// written with the new ones, read and write it as before.
TEST_F(ColumnSpellingTest, ADatabaseWithTheOldSpellingsWorksOn)
{
    for (const OldSpelling& old : kOldSpellings) {
        const QString table = QString::fromLatin1(old.table);
        if (!testsupport::onPostgres()) {
            // A rename that only changes the case is refused as a duplicate: by way of another name.
            for (const QString& column : old.columns) {
                con->execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO x_old").arg(table, column));
                con->execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN x_old TO %2").arg(table, column));
            }
            for (const QString& column : old.columns)
                EXPECT_TRUE(con->columnsOf(table).contains(column)) << column.toStdString();
        }
    }
    con->close();
    con = tdb.connect();

    for (const OldSpelling& old : kOldSpellings) {
        const db::TableDef t = tableNamed(QString::fromLatin1(old.table));
        QStringList respelled;
        for (const db::ColumnDef& c : t.columns)
            if (old.columns.contains(c.name, Qt::CaseInsensitive))
                respelled << c.name;
        ASSERT_EQ(respelled.size(), old.columns.size()) << old.table;

        db::DataSet set(con.get());
        set.setSql(QStringLiteral("SELECT * FROM %1").arg(t.name));
        set.open();
        const int before = set.recordCount();
        set.append();
        for (int i = 0; i < respelled.size(); ++i)
            set.field(respelled.at(i)).setValue(sample(set.field(respelled.at(i)), i));
        set.post();

        const QString where = QStringLiteral("%1 = :v").arg(respelled.first());
        const db::Params key{{"v", sample(set.field(respelled.first()), 0)}};
        Rows rows = query(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(respelled.join(u", "), t.name, where), key);
        ASSERT_EQ(rows.size(), 1) << old.table;
        for (int i = 0; i < respelled.size(); ++i) {
            EXPECT_EQ(rows.columns.at(i), respelled.at(i)) << old.table;
            EXPECT_TRUE(same(rows.rows.at(0).at(i), sample(set.field(respelled.at(i)), i)))
                << old.table << "." << respelled.at(i).toStdString();
        }

        // Changed and removed again through the dataset, which finds the row by its key.
        set.edit();
        set.field(respelled.last()).setValue(sample(set.field(respelled.last()), 5));
        set.post();
        const db::Params changedKey{{"v", sample(set.field(respelled.first()), respelled.size() == 1 ? 5 : 0)}};
        rows = query(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(respelled.last(), t.name, where), changedKey);
        ASSERT_EQ(rows.size(), 1) << old.table;
        EXPECT_TRUE(same(rows.rows.at(0).at(0), sample(set.field(respelled.last()), 5))) << old.table;
        set.remove();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)), before) << old.table;
    }
}
