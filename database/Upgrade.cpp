#include "Database.h"

#include "Connection.h"
#include "Errors.h"
#include "Internal.h"
#include "RowReader.h"

#include <QDir>

#include <functional>

namespace database {

namespace {

const QString kVersionTable = QStringLiteral("tSchemaVersion");
const QString kSqlite = QStringLiteral("SQLite");
// Steps that find rows in the way name this many of them, then how many there are in all.
constexpr int kNamedRows = 20;

bool onSqlite(db::Connection& c)
{
    return c.engine().name() == kSqlite;
}

// Through the connection, so that inside a transaction it is the transaction's first statement.
bool hasTable(db::Connection& c, const QString& name)
{
    const QString sql =
        onSqlite(c)
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(:n)")
            : QStringLiteral("SELECT COUNT(*) FROM pg_class r JOIN pg_namespace s ON s.oid = r.relnamespace "
                             "WHERE s.nspname = current_schema() AND r.relkind = 'r' AND r.relname = lower(:n)");
    return c.scalar(sql, {{"n", name}}).toInt() > 0;
}

void recordVersion(db::Connection& c, int version)
{
    if (!hasTable(c, kVersionTable)) {
        c.execute(QStringLiteral("CREATE TABLE %1 (fVersion INTEGER NOT NULL)").arg(kVersionTable));
        c.execute(QStringLiteral("INSERT INTO %1 (fVersion) VALUES (:v)").arg(kVersionTable), {{"v", version}});
        return;
    }
    if (c.execute(QStringLiteral("UPDATE %1 SET fVersion = :v").arg(kVersionTable), {{"v", version}}) == 0)
        c.execute(QStringLiteral("INSERT INTO %1 (fVersion) VALUES (:v)").arg(kVersionTable), {{"v", version}});
}

db::TableDef tableNamed(const QString& name)
{
    for (const db::TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    throw db::Exception(QStringLiteral("没有表 %1").arg(name));
}

db::IndexDef indexNamed(const db::TableDef& t, const QString& name)
{
    for (const db::IndexDef& ix : t.indexes)
        if (ix.name == name)
            return ix;
    throw db::Exception(QStringLiteral("表 %1 没有索引 %2").arg(t.name, name));
}

void createIndex(db::Connection& c, const db::TableDef& t, const db::IndexDef& ix)
{
    c.execute(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                  .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), ix.name, t.name, ix.columns.join(u", ")));
}

void dropIndex(db::Connection& c, const QString& name)
{
    c.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
}

// The index as the table defines it now, whatever an index of that name was before (its
// uniqueness is what changed).
void replaceIndex(db::Connection& c, const QString& table, const QString& name)
{
    const db::TableDef t = tableNamed(table);
    dropIndex(c, name);
    createIndex(c, t, indexNamed(t, name));
}

void ensureIndexes(db::Connection& c, const QString& table, const QStringList& names)
{
    const db::TableDef t = tableNamed(table);
    for (const QString& name : names)
        createIndex(c, t, indexNamed(t, name));
}

void dropViews(db::Connection& c)
{
    const QStringList names = detail::viewNames();
    for (auto n = names.crbegin(); n != names.crend(); ++n)
        c.execute(QStringLiteral("DROP VIEW IF EXISTS %1").arg(*n));
}

void createViews(db::Connection& c)
{
    for (const QString& statement : detail::viewStatements(c.engine().name()))
        c.execute(statement);
}

// The rows of sql as the user reads them, the first few named and then how many there are.
QString listed(db::Connection& c, const QString& sql, const std::function<QString(db::RowReader&)>& row)
{
    QStringList names;
    int all = 0;
    std::unique_ptr<db::RowReader> rows = c.select(sql);
    while (rows->next()) {
        if (++all <= kNamedRows)
            names << row(*rows);
    }
    if (all > kNamedRows)
        names << QStringLiteral("……共 %1 处").arg(all);
    return names.join(QStringLiteral("；"));
}

QString quoted(const QVariant& value)
{
    return QStringLiteral("“%1”").arg(value.toString());
}

// Rows that share a trimmed code, as the windows compare codes: "code: key (name), key (name)".
QString sharedCodes(db::Connection& c, const QString& table, const QString& key, const QString& name)
{
    const QString sql = QStringLiteral("SELECT rtrim(fCode), %2, %3 FROM %1 WHERE rtrim(fCode) IN "
                                       "(SELECT rtrim(fCode) FROM %1 WHERE fCode IS NOT NULL GROUP BY rtrim(fCode) "
                                       "HAVING COUNT(*) > 1) ORDER BY rtrim(fCode), %2")
                            .arg(table, key, name);
    QStringList groups;
    QString code;
    QStringList members;
    int codes = 0;
    auto flush = [&] {
        if (!members.isEmpty() && ++codes <= kNamedRows)
            groups << QStringLiteral("代码%1：%2").arg(quoted(code), members.join(QStringLiteral("、")));
        members.clear();
    };
    std::unique_ptr<db::RowReader> rows = c.select(sql);
    while (rows->next()) {
        const QString rowCode = rows->value(0).toString();
        if (rowCode != code || members.isEmpty()) {
            flush();
            code = rowCode;
        }
        members << QStringLiteral("%1 %2（%3）").arg(key, rows->value(1).toString(), rows->value(2).toString());
    }
    flush();
    if (codes > kNamedRows)
        groups << QStringLiteral("……共 %1 个代码").arg(codes);
    return groups.join(QStringLiteral("；"));
}

QString repeatedKeys(db::Connection& c, const QString& table, const QString& column)
{
    return listed(
        c,
        QStringLiteral("SELECT %2, COUNT(*) FROM %1 WHERE %2 IS NOT NULL GROUP BY %2 HAVING COUNT(*) > 1 ORDER BY %2")
            .arg(table, column),
        [&](db::RowReader& r) {
            return QStringLiteral("%1 %2（%3 行）").arg(column, r.value(0).toString(), r.value(1).toString());
        });
}

// The column that names a row of the table to the user: its key, else SQLite's row number.
QString rowKey(const db::TableDef& t)
{
    for (const db::ColumnDef& col : t.columns)
        if (col.type == db::ColType::Identity)
            return col.name;
    return t.primaryKey.isEmpty() ? QStringLiteral("rowid") : t.primaryKey.first();
}

// --- the steps --------------------------------------------------------------------------------

struct Step {
    // Rows that keep the step from being taken, for the user (empty: none).
    std::function<QString(db::Connection&)> obstacles;
    std::function<void(db::Connection&)> run;
    // SQLite: the step makes tables anew, which needs the foreign keys off around its transaction.
    bool remakesTables = false;
};

QString erpCopyObstacles(db::Connection& c)
{
    QStringList found;
    const QString vouchers = repeatedKeys(c, QStringLiteral("rdrecord"), QStringLiteral("id"));
    if (!vouchers.isEmpty())
        found << QStringLiteral("用友单据副本（rdrecord）的单据重复：") + vouchers;
    const QString lines = repeatedKeys(c, QStringLiteral("rdrecords"), QStringLiteral("autoid"));
    if (!lines.isEmpty())
        found << QStringLiteral("用友单据行副本（rdrecords）的行重复：") + lines;
    return found.join(u'\n');
}

QString productCodeObstacles(db::Connection& c)
{
    const QString shared = sharedCodes(c, QStringLiteral("tProduct"), QStringLiteral("fID"), QStringLiteral("fName"));
    return shared.isEmpty() ? QString() : QStringLiteral("产品代码重复（产品资料 tProduct）：") + shared;
}

QString rateCodeObstacles(db::Connection& c)
{
    const QString shared = sharedCodes(c, QStringLiteral("bill_zhxs"), QStringLiteral("id"), QStringLiteral("fName"));
    return shared.isEmpty() ? QString() : QStringLiteral("单位换算率的单位代码重复（bill_zhxs）：") + shared;
}

// SQLite keeps text that is no number in a number column; the check refuses it from now on.
QString numberObstacles(db::Connection& c)
{
    if (!onSqlite(c))
        return {};
    QStringList found;
    for (const db::TableDef& t : tables()) {
        const QString key = rowKey(t);
        for (const db::ColumnDef& col : t.columns) {
            if (col.type != db::ColType::Decimal && col.type != db::ColType::Money)
                continue;
            const QString rows =
                listed(c,
                       QStringLiteral(
                           "SELECT %2, CAST(%3 AS TEXT) FROM %1 WHERE typeof(%3) NOT IN ('integer', 'real', 'null') "
                           "ORDER BY %2")
                           .arg(t.name, key, col.name),
                       [&](db::RowReader& r) {
                           return QStringLiteral("%1 %2 的值%3").arg(key, r.value(0).toString(), quoted(r.value(1)));
                       });
            if (!rows.isEmpty())
                found << QStringLiteral("数值字段 %1.%2 中有不是数值的内容：%3").arg(t.name, col.name, rows);
        }
    }
    return found.join(u'\n');
}

// SQLite: every table made again from its definition, which brings the number checks and the
// columns' present spellings; rows, keys and key counters are kept.
void remakeSqliteTables(db::Connection& c)
{
    if (!onSqlite(c))
        return;
    dropViews(c); // a view over a table that is dropped for a moment stops the rename
    for (const db::TableDef& t : tables()) {
        db::TableDef fresh = t;
        fresh.name = QStringLiteral("goods_upgrade_") + t.name;
        fresh.indexes.clear();
        c.execute(c.engine().tableDdl(fresh).first());
        QStringList columns;
        for (const db::ColumnDef& col : t.columns)
            columns << col.name;
        c.execute(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2").arg(fresh.name, t.name, columns.join(u", ")));
        const QVariant counter = c.scalar(
            QStringLiteral("SELECT MAX(seq) FROM sqlite_sequence WHERE lower(name) = lower(:n)"), {{"n", t.name}});
        c.execute(QStringLiteral("DROP TABLE %1").arg(t.name));
        c.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh.name, t.name));
        for (const QString& statement : c.engine().tableDdl(t).mid(1))
            c.execute(statement);
        // A key once given out is not given again, as before.
        if (!counter.isNull()
            && c.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, :s) WHERE name = :n"),
                         {{"s", counter}, {"n", t.name}})
                   == 0)
            c.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:n, :s)"),
                      {{"n", t.name}, {"s", counter}});
    }
    const QString broken = listed(c, QStringLiteral("SELECT \"table\", rowid, parent FROM pragma_foreign_key_check"),
                                  [](db::RowReader& r) {
                                      return QStringLiteral("%1 第 %2 行引用的 %3 不存在")
                                          .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
                                  });
    if (!broken.isEmpty())
        throw db::Exception(QStringLiteral("数据库无法升级：") + broken);
    createViews(c);
}

// One step per change of the schema that databases made before it lack; a database made before
// versions were recorded is version 0 and may stand anywhere along them, so each step also finds
// its change already made. Version n is the shape after step n.
const QList<Step>& steps()
{
    static const QList<Step> all = {
        // 1: units may share a name.
        {{}, [](db::Connection& c) { replaceIndex(c, QStringLiteral("tUnits"), QStringLiteral("ix_tunits_fname")); }},
        // 2: the indexes the delivery reports read notes and lines by.
        {{},
         [](db::Connection& c) {
             dropIndex(c, QStringLiteral("ix_tsellout_fdate"));
             dropIndex(c, QStringLiteral("ix_tselloutsub_fid"));
             ensureIndexes(c, QStringLiteral("tSellOut"), {QStringLiteral("ix_tsellout_fdate_fno_fid")});
             ensureIndexes(c, QStringLiteral("tSellOutSub"),
                           {QStringLiteral("ix_tselloutsub_fid_fsubid_fresid_fqty_funitprice_fmoney")});
         }},
        // 3: the ERP copies hold each voucher and line once.
        {erpCopyObstacles,
         [](db::Connection& c) {
             replaceIndex(c, QStringLiteral("rdrecord"), QStringLiteral("ix_rdrecord_id"));
             replaceIndex(c, QStringLiteral("rdrecords"), QStringLiteral("ix_rdrecords_autoid"));
         }},
        // 4: one product per code.
        {productCodeObstacles,
         [](db::Connection& c) { replaceIndex(c, QStringLiteral("tProduct"), QStringLiteral("ix_tproduct_fcode")); }},
        // 5: one conversion rate per ERP unit code.
        {rateCodeObstacles,
         [](db::Connection& c) { replaceIndex(c, QStringLiteral("bill_zhxs"), QStringLiteral("ix_bill_zhxs_fcode")); }},
        // 6: SQLite's number columns refuse text.
        {numberObstacles, remakeSqliteTables, true},
        // 7: the indexes of the notes' trimmed vehicle and salesman.
        {{},
         [](db::Connection& c) {
             ensureIndexes(c, QStringLiteral("tSellOut"),
                           {QStringLiteral("ix_tsellout_rtrim_fshch"), QStringLiteral("ix_tsellout_rtrim_fseller")});
         }},
        // 8: the views as they are defined now.
        {{},
         [](db::Connection& c) {
             dropViews(c);
             createViews(c);
         }},
        // 9: codes that differ only by trailing blanks are one code.
        {productCodeObstacles,
         [](db::Connection& c) { ensureIndexes(c, QStringLiteral("tProduct"), {QStringLiteral("ix_tproduct_rtrim_fcode")}); }},
    };
    return all;
}

// SQLite's foreign keys off for the life of the guard; the setting holds only outside a transaction.
class ForeignKeysOff {
public:
    ForeignKeysOff(db::Connection& c, bool on) : c_(c), on_(on && onSqlite(c))
    {
        if (on_)
            c_.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~ForeignKeysOff()
    {
        if (!on_)
            return;
        try {
            c_.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (const std::exception& e) {
            qWarning("foreign keys not switched on again: %s", e.what());
        }
    }
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

private:
    db::Connection& c_;
    bool on_;
};

QString newerText(int version)
{
    return QStringLiteral("数据库的结构版本是 %1，比本程序所知的版本 %2 新，请使用新版本的程序。")
        .arg(version)
        .arg(currentSchemaVersion());
}

const QString kRefused = QStringLiteral("数据库无法升级，什么也没有改动。请先改正以下数据，再升级：\n");

// One step in one transaction; false when another run took it meanwhile.
void takeStep(db::Connection& c, int number)
{
    const Step& step = steps().at(number - 1);
    ForeignKeysOff keysOff(c, step.remakesTables);
    db::TransactionScope scope(c);
    // Two upgrades at once take turns: SQLite's first statement takes the write lock.
    if (!onSqlite(c)) {
        c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(:k)"), {{"k", (qint64(0x676f6f64) << 32) | 0x100}});
        // "does not exist, skipping" of every DROP ... IF EXISTS is no news to the one upgrading.
        c.execute(QStringLiteral("SET LOCAL client_min_messages = warning"));
    }
    const int version = schemaVersion(c);
    if (version >= number)
        return;
    if (step.obstacles) {
        const QString found = step.obstacles(c);
        if (!found.isEmpty())
            throw db::Exception(kRefused + found);
    }
    step.run(c);
    recordVersion(c, number);
    scope.commit();
}

} // namespace

int currentSchemaVersion()
{
    return int(steps().size());
}

int schemaVersion(db::Connection& c)
{
    if (!hasTable(c, kVersionTable))
        return 0;
    return c.scalar(QStringLiteral("SELECT MAX(fVersion) FROM %1").arg(kVersionTable)).toInt();
}

void detail::recordCurrentSchemaVersion(db::Connection& c)
{
    recordVersion(c, currentSchemaVersion());
}

int upgradeSchema(db::Connection& c)
{
    const int from = schemaVersion(c);
    if (from > currentSchemaVersion())
        throw db::Exception(newerText(from));
    // Everything in the way is named at once, before any step changes anything.
    QStringList found;
    for (int n = from + 1; n <= currentSchemaVersion(); ++n)
        if (steps().at(n - 1).obstacles) {
            const QString text = steps().at(n - 1).obstacles(c);
            if (!text.isEmpty())
                found << text;
        }
    if (!found.isEmpty())
        throw db::Exception(kRefused + found.join(u'\n'));
    for (int n = from + 1; n <= currentSchemaVersion(); ++n)
        takeStep(c, n);
    return from;
}

void checkSchemaVersion(db::Connection& c, const QString& udlPath)
{
    const int version = schemaVersion(c);
    if (version > currentSchemaVersion())
        throw db::Exception(newerText(version));
    if (version < currentSchemaVersion())
        throw db::Exception(
            QStringLiteral("数据库的结构是旧版本（%1），本程序需要版本 %2。请先升级数据库：goods-mkdb --udl %3")
                .arg(version == 0 ? QStringLiteral("没有记录版本") : QStringLiteral("版本 %1").arg(version))
                .arg(currentSchemaVersion())
                .arg(QDir::toNativeSeparators(udlPath)));
}

} // namespace database
