#pragma once

#include "Errors.h"
#include "Schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>
#include <memory>

namespace db {

class DataLink;
class NativeStatement;
class RowReader;

enum class FieldType { Unknown, String, FixedChar, Memo, Integer, LargeInt, Decimal, Float, Boolean, DateTime, Blob };

// The field types whose values are numbers.
inline bool isNumberType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::Decimal || type == FieldType::Float;
}

// The field types whose values are texts.
inline bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Memo;
}

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;      // characters of text columns (0: unknown)
    int precision = 0; // decimals
    int scale = -1;    // decimals; -1 when the engine does not tell
    bool autoValue = false;

    bool operator==(const ColumnInfo& o) const
    {
        return name == o.name && type == o.type && size == o.size && precision == o.precision && scale == o.scale
               && autoValue == o.autoValue;
    }
};

// Everything that differs between the engines lives behind this class: connecting, SQL dialect,
// value conversion both ways, error codes and DDL. Nothing above platform/db asks which engine runs.
class Engine {
public:
    virtual ~Engine() = default;

    // "SQLite" or "PostgreSQL"; nullptr for any other provider name.
    static std::unique_ptr<Engine> forProvider(const QString& provider);

    virtual QString name() const = 0;
    virtual QString driverName() const = 0;
    // Applies the data link's settings to a new database handle; throws ConnectionError.
    // acceptNew: an empty database file may be opened (only the tool that builds one asks for it).
    virtual void configure(QSqlDatabase& db, const DataLink& link, bool acceptNew) const = 0;
    // Runs after the open and before anything is written: refuses a database that lacks the
    // relation naming this system's databases (none given: no check). Throws ConnectionError.
    virtual void checkDatabase(QSqlDatabase& db, const QString& signature) const;
    // Runs once after a successful open (pragmas, session settings); a setting that does not take
    // is a ConnectionError. foreign: another program's database, which is left as it is on disk.
    virtual void prepareSession(QSqlDatabase& db, bool foreign) const = 0;
    // Whether this session's open transaction holds the database's write lock, so that a second
    // connection could only wait for it to end.
    virtual bool holdsWriteLock(QSqlDatabase& db) const;
    // Rows this session has changed so far (inserted, updated, deleted), where the engine counts them.
    virtual qint64 changesMade(QSqlDatabase& db) const;
    // Whether a statement failed because the session is gone (server restart, ended backend,
    // network): the connection then opens a new one.
    virtual bool sessionLost(QSqlDatabase& db, const QSqlError& error) const;
    // The file holding the database (empty for a server).
    virtual QString databaseFile(const QSqlDatabase& db) const;
    // The database's log that this session still writes to but that another program deleted or
    // replaced on disk (empty while it is the file under its name, and for a server).
    virtual QString replacedLog(QSqlDatabase&) const { return {}; }

    // What another program did to the database file this session has open.
    enum class FileFate {
        Kept,        // it is still the file the session opened, as the session's log left it
        Replaced,    // another file stands under its name, or none (moved, deleted, copied in)
        Overwritten, // the same file was written over by another program (a copy over it)
    };
    // Starts watching the session's database file, after the open; stopped before the close.
    virtual void watchFile(QSqlDatabase&) const {}
    virtual void unwatchFile(QSqlDatabase&) const {}
    // Whether the watched file was replaced or overwritten since.
    virtual FileFate fileFate(QSqlDatabase&) const { return FileFate::Kept; }
    // Whether this process still has a file open that once stood under this name but does not any
    // more: its log and index lie beside the file now there, which must not read them.
    virtual bool replacedWhileOpen(const QString&) const { return false; }
    // After the file was replaced or overwritten: the session's log goes into no file any more
    // (not at its close either), and the log and index under the file's name, which belong to the
    // file this session has open, are removed so that nothing reads them into the file there now.
    virtual void abandonFile(QSqlDatabase&, FileFate) const {}

    // Portable SQL to this engine's dialect (applied outside string literals).
    virtual QString translate(const QString& sql) const = 0;

    // Statement-level settings of a new query (numeric precision and the like).
    virtual void setupQuery(QSqlQuery& query) const = 0;
    // BEGIN statement.
    virtual QString beginSql() const = 0;
    // Whether BEGIN goes out with the transaction's first statement rather than at once, so that a
    // transaction that has run nothing yet keeps no lock.
    virtual bool lateBegin() const { return false; }
    // Whether a read left open keeps its session on the snapshot it began with, so that a session
    // reading in slices must let go of its statement between slices.
    virtual bool openReadHoldsSnapshot() const { return false; }
    // Whether a failed statement aborts the whole open transaction, so that a caller that goes on
    // after the error needs a savepoint around it (Connection::Recoverable).
    virtual bool statementSavepoints() const = 0;

    virtual QVector<ColumnInfo> describe(const QSqlQuery& query) const = 0;
    // The number of columns of an executed query (Qt's record() builds every field to tell it).
    virtual int columnCount(const QSqlQuery& query) const;
    // A statement of this SQL (positional parameters) that reads through the engine's own library;
    // nullptr where Qt's driver serves, or while the session cannot take one now.
    virtual std::unique_ptr<NativeStatement> nativeStatement(QSqlDatabase& db, const QString& sql) const;
    // Whether a prepared query can only read (false when the engine cannot tell).
    virtual bool readsOnly(const QSqlQuery& query) const;
    // The rows of an executed query, converted as fromDb does; query and columns outlive the reader.
    virtual std::unique_ptr<RowReader> rowsOf(QSqlQuery& query, const QVector<ColumnInfo>& columns) const;
    // A value read from the database, in the form the fields keep.
    virtual QVariant fromDb(const QVariant& raw, const ColumnInfo& column) const;
    // A value to bind for a column of the given type.
    virtual QVariant toDb(const QVariant& value, FieldType type) const = 0;

    virtual QList<DbError> errorsOf(const QSqlError& error) const;

    // CREATE TABLE and CREATE INDEX statements of a table.
    QStringList tableDdl(const TableDef& table) const;
    // The type (and for identity columns the key clause) of a column, and a boolean literal.
    virtual QString columnType(const ColumnDef& column) const = 0;
    virtual QString booleanLiteral(bool value) const = 0;
    // "select 1 from <table> limit 0"-style probe of an object's existence.
    virtual bool hasRelation(QSqlDatabase& db, const QString& name) const = 0;
};

// Decimal helpers shared by the engines and the fields.
double roundToScale(double value, int scale);
QString decimalText(double value, int scale);

} // namespace db
