/*
 * ServerCommand for PostgreSQL. master_ is a connection to the "postgres" database that guard
 * opens through useMaster before every step and that stays open until release. attach checks the
 * name, then reads, verifies and opens a private copy of the data file before it creates anything
 * on the server. It then creates the database, connects to it, confirms the connection reached
 * that database and fills it in one transaction. If any step after the create fails, it drops the
 * database again and rethrows.
 */
#include "ServerCommand.h"
#include "ShippedData.h"

#include "Connection.h"
#include "DataFiles.h"
#include "DataLink.h"
#include "Database.h"
#include "Errors.h"
#include "RowReader.h"

namespace dbinstall {

namespace {

QString quotedIdentifier(const QString& name)
{
    // Doubles embedded quotes, so a"b becomes "a""b" and any name is taken literally, case
    // included.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Identity columns map to Integer because their values are copied explicitly; a value outside the
// switch falls through to Unknown.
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
        // The database name is bound as a parameter; the function returns the count of sessions
        // ended.
        guard([&] { ended = master_.scalar(QStringLiteral("SELECT p_killspid(:dbname)"), {{"dbname", dataName}}).toInt(); });
        return ended;
    }

    void attach(const QString& dataName, const QString& dataFolder) override
    {
        // The name and the data file are both checked before CREATE DATABASE, so a refused name or
        // bad file leaves nothing on the server.
        checkDataName(dataName);
        ShippedData data(readVerifiedData(dataFolder));
        // The name is spliced into the statement text, hence quoted rather than bound.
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
                // FORCE ends any sessions still attached; a failed drop is only logged with the
                // password masked, so the original failure still reaches the user.
                master_.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (const db::Exception& e) {
                qWarning("dbinstall: the half-made database was not dropped: %s",
                         qPrintable(withoutSecret(e.message(), password_)));
            }
            // Rethrows the original exception unchanged, so an UnfitData keeps its type.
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
        // Each value goes through linkValue, so a semicolon in a host, user or password cannot add
        // a property.
        QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
                           .arg(linkValue(address_.host), linkValue(database), linkValue(user_));
        // Port 0 leaves the property out and the client's default applies.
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
        // Opening the master connection first lets each step run on its own, in any order.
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
        // Deletes in the reverse of the order in which rows are copied in, clearing the initial
        // rows that createObjects left.
        for (auto t = tables.crbegin(); t != tables.crend(); ++t)
            target.execute(QStringLiteral("DELETE FROM ") + t->name);
        for (const db::TableDef& t : tables)
            copyRows(t, source, target);
        // Reached only after every table is copied.
        scope.commit();
    }

    static void copyRows(const db::TableDef& t, db::Connection& source, db::Connection& target)
    {
        QStringList columns;
        QStringList values;
        for (const db::ColumnDef& c : t.columns) {
            columns << c.name;
            // Placeholders are numbered by position: three columns give "(a, b, c) VALUES (:p0,
            // :p1, :p2)".
            values << QStringLiteral(":p%1").arg(values.size());
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.name, columns.join(u", "), values.join(u", "));
        // Only the defined columns are read, so extra columns in the file are ignored; ShippedData
        // has already confirmed that each defined column exists.
        std::unique_ptr<db::RowReader> rows =
            source.select(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u", "), t.name));
        while (rows->next()) {
            db::Params params;
            for (int i = 0; i < t.columns.size(); ++i) {
                db::Param p;
                p.name = QStringLiteral("p%1").arg(i);
                p.value = rows->value(i);
                // The type comes from the table definition, not from the SQLite value.
                p.type = fieldType(t.columns[i].type);
                params.add(p);
            }
            target.execute(insert, params);
        }
        // Keys generated later start above the copied ones.
        for (const db::ColumnDef& c : t.columns) {
            if (c.type != db::ColType::Identity)
                continue;
            // With is_called false the next key is the value set: a maximum of 41 sets 42 and
            // nextval returns 42; an empty table sets 1.
            target.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(:tab, :col), "
                                         "(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2), false)")
                              .arg(c.name, t.name),
                          {{"tab", t.name}, {"col", c.name.toLower()}}); // the column is taken as quoted
        }
    }

    ServerAddress address_;
    QString user_;
    QString password_;
    // Opened by useMaster and kept for every later step until release.
    db::Connection master_;
};

} // namespace

std::unique_ptr<ServerCommand> makePostgresCommand(const ServerAddress& address, const Settings& settings)
{
    return std::make_unique<PostgresCommand>(address, settings);
}

} // namespace dbinstall
