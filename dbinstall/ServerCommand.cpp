#include "ServerCommand.h"

#include "Connection.h"
#include "DataFiles.h"
#include "DataLink.h"
#include "Errors.h"
#include "RowReader.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace dbinstall {

namespace {

// PostgreSQL cuts longer names silently, which would create a database under another name.
constexpr int kMaxNameBytes = 63;

[[noreturn]] void refuse(const QString& reason)
{
    throw db::Exception(reason);
}

// A value of a data-link property, quoted so that no character of it can end the property.
QString linkValue(const QString& value)
{
    QString v = value;
    v.remove(u'\r').remove(u'\n');
    return u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString quotedIdentifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

db::FieldType fieldType(db::ColType type)
{
    switch (type) {
    case db::ColType::Identity:
    case db::ColType::Integer: return db::FieldType::Integer;
    case db::ColType::Text: return db::FieldType::String;
    case db::ColType::Memo: return db::FieldType::Memo;
    case db::ColType::FixedChar: return db::FieldType::FixedChar;
    case db::ColType::Decimal:
    case db::ColType::Money: return db::FieldType::Decimal;
    case db::ColType::Boolean: return db::FieldType::Boolean;
    case db::ColType::DateTime: return db::FieldType::DateTime;
    case db::ColType::Blob: return db::FieldType::Blob;
    }
    return db::FieldType::Unknown;
}

// The verified data file opened from a private copy, so that the shipped file is never written
// (opening sets the journal mode) and what is read is exactly what was checked.
class ShippedData {
public:
    explicit ShippedData(const QByteArray& bytes)
    {
        if (!dir_.isValid())
            refuse(QStringLiteral("无法创建临时文件夹：%1").arg(dir_.errorString()));
        const QString path = dir_.filePath(kDataFile);
        QFile file(path);
        if (!file.open(QIODevice::NewOnly) || file.write(bytes) != bytes.size())
            refuse(QStringLiteral("无法写临时文件：%1").arg(file.errorString()));
        file.close();
        connection_.open(db::DataLink::parse(QStringLiteral("Provider=SQLite;Data Source=") + linkValue(path)));
        QSqlDatabase handle = connection_.database();
        for (const db::TableDef& t : database::tables()) {
            if (!connection_.engine().hasRelation(handle, t.name))
                refuse(QStringLiteral("%1 缺少表 %2").arg(kDataFile, t.name));
            const QStringList present = connection_.columnsOf(t.name);
            for (const db::ColumnDef& c : t.columns)
                if (!present.contains(c.name, Qt::CaseInsensitive))
                    refuse(QStringLiteral("%1 的表 %2 缺少列 %3").arg(kDataFile, t.name, c.name));
        }
    }

    db::Connection& connection() { return connection_; }

private:
    QTemporaryDir dir_;
    db::Connection connection_;
};

// PostgreSQL: "use Master" is the maintenance database, the procedure a function in it.
class PostgresCommand final : public ServerCommand {
public:
    PostgresCommand(const ServerAddress& address, const Settings& settings)
        : address_(address), user_(settings.user), password_(settings.password)
    {
    }

    void useMaster() override
    {
        if (!master_.isOpen())
            master_.open(linkTo(QStringLiteral("postgres")));
    }

    void dropKillProcedure() override
    {
        guard([&] { master_.execute(QStringLiteral("DROP FUNCTION IF EXISTS p_killspid(varchar)")); });
    }

    void createKillProcedure() override
    {
        guard([&] { master_.execute(kCreateKillProcedure); });
    }

    int killSessions(const QString& dataName) override
    {
        int ended = 0;
        guard([&] { ended = master_.scalar(QStringLiteral("SELECT p_killspid(:dbname)"), {{"dbname", dataName}}).toInt(); });
        return ended;
    }

    void attach(const QString& dataName, const QString& dataFolder) override
    {
        checkDataName(dataName);
        ShippedData data(readVerifiedData(dataFolder));
        const QString name = quotedIdentifier(dataName);
        guard([&] { master_.execute(QStringLiteral("CREATE DATABASE ") + name); });
        try {
            db::Connection target;
            target.setAcceptNewDatabase(true);
            target.open(linkTo(dataName));
            // Filled only when it is the database just made, never one the link reached instead.
            if (target.scalar(QStringLiteral("SELECT current_database()")).toString() != dataName)
                refuse(QStringLiteral("连接到的数据库不是刚创建的“%1”").arg(dataName));
            fill(target, data.connection());
            target.close();
        } catch (...) {
            // Only the database this run created goes again.
            try {
                master_.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (const db::Exception& e) {
                qWarning("dbinstall: the half-made database was not dropped: %s",
                         qPrintable(withoutSecret(e.message(), password_)));
            }
            throw;
        }
    }

    void release() override { master_.close(); }

private:
    // Ends sessions on the named database only, never its own, one after another in a loop (a
    // condition beside the call in one query would not be sure to run first); waits up to 5 s for
    // each to go.
    static inline const QString kCreateKillProcedure = QStringLiteral(
        "CREATE FUNCTION p_killspid(dbname varchar(200)) RETURNS integer LANGUAGE plpgsql AS $body$\n"
        "DECLARE\n"
        "  victim integer;\n"
        "  ended integer := 0;\n"
        "BEGIN\n"
        "  FOR victim IN SELECT pid FROM pg_stat_activity WHERE datname = dbname AND pid <> pg_backend_pid() LOOP\n"
        "    IF pg_terminate_backend(victim, 5000) THEN\n"
        "      ended := ended + 1;\n"
        "    END IF;\n"
        "  END LOOP;\n"
        "  RETURN ended;\n"
        "END\n"
        "$body$");

    db::DataLink linkTo(const QString& database) const
    {
        QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
                           .arg(linkValue(address_.host), linkValue(database), linkValue(user_));
        if (address_.port > 0)
            text += QStringLiteral(";Port=%1").arg(address_.port);
        // Without one libpq's own means apply (a password file).
        if (!password_.isEmpty())
            text += QStringLiteral(";Password=") + linkValue(password_);
        return db::DataLink::parse(text);
    }

    template <typename F>
    void guard(F&& f)
    {
        useMaster();
        f();
    }

    // Every object from the system's definitions, then the data file's rows in place of the
    // initial ones; all in one transaction.
    static void fill(db::Connection& target, db::Connection& source)
    {
        db::TransactionScope scope(target);
        database::createObjects(target);
        const QList<db::TableDef> tables = database::tables();
        for (auto t = tables.crbegin(); t != tables.crend(); ++t)
            target.execute(QStringLiteral("DELETE FROM ") + t->name);
        for (const db::TableDef& t : tables)
            copyRows(t, source, target);
        scope.commit();
    }

    static void copyRows(const db::TableDef& t, db::Connection& source, db::Connection& target)
    {
        QStringList columns;
        QStringList values;
        for (const db::ColumnDef& c : t.columns) {
            columns << c.name;
            values << QStringLiteral(":p%1").arg(values.size());
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.name, columns.join(u", "), values.join(u", "));
        std::unique_ptr<db::RowReader> rows =
            source.select(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u", "), t.name));
        while (rows->next()) {
            db::Params params;
            for (int i = 0; i < t.columns.size(); ++i) {
                db::Param p;
                p.name = QStringLiteral("p%1").arg(i);
                p.value = rows->value(i);
                p.type = fieldType(t.columns[i].type);
                params.add(p);
            }
            target.execute(insert, params);
        }
        // Keys generated later start above the copied ones.
        for (const db::ColumnDef& c : t.columns) {
            if (c.type != db::ColType::Identity)
                continue;
            target.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(:tab, :col), "
                                         "(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2), false)")
                              .arg(c.name, t.name),
                          {{"tab", t.name}, {"col", c.name.toLower()}}); // the column is taken as quoted
        }
    }

    ServerAddress address_;
    QString user_;
    QString password_;
    db::Connection master_;
};

// SQLite: the server is a folder; there are no sessions to end, and the attach copies the data
// file into the folder under "<name>.db".
class SqliteCommand final : public ServerCommand {
public:
    explicit SqliteCommand(const ServerAddress& address) : folder_(address.folder) {}

    void useMaster() override
    {
        if (folder_.isEmpty())
            refuse(QStringLiteral("没有指定存放数据库的文件夹"));
        if (!QFileInfo(folder_).isDir())
            refuse(QStringLiteral("找不到文件夹 %1").arg(QDir::toNativeSeparators(folder_)));
    }
    void dropKillProcedure() override { useMaster(); }
    void createKillProcedure() override { useMaster(); }
    int killSessions(const QString&) override
    {
        useMaster();
        return 0;
    }

    void attach(const QString& dataName, const QString& dataFolder) override
    {
        useMaster();
        checkDataName(dataName);
        if (dataName.contains(u'/') || dataName.contains(u'\\') || dataName == u"." || dataName == u"..")
            refuse(QStringLiteral("数据库名称不能用作文件名：%1").arg(dataName));
        const QByteArray bytes = readVerifiedData(dataFolder);
        const ShippedData check(bytes); // it holds every object
        const QString path = QDir(folder_).filePath(dataName + QStringLiteral(".db"));
        QFile file(path);
        // NewOnly: an existing database (or anything else of that name) is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            refuse(QStringLiteral("无法创建 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            refuse(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reason));
        }
        file.close();
    }

    void release() override {}

private:
    QString folder_;
};

} // namespace

void checkDataName(const QString& name)
{
    if (name.isEmpty())
        refuse(QStringLiteral("没有指定数据库名称"));
    // The client's data link and the server drop such blanks, and would reach another database.
    if (name.front().isSpace() || name.back().isSpace())
        refuse(QStringLiteral("数据库名称“%1”的开头或结尾有空格，请在 %2 中改正").arg(name, kSettingsFile));
    if (name.toUtf8().size() > kMaxNameBytes)
        refuse(QStringLiteral("数据库名称太长（最多 %1 字节）").arg(kMaxNameBytes));
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.isNull())
            refuse(QStringLiteral("数据库名称中不能有控制字符"));
    // What a wrongly read settings file leaves behind.
    if (name.contains(QChar::ReplacementCharacter) || !name.isValidUtf16())
        refuse(QStringLiteral("数据库名称中有无法识别的字符，请检查 %1 的编码").arg(kSettingsFile));
}

std::unique_ptr<ServerCommand> ServerCommand::create(const Settings& settings, const QString& programFolder)
{
    const ServerAddress address = ServerAddress::parse(settings.server, programFolder);
    if (address.kind == ServerAddress::SqliteFolder)
        return std::make_unique<SqliteCommand>(address);
    return std::make_unique<PostgresCommand>(address, settings);
}

QString withoutSecret(QString text, const QString& password)
{
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("******"));
    return text;
}

} // namespace dbinstall
