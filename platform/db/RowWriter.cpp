#include "RowWriter.h"

#include "Connection.h"
#include "Decimal.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    return a == b;
}

// A value as its column keeps it: a decimal at the column's scale.
QVariant written(const ColumnInfo& c, const QVariant& v)
{
    if (c.type != FieldType::Decimal || c.scale < 0 || v.isNull() || !v.isValid() || v.typeId() == QMetaType::QString
        || !v.canConvert<double>())
        return v;
    return roundToScale(v.toDouble(), c.scale);
}

} // namespace

RowWriter::RowWriter(Connection& connection, const QString& relation, const QVector<Column>& columns)
    : connection_(connection), relation_(relation), columns_(columns)
{
}

QString RowWriter::conflictText()
{
    return QStringLiteral("该记录已被其他用户修改或删除，请重新读取后再试");
}

int RowWriter::indexOf(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QStringList& RowWriter::relationColumns()
{
    if (relation_.isEmpty())
        throw DatabaseError(QStringLiteral("无法确定要写入的表：查询不是单表查询"));
    if (!haveRelationColumns_) {
        relationColumns_ = connection_.columnsOf(relation_);
        haveRelationColumns_ = true;
    }
    return relationColumns_;
}

bool RowWriter::stored(const Column& column)
{
    return column.data && relationColumns().contains(column.info.name, Qt::CaseInsensitive);
}

// Columns of the relation whose stored value an engine compares reliably.
QStringList RowWriter::comparableColumns()
{
    QStringList out;
    for (const Column& c : std::as_const(columns_))
        if (c.info.type != FieldType::Blob && c.info.type != FieldType::Memo && stored(c))
            out << c.info.name;
    return out;
}

void RowWriter::insert(Values& values)
{
    relationColumns();
    Params binds;
    QStringList names, placeholders;
    for (int i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (!stored(c) || c.info.name.compare(identity_, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant v = values.value(i);
        if (v.isNull() || !v.isValid())
            continue;
        Param p;
        p.name = QStringLiteral("p%1").arg(binds.size());
        p.value = written(c.info, v);
        p.type = c.info.type;
        binds.add(p);
        names << c.info.name;
        placeholders << u':' + p.name;
    }
    const QString sqlText = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(relation_)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                                      .arg(relation_, names.join(u", "), placeholders.join(u", "));
    // The stored row, defaults and generated key included, is the row's from now on: an update
    // compares against it.
    QSqlQuery q = connection_.run(sqlText, binds);
    if (q.next())
        takeStored(values, q);
    connection_.finishWrite(q);
}

RowWriter::Statement RowWriter::updateStatement(const Values& values, const Values* original)
{
    Statement s;
    QStringList sets, compared;
    for (int i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (!stored(c) || c.info.name.compare(identity_, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant v = values.value(i);
        if (original && sameValue(v, original->value(i)))
            continue;
        Param p;
        p.name = QStringLiteral("p%1").arg(s.binds.size());
        p.value = written(c.info, v);
        p.type = c.info.type;
        s.binds.add(p);
        sets << c.info.name + QStringLiteral(" = :") + p.name;
        compared << c.info.name;
    }
    if (sets.isEmpty())
        return s;
    if (original)
        compared << checkFields_;
    else
        compared.clear();
    const QString where = rowCondition(original ? *original : values, s.binds, compared);
    s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(relation_, sets.join(u", "), where);
    return s;
}

void RowWriter::update(const Values& values, const Values* original)
{
    const Statement s = updateStatement(values, original);
    if (!s.sql.isEmpty())
        runChecked(s);
}

RowWriter::Statement RowWriter::deleteStatement(const Values& row, bool asRead)
{
    if (relation_.isEmpty())
        throw DatabaseError(QStringLiteral("无法确定要删除的表：查询不是单表查询"));
    Statement s;
    const QString where = rowCondition(row, s.binds, asRead ? comparableColumns() : QStringList());
    s.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(relation_, where);
    return s;
}

void RowWriter::remove(const Values& row, bool asRead)
{
    runChecked(deleteStatement(row, asRead));
}

bool RowWriter::reread(const Values& row, Values& values)
{
    if (relation_.isEmpty())
        throw DatabaseError(QStringLiteral("无法确定要读取的表：查询不是单表查询"));
    if (keyFields_.isEmpty())
        throw DatabaseError(QStringLiteral("表 %1 没有关键字段，无法重新读取记录").arg(relation_));
    Params binds;
    const QString where = condition(keyFields_, row, binds);
    QSqlQuery q = connection_.run(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(relation_, where), binds);
    if (!q.next())
        return false;
    takeStored(values, q);
    q.finish();
    return true;
}

// The stored row: by its key when the row holds every key field, otherwise by the values it was
// read with (every comparable column of the relation); and in both cases by the values as read
// of the compared columns, so that a row another user changed meanwhile is not found.
QString RowWriter::rowCondition(const Values& row, Params& binds, const QStringList& compared)
{
    QStringList keys = keyFields_;
    for (const QString& k : std::as_const(keys))
        if (indexOf(k) < 0)
            keys.clear();
    byValues_ = keys.isEmpty();
    if (byValues_) {
        keys = comparableColumns();
        if (keys.isEmpty())
            throw DatabaseError(QStringLiteral("表 %1 没有可以定位记录的字段").arg(relation_));
    }
    for (const QString& c : compared)
        if (!keys.contains(c, Qt::CaseInsensitive))
            keys << c;
    return condition(keys, row, binds);
}

QString RowWriter::condition(const QStringList& names, const Values& row, Params& binds)
{
    const Engine& engine = connection_.engine();
    auto add = [&](const ColumnInfo& c, const QVariant& v) {
        Param p;
        p.name = QStringLiteral("k%1").arg(binds.size());
        p.value = v;
        p.type = c.type;
        binds.add(p);
        return u':' + p.name;
    };
    QStringList where;
    for (const QString& name : names) {
        const int i = indexOf(name);
        if (i < 0)
            throw DatabaseError(QStringLiteral("数据集中没有关键字段：%1").arg(name));
        const ColumnInfo& c = columns_[i].info;
        const QVariant v = row.value(i);
        if (v.isNull() || !v.isValid()) {
            where << c.name + QStringLiteral(" IS NULL");
            continue;
        }
        const std::optional<Decimal> exact =
            c.type == FieldType::Decimal && v.canConvert<double>() ? Decimal::fromDouble(v.toDouble()) : std::nullopt;
        if (exact && c.scale >= 0 && c.scale < 30) {
            // At the column's scale: a value stored by another program with more decimals (0.0833
            // in a column of two, 0.30000000000000004) was read rounded, and is the same value when
            // it lies within half a unit of what was read.
            const Decimal::Units units = exact->rounded(c.scale).units() * 10;
            const QString from = add(c, Decimal::fromUnits(units - 5, c.scale + 1).toString()); // bound in order
            const QString to = add(c, Decimal::fromUnits(units + 5, c.scale + 1).toString());
            where << QStringLiteral("(%1 >= %2 AND %1 <= %3)").arg(c.name, from, to);
        } else if (exact) {
            // As the column stores it: 0.3 bound as 0.29999999999999999 would not match.
            where << c.name + QStringLiteral(" = ") + add(c, exact->toString());
        } else if (c.type == FieldType::DateTime && v.typeId() == QMetaType::QDateTime) {
            // The stored value may be finer than what was read (PostgreSQL keeps microseconds, and
            // the driver rounds them to milliseconds) or coarser (whole seconds): match the step
            // the engine binds at.
            const QDateTime t = v.toDateTime();
            const QDateTime probe(QDate(2000, 1, 1), QTime(0, 0, 0, 1));
            const bool milliseconds = engine.toDb(probe, FieldType::DateTime) != engine.toDb(probe.addMSecs(-1), FieldType::DateTime);
            const QDateTime second = t.addMSecs(-t.time().msec());
            const QString from = add(c, milliseconds ? t.addMSecs(-1) : second); // bound in order
            const QString to = add(c, milliseconds ? t.addMSecs(1) : second.addSecs(1));
            where << QString::fromLatin1(milliseconds ? "(%1 > %2 AND %1 < %3)" : "(%1 >= %2 AND %1 < %3)").arg(c.name, from, to);
        } else {
            where << c.name + QStringLiteral(" = ") + add(c, v);
        }
    }
    return where.join(QStringLiteral(" AND "));
}

// Runs an UPDATE or DELETE that must reach exactly one row; matched by values it might reach
// several, and then it is undone.
void RowWriter::runChecked(const Statement& statement)
{
    static const QString guard = QStringLiteral("goods_row");
    const bool own = byValues_ && !connection_.inTransaction();
    if (byValues_) {
        if (own)
            connection_.beginTransaction();
        else
            connection_.savepoint(guard);
    }
    int changed = 0;
    try {
        changed = connection_.execute(statement.sql, statement.binds);
        if (changed > 1)
            throw DatabaseError(QStringLiteral("没有关键字段，无法唯一确定要修改的记录（%1 条记录相同）").arg(changed));
    } catch (...) {
        if (own)
            connection_.rollback();
        else if (byValues_)
            connection_.rollbackToSavepoint(guard);
        throw;
    }
    if (own)
        connection_.commit();
    else if (byValues_)
        connection_.releaseSavepoint(guard);
    if (changed == 0)
        throw DatabaseError(conflictText());
}

// The columns of a stored row (as a query read it) become the row's values, matched by name.
void RowWriter::takeStored(Values& values, const QSqlQuery& query) const
{
    const Engine& engine = connection_.engine();
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) {
        const int k = indexOf(rec.fieldName(i));
        if (k >= 0 && columns_[k].data && k < values.size())
            values[k] = engine.fromDb(query.value(i), columns_[k].info);
    }
}

} // namespace db
