#include "DataLink.h"
#include "Engine.h"
#include "SqlText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

namespace db {

namespace {

// Column type from the declared type ("DECIMAL(10,2)", "VARCHAR(50)", "BOOLEAN" ...).
ColumnInfo fromDeclared(const QString& declared, ColumnInfo c)
{
    const QString t = declared.trimmed().toLower();
    static const QRegularExpression args(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const auto m = args.match(t);
    const int a = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int b = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    if (t.startsWith(u"bool") || t == u"bit") {
        c.type = FieldType::Boolean;
    } else if (t.contains(u"date") || t.contains(u"time")) {
        c.type = FieldType::DateTime;
    } else if (t.startsWith(u"bigint")) {
        c.type = FieldType::LargeInt;
    } else if (t.contains(u"int")) {
        c.type = FieldType::Integer;
    } else if (t.startsWith(u"decimal") || t.startsWith(u"numeric")) {
        c.type = FieldType::Decimal;
        c.precision = a ? a : 18;
        c.scale = m.hasMatch() ? b : 0;
    } else if (t.startsWith(u"money")) {
        c.type = FieldType::Decimal;
        c.precision = 19;
        c.scale = 4;
    } else if (t.startsWith(u"real") || t.startsWith(u"float") || t.startsWith(u"double")) {
        c.type = FieldType::Float;
    } else if (t.startsWith(u"char") || t.startsWith(u"nchar")) {
        c.type = FieldType::FixedChar;
        c.size = a;
    } else if (t.contains(u"char")) {
        c.type = FieldType::String;
        c.size = a;
    } else if (t.startsWith(u"text") || t.contains(u"clob")) {
        c.type = FieldType::Memo;
    } else if (t.startsWith(u"blob") || t.contains(u"binary") || t == u"image") {
        c.type = FieldType::Blob;
    }
    return c;
}

class SqliteEngine final : public Engine {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    void configure(QSqlDatabase& db, const DataLink& link) const override
    {
        QString file = link.value(QStringLiteral("Data Source"));
        if (file.trimmed().isEmpty())
            throw ConnectionError(QStringLiteral("数据连接文件没有指定数据库文件（Data Source）"));
        file = QDir::fromNativeSeparators(file.trimmed());
        if (QFileInfo(file).isRelative())
            file = QDir(link.folder().isEmpty() ? QDir::currentPath() : link.folder()).absoluteFilePath(file);
        // Opening a missing file would silently create an empty database.
        if (!QFileInfo(file).isFile())
            throw ConnectionError(QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(file)));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    }

    void prepareSession(QSqlDatabase& db) const override
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }

    bool concurrentWriters() const override { return false; }
    QString translate(const QString& sql) const override { return sql; }
    void setupQuery(QSqlQuery& query) const override { query.setForwardOnly(true); }
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool statementSavepoints() const override { return false; }

    QVector<ColumnInfo> describe(const QSqlQuery& query) const override
    {
        const QSqlRecord rec = query.record();
        sqlite3_stmt* stmt = nullptr;
        const QVariant h = query.result() ? query.result()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
        QVector<ColumnInfo> cols;
        cols.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            ColumnInfo c;
            c.name = rec.fieldName(i);
            const char* declared = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
            if (declared && *declared) {
                c = fromDeclared(QString::fromUtf8(declared), c);
            } else {
                switch (rec.field(i).metaType().id()) {
                case QMetaType::Int: c.type = FieldType::Integer; break;
                case QMetaType::LongLong: c.type = FieldType::LargeInt; break;
                case QMetaType::Double: c.type = FieldType::Float; break;
                case QMetaType::QByteArray: c.type = FieldType::Blob; break;
                case QMetaType::QString: c.type = FieldType::String; break;
                default: break;
                }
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
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QDate:
            return value.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        default:
            break;
        }
        if (type == FieldType::Boolean)
            return value.toBool() ? 1 : 0;
        return value;
    }

    QString columnType(const ColumnDef& c) const override
    {
        switch (c.type) {
        case ColType::Identity: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColType::Integer: return QStringLiteral("INTEGER");
        case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size > 0 ? c.size : 20);
        case ColType::Memo: return QStringLiteral("TEXT");
        case ColType::FixedChar: return QStringLiteral("CHAR(%1)").arg(c.size > 0 ? c.size : 1);
        case ColType::Decimal: return QStringLiteral("DECIMAL(%1,%2)").arg(c.size).arg(c.scale);
        case ColType::Money: return QStringLiteral("DECIMAL(19,4)");
        case ColType::Boolean: return QStringLiteral("BOOLEAN");
        case ColType::DateTime: return QStringLiteral("DATETIME");
        case ColType::Blob: return QStringLiteral("BLOB");
        }
        return {};
    }

    QString booleanLiteral(bool value) const override { return value ? QStringLiteral("1") : QStringLiteral("0"); }

    bool hasRelation(QSqlDatabase& db, const QString& name) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?)"));
        q.addBindValue(name);
        return q.exec() && q.next();
    }
};

} // namespace

std::unique_ptr<Engine> makeSqliteEngine()
{
    return std::make_unique<SqliteEngine>();
}

} // namespace db
