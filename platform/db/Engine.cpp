/*
 * Holds the behaviour that every engine shares unless it overrides it. Engine::forProvider picks
 * an engine by provider name. fromDb turns a driver's raw value into the form the fields keep:
 * decimals go through roundToScale, and dates go through parseStoredDateTime, parseWallClock and
 * wallClock. QueryRows hands each value of a QSqlQuery through fromDb as it is read. The one
 * shared state is wallClock's per-thread cache of each day's UTC offset. The rest builds CREATE
 * statements, trims driver error texts and replaces the text of some error kinds with a sentence
 * for the user.
 */
#include "Engine.h"

#include "Decimal.h"
#include "NativeStatement.h"
#include "RowReader.h"
#include "WallClock.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlRecord>
#include <QtMath>
#include <cmath>
#include <iterator>
#include <limits>

namespace db {

std::unique_ptr<Engine> makeSqliteEngine();
std::unique_ptr<Engine> makePostgresEngine();

std::unique_ptr<Engine> Engine::forProvider(const QString& provider)
{
    // Surrounding blanks and letter case do not matter, so " sqlite " selects SQLite; any other
    // name gives nullptr, which callers must check.
    const QString p = provider.trimmed();
    if (p.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0)
        return makeSqliteEngine();
    if (p.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return makePostgresEngine();
    return nullptr;
}

double roundToScale(double value, int scale)
{
    // A scale of -1 (the engine did not tell one) and infinities or NaN come back unchanged.
    if (scale < 0 || !std::isfinite(value))
        return value;
    // Every decimal value read passes here: the powers come from a table, not from pow().
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // A value already at its scale (as read back) is the whole number of units it lies next to;
    // anything nearer a half goes through exact decimals, so 2.675 (kept as 2.67499...) is 2.68.
    if (scale < int(std::size(powers))) {
        // For 7.77 at scale 2, scaled is about 777.0000000000001 and whole is 777, so the result
        // is 777 / 100. For 2.675, scaled is about 267.4999 and lies 0.5 from 267, so it fails the
        // 1e-6 test and goes to the exact path.
        const double scaled = value * powers[scale];
        const double whole = std::nearbyint(scaled);
        // Only below 2^52 can a double hold a fraction at all, so only there does a near-whole
        // product mean the value already sits at its scale.
        if (std::fabs(scaled) < 4503599627370496.0 && std::fabs(scaled - whole) < 1e-6)
            return whole / powers[scale];
    }
    // fromDouble gives the shortest decimal, here 2.675, and rounding half away from zero makes it
    // 2.68. Scales of 19 and more skip the table and always come here.
    const auto exact = Decimal::fromDouble(value);
    return exact ? exact->rounded(scale).toDouble() : value;
}

QString decimalText(double value, int scale)
{
    // The text is the shortest decimal, rounded and padded to the scale: 7.77 at scale 3 is
    // "7.770". At a negative scale every shortest digit is kept. Infinities and NaN fall back to
    // QString::number.
    const auto exact = Decimal::fromDouble(value);
    if (!exact)
        return QString::number(value, 'f', qMax(scale, 0));
    return (scale >= 0 ? exact->rounded(scale) : *exact).toString();
}

// A stored date is local wall-clock time. Built as local time, every value costs a look-up of the
// time zone (with TZ unset glibc reads the zone file each time); built with the local offset of its
// day, looked up once per day, it is the same moment and compares equal to local values. A day on
// which the offset changes keeps the full local conversion.
QDateTime wallClock(const QDate& date, const QTime& time)
{
    // No UTC offset equals INT_MIN, so it can safely mark a day whose offset differs between 00:00
    // and 23:59:59.999.
    constexpr int changing = std::numeric_limits<int>::min();
    // The cache is per thread, so no lock is needed.
    thread_local QHash<qint64, int> offsets;
    const qint64 day = date.toJulianDay();
    auto it = offsets.constFind(day);
    if (it == offsets.constEnd()) {
        // The cache is emptied whole rather than trimmed, which keeps its size under about 100000
        // days per thread.
        if (offsets.size() > 100000)
            offsets.clear();
        const int start = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const int end = QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
        it = offsets.insert(day, start == end ? start : changing);
    }
    if (*it == changing)
        return QDateTime(date, time);
    // An explicit offset skips the zone look-up, yet the result is the same moment as the local
    // time.
    return QDateTime(date, time, Qt::OffsetFromUTC, *it);
}

bool parseWallClock(const char* s, int n, qint64& day, int& ms)
{
    // Only a bare date of exactly 10 characters or a date with time of 19 or more is accepted. The
    // caller must supply n readable bytes, because indexing is checked against n only.
    if (!s || (n != 10 && n < 19))
        return false;
    auto digits = [&](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, milli = 0;
    if (!digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d))
        return false;
    if (n >= 19) {
        if (s[10] != ' ' || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, sec))
            return false;
        if (n > 19) {
            // One to six fraction digits are allowed (n from 21 to 26).
            if (s[19] != '.' || n < 21 || n > 26)
                return false;
            int scale = 100;
            for (int i = 20; i < n; ++i) {
                if (s[i] < '0' || s[i] > '9')
                    return false;
                // The first three digits make the milliseconds. A fourth digit of 5 or more rounds
                // up unless that passes 999: ".1236" gives 124, while ".9996" stays 999. Digits
                // after the fourth are only checked to be digits.
                if (i < 23) {
                    milli += (s[i] - '0') * scale;
                    scale /= 10;
                } else if (i == 23 && s[i] >= '5' && milli < 999) {
                    ++milli; // the parser rounds to the millisecond
                }
            }
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, milli);
    // QDate and QTime reject ranges such as month 13 or hour 24, so such text is no match.
    if (!date.isValid() || !time.isValid())
        return false;
    day = date.toJulianDay();
    ms = time.msecsSinceStartOfDay();
    return true;
}

namespace {

// The stored form "yyyy-MM-dd[ HH:mm:ss[.zzz]]", read without the general parser: reports read
// it a million times.
QDateTime parseStoredDateTime(const QString& s)
{
    // 26 bytes is the longest form the fast parser accepts. Longer text, or any non-ASCII
    // character, goes on to the general formats in fromDb.
    char bytes[26];
    const int n = int(s.size());
    if (n > int(sizeof bytes))
        return {};
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c > 0x7f)
            return {};
        bytes[i] = char(c);
    }
    qint64 day = 0;
    int ms = 0;
    if (!parseWallClock(bytes, n, day, ms))
        return {};
    return wallClock(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace

QVariant Engine::fromDb(const QVariant& raw, const ColumnInfo& column) const
{
    // Null and invalid raw values both become an invalid variant, whatever the column type.
    if (raw.isNull() || !raw.isValid())
        return QVariant();
    switch (column.type) {
    case FieldType::Integer:
        return raw.toInt();
    case FieldType::LargeInt:
        return raw.toLongLong();
    case FieldType::Boolean:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toLower();
            // After trimming and lowering, only "1", "t", "true" and "y" are true: "yes" or "on"
            // read as false.
            return s == u"1" || s == u"t" || s == u"true" || s == u"y";
        }
        return raw.toBool();
    case FieldType::Decimal:
        // The value passes through a double, rounded to the column's scale.
        return roundToScale(raw.toDouble(), column.scale);
    case FieldType::Float:
        return raw.toDouble();
    case FieldType::DateTime: {
        if (raw.typeId() == QMetaType::QDateTime) {
            // A driver's local time, rebuilt as every stored date is (the store reads it back
            // without a zone look-up).
            const QDateTime* dt = static_cast<const QDateTime*>(raw.constData());
            // Only driver values in local time are rebuilt; a UTC or offset value is returned as
            // it came.
            return dt->isValid() && dt->timeSpec() == Qt::LocalTime ? QVariant(wallClock(dt->date(), dt->time())) : raw;
        }
        if (raw.typeId() == QMetaType::QDate)
            return wallClock(raw.toDate(), QTime(0, 0));
        const QString s = raw.toString().trimmed();
        if (const QDateTime quick = parseStoredDateTime(s); quick.isValid())
            return quick;
        // These formats are tried in order after the fast parser, and ISO with milliseconds comes
        // last. Text that matches none is kept as a string rather than dropped.
        for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                              "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
            if (dt.isValid())
                return wallClock(dt.date(), dt.time());
        }
        const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
        return iso.isValid() ? QVariant(wallClock(iso.date(), iso.time())) : QVariant(s);
    }
    case FieldType::Blob:
        return raw.toByteArray();
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return raw.toString();
    case FieldType::Unknown:
        break;
    }
    return raw;
}

namespace {

// Holds references only: the engine, the query and the column list must outlive the reader.
// Because fromDb is virtual, an engine's own conversion applies to each value as it is read.
class QueryRows final : public RowReader {
public:
    QueryRows(const Engine& engine, QSqlQuery& query, const QVector<ColumnInfo>& columns)
        : engine_(engine), query_(query), columns_(columns)
    {
    }
    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool next() override { return query_.next(); }
    QVariant value(int column) const override { return engine_.fromDb(query_.value(column), columns_[column]); }

private:
    const Engine& engine_;
    QSqlQuery& query_;
    const QVector<ColumnInfo>& columns_;
};

} // namespace

bool Engine::readsOnly(const QSqlQuery&) const
{
    return false;
}

std::unique_ptr<RowReader> Engine::rowsOf(QSqlQuery& query, const QVector<ColumnInfo>& columns) const
{
    return std::make_unique<QueryRows>(*this, query, columns);
}

QStringList Engine::tableDdl(const TableDef& t) const
{
    QStringList parts;
    bool identityKey = false;
    for (const ColumnDef& c : t.columns) {
        QString line = c.name + u' ' + columnType(c);
        // An identity column gets no NOT NULL, and any declared primary key is emitted as UNIQUE
        // instead.
        identityKey = identityKey || c.type == ColType::Identity;
        if (c.notNull && c.type != ColType::Identity)
            line += QStringLiteral(" NOT NULL");
        if (!c.defaultSql.isEmpty()) {
            // A boolean default becomes the engine's literal: "true" in any case or "1" gives the
            // true literal, and any other text (such as "0") gives the false one.
            const bool on = c.defaultSql.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || c.defaultSql == u"1";
            line += QStringLiteral(" DEFAULT ") + (c.type == ColType::Boolean ? booleanLiteral(on) : c.defaultSql);
        }
        parts << line;
    }
    if (!t.primaryKey.isEmpty()) // beside an identity key the declared key is only unique
        parts << (identityKey ? QStringLiteral("UNIQUE (%1)") : QStringLiteral("PRIMARY KEY (%1)")).arg(t.primaryKey.join(u", "));
    for (const ForeignKeyDef& fk : t.foreignKeys)
        parts << QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)%4")
                     .arg(fk.columns.join(u", "), fk.refTable, fk.refColumns.join(u", "),
                          fk.cascadeDelete ? QStringLiteral(" ON DELETE CASCADE") : QString());
    // The CREATE TABLE comes first, so each CREATE INDEX that follows finds its table when the
    // list runs in order.
    QStringList ddl{QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, parts.join(QStringLiteral(",\n  ")))};
    for (const IndexDef& ix : t.indexes)
        ddl << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), ix.name, t.name, ix.columns.join(u", "));
    return ddl;
}

int Engine::columnCount(const QSqlQuery& query) const
{
    return query.record().count();
}

std::unique_ptr<NativeStatement> Engine::nativeStatement(QSqlDatabase&, const QString&) const
{
    return nullptr;
}

void Engine::checkDatabase(QSqlDatabase&, const QString&) const
{
}

bool Engine::holdsWriteLock(QSqlDatabase&) const
{
    return false;
}

qint64 Engine::changesMade(QSqlDatabase&) const
{
    return 0;
}

bool Engine::sessionLost(QSqlDatabase&, const QSqlError&) const
{
    return false;
}

QString Engine::databaseFile(const QSqlDatabase&) const
{
    return {};
}

QList<DbError> Engine::errorsOf(const QSqlError& error) const
{
    // The database's text is preferred and the driver's is the fallback. "ERROR: x\n(detail)"
    // becomes "x". Exactly one error comes back, with the native code.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.startsWith(QStringLiteral("ERROR:")))
        text = text.mid(6).trimmed();
    const int cut = text.indexOf(QStringLiteral("\n("));
    if (cut > 0 && text.endsWith(u')'))
        text = text.left(cut).trimmed();
    return {DbError{text, error.nativeErrorCode()}};
}

} // namespace db

namespace db {

// ReadOnly, DiskFull, Busy and ServerGone replace the description with a fixed sentence, and the
// engine's words go to engineText unless it already holds text. Any other kind only sets kind.
void explainError(DbError& error, ErrorKind kind)
{
    QString sentence;
    switch (kind) {
    case ErrorKind::ReadOnly:
        sentence = QStringLiteral("数据库是只读的，不能写入：请检查数据库文件（或数据库服务器）的写入权限。");
        break;
    case ErrorKind::DiskFull:
        sentence = QStringLiteral("磁盘空间已满，不能写入数据库：请腾出磁盘空间后再试。");
        break;
    case ErrorKind::Busy:
        sentence = QStringLiteral("数据库正忙（被其他程序锁定），请稍后再试。");
        break;
    case ErrorKind::ServerGone:
        sentence = QStringLiteral("连接不上数据库服务器（服务器可能已停止），请检查服务器后再试。");
        break;
    default:
        error.kind = kind;
        return;
    }
    if (error.engineText.isEmpty())
        error.engineText = error.description;
    error.description = sentence;
    error.kind = kind;
}

} // namespace db
