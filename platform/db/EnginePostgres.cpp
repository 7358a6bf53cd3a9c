#include "DataLink.h"
#include "Engine.h"
#include "SqlText.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>

namespace db {

namespace {

// Type oids of the PostgreSQL catalog.
enum Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25,
    Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082,
    TimeOid = 1083, TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700,
};

class PostgresEngine final : public Engine {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    void configure(QSqlDatabase& db, const DataLink& link, bool) const override
    {
        const QString database = link.value(QStringLiteral("Initial Catalog"));
        if (database.trimmed().isEmpty())
            throw ConnectionError(QStringLiteral("数据连接文件没有指定数据库（Initial Catalog）"));
        QString options = QStringLiteral("connect_timeout=15;application_name=goods");
        const QString sslMode = link.value(QStringLiteral("SSL Mode")).trimmed().toLower();
        if (!sslMode.isEmpty()) {
            static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                              QStringLiteral("prefer"), QStringLiteral("require"),
                                              QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
            if (!modes.contains(sslMode))
                throw ConnectionError(QStringLiteral("数据连接文件的 SSL Mode 无效：%1（可用的值：%2）")
                                          .arg(link.value(QStringLiteral("SSL Mode")).trimmed(), modes.join(u", ")));
            options += QStringLiteral(";sslmode=") + sslMode;
        }
        db.setHostName(link.value(QStringLiteral("Data Source")).trimmed());
        const QString port = link.value(QStringLiteral("Port")).trimmed();
        if (!port.isEmpty())
            db.setPort(port.toInt());
        db.setDatabaseName(database.trimmed());
        db.setUserName(link.value(QStringLiteral("User ID")).trimmed());
        // Without a password the server's own means apply: peer authentication, a password file.
        if (link.contains(QStringLiteral("Password")))
            db.setPassword(link.value(QStringLiteral("Password")));
        db.setConnectOptions(options);
    }

    void prepareSession(QSqlDatabase& db) const override
    {
        for (const QString& sql : {QStringLiteral("SET client_encoding = 'UTF8'"), QStringLiteral("SET datestyle = 'ISO, YMD'")}) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                const QList<DbError> errors = errorsOf(q.lastError());
                throw ConnectionError(
                    QStringLiteral("无法设置数据库连接（%1）：%2").arg(sql, errors.value(0).description), errors);
            }
        }
    }

    // Class 08 (connection exception) and 57P (server shutting down, backend ended) name a lost
    // session; the driver's own "server closed the connection" carries no code, so a probe decides.
    bool sessionLost(QSqlDatabase& db, const QSqlError& error) const override
    {
        const QString code = error.nativeErrorCode();
        if (!code.isEmpty() && !code.startsWith(QLatin1String("08")) && !code.startsWith(QLatin1String("57P")))
            return false;
        QSqlQuery probe(db);
        return !probe.exec(QStringLiteral("SELECT 1"));
    }

    // The server compares text case-insensitively in LIKE, as the windows expect.
    QString translate(const QString& sql) const override
    {
        return sql::replaceKeyword(sql, QStringLiteral("like"), QStringLiteral("ILIKE"));
    }

    void setupQuery(QSqlQuery& query) const override
    {
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::HighPrecision); // numeric arrives as exact text
    }
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    bool statementSavepoints() const override { return true; }

    QVector<ColumnInfo> describe(const QSqlQuery& query) const override
    {
        const QSqlRecord rec = query.record();
        QVector<ColumnInfo> cols;
        cols.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            ColumnInfo c;
            c.name = f.name();
            switch (f.typeID()) {
            case BoolOid: c.type = FieldType::Boolean; break;
            case ByteaOid: c.type = FieldType::Blob; break;
            case Int8Oid: c.type = FieldType::LargeInt; break;
            case Int2Oid:
            case Int4Oid: c.type = FieldType::Integer; break;
            case TextOid: c.type = FieldType::Memo; break;
            case Float4Oid:
            case Float8Oid: c.type = FieldType::Float; break;
            case BpcharOid:
                c.type = FieldType::FixedChar;
                c.size = qMax(0, f.length());
                break;
            case VarcharOid:
                c.type = FieldType::String;
                c.size = qMax(0, f.length());
                break;
            case DateOid:
            case TimeOid:
            case TimestampOid:
            case TimestamptzOid: c.type = FieldType::DateTime; break;
            case NumericOid:
                c.type = FieldType::Decimal;
                c.precision = qMax(0, f.length());
                c.scale = f.precision() >= 0 && f.length() > 0 ? f.precision() : -1;
                break;
            default:
                c.type = f.metaType().id() == QMetaType::QString ? FieldType::String : FieldType::Unknown;
                break;
            }
            cols << c;
        }
        return cols;
    }

    QVariant toDb(const QVariant& value, FieldType type) const override
    {
        if (value.isNull() || !value.isValid())
            return QVariant(QMetaType::fromType<QString>());
        switch (value.typeId()) {
        case QMetaType::QDateTime: // as local wall time: the columns are timestamps without zone
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(value.toDouble(), 'g', 17);
        default:
            break;
        }
        if (type == FieldType::Boolean)
            return value.toBool();
        return value;
    }

    QString columnType(const ColumnDef& c) const override
    {
        switch (c.type) {
        case ColType::Identity: return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        case ColType::Integer: return QStringLiteral("INTEGER");
        case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size > 0 ? c.size : 20);
        case ColType::Memo: return QStringLiteral("TEXT");
        case ColType::FixedChar: return QStringLiteral("CHAR(%1)").arg(c.size > 0 ? c.size : 1);
        case ColType::Decimal: return QStringLiteral("NUMERIC(%1,%2)").arg(c.size).arg(c.scale);
        case ColType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColType::Boolean: return QStringLiteral("BOOLEAN");
        case ColType::DateTime: return QStringLiteral("TIMESTAMP");
        case ColType::Blob: return QStringLiteral("BYTEA");
        }
        return {};
    }

    QString booleanLiteral(bool value) const override { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

    bool hasRelation(QSqlDatabase& db, const QString& name) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND c.relname = lower(?)"));
        q.addBindValue(name);
        return q.exec() && q.next();
    }
};

} // namespace

std::unique_ptr<Engine> makePostgresEngine()
{
    return std::make_unique<PostgresEngine>();
}

} // namespace db
