#pragma once

#include "DataLink.h"
#include "Engine.h"
#include "Errors.h"
#include "NativeStatement.h"
#include "Params.h"
#include "SqlText.h"
#include "TransactionScope.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

namespace db {

class DataSet;
class RowReader;

// A database connection opened from "File name=<folder>/condb.udl" (or from a data link directly).
// It keeps the error list of the last failure, knows whether a transaction is open, and closing it
// closes every dataset on it and rolls back an open transaction.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setConnectionString(const QString& text);
    QString connectionString() const { return connectionString_; }
    // Opens from an already parsed link (tests and tools); the connection string is left as is.
    void open(const DataLink& link);
    // Lets the next opens take an empty database file, or one without the system's signature
    // relation: only for the tool that builds a database (and tests with databases of their own).
    void setAcceptNewDatabase(bool on) { acceptNew_ = on; }
    // Lets the next opens take another program's database (no signature relation); an empty file
    // is still refused, as for the system's own database.
    void setForeignDatabase(bool on) { foreign_ = on; }
    void open(); // from the connection string; throws ConnectionError
    void close();
    bool isOpen() const;
    // Opens with the current connection string when closed (a dataset opening on a closed connection).
    void ensureOpen();

    const Engine& engine() const;
    const DataLink& dataLink() const { return link_; }
    QSqlDatabase database() const;

    // Transactions: one per connection, shared by every dataset on it.
    bool inTransaction() const { return inTransaction_; }
    void beginTransaction(); // throws DatabaseError when one is open
    void commit();           // ends whatever is open; nothing when none
    void rollback();
    // For work that must not wait for this connection's own transaction (a number drawn on the
    // sibling): false when the open transaction holds the engine's write lock and has changed rows.
    // A transaction that took the lock without changing anything (its statements failed) gives it
    // up by beginning afresh.
    bool yieldWriteLock();

    // Errors of the last failed statement; the next successful statement clears them.
    const QList<DbError>& errors() const { return errors_; }

    // Savepoints inside the open transaction (run as they are, outside the per-statement guard).
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // While one is alive, a statement that fails inside the open transaction leaves the transaction
    // usable on an engine that would otherwise abort all of it: for callers that handle the error
    // and go on in the same transaction. Elsewhere statements run without that extra round trip.
    class Recoverable {
    public:
        explicit Recoverable(Connection& connection) : connection_(connection) { ++connection_.recoverable_; }
        ~Recoverable() { --connection_.recoverable_; }
        Recoverable(const Recoverable&) = delete;
        Recoverable& operator=(const Recoverable&) = delete;

    private:
        Connection& connection_;
    };

    // Runs one statement with bound parameters; returns the rows it affected. Throws DatabaseError.
    int execute(const QString& sql, const Params& params = {});
    // Runs a statement and returns the first column of its first row (null when no row).
    QVariant scalar(const QString& sql, const Params& params = {});
    // Runs a statement and leaves its result in a forward-only query for the caller to read.
    QSqlQuery run(const QString& sql, const Params& params = {});
    // Reads a write's returned rows (INSERT ... RETURNING) to their end and finishes the query.
    // Outside a transaction the write commits only there, so a refused commit is its failure.
    void finishWrite(QSqlQuery& query);
    // Runs a query and hands its rows to a reader. The statement stays prepared for the next run of
    // the same SQL once the reader is gone.
    std::unique_ptr<RowReader> select(const QString& sql, const Params& params = {});
    // As select(), for a list that shows its first rows before it reads the rest: the engine may
    // plan for the first rows rather than for the whole result. firstRows and sliceRows are the
    // reader's first read and its later slices (0: no fixed count), which the engine fetches as such.
    std::unique_ptr<RowReader> selectFirstRowsFirst(const QString& sql, const Params& params = {}, int firstRows = 0,
                                                    int sliceRows = 0);

    // Column names of a table or view (cached for the life of the connection).
    const QStringList& columnsOf(const QString& relation);

    // A second connection to the same database, opened on first use and closed with this one.
    Connection& sibling();

    // Datasets register themselves so that closing the connection closes them.
    void attach(DataSet* set);
    void detach(DataSet* set);
    // Whether a dataset on this connection is being edited or holds batch changes not yet written.
    bool hasPendingChanges() const;

signals:
    void opened();
    void closing();

private:
    struct Statement;
    class LeasedRows;
    // Executes a statement: a prepared one of the cache when it is free (cached), else a new query.
    // Rows a statement hands to a reader (so that the engine's own library may fetch them): none,
    // a few (fetched at once), maybe many (fetched as they are read), or many of which the first
    // are wanted at once.
    enum class Rows { None, Few, Many, FirstRowsFirst };
    std::shared_ptr<Statement> exec(const QString& sql, const Params& params, bool cached, Rows rows = Rows::None,
                                    NativeStatement::Batches batches = {});
    std::unique_ptr<RowReader> select(const QString& sql, const Params& params, Rows rows,
                                      NativeStatement::Batches batches = {});
    void release(Statement& statement);
    // Before anything else runs on the session: rows still streaming to a reader are taken in.
    void parkReaders();
    // sessionEnds: the session closes, so statements still leased must not touch it any more.
    void clearStatements(bool sessionEnds);

    [[noreturn]] void fail(const QString& message, const QSqlError& error);
    void succeed() { errors_.clear(); }
    // Sends the BEGIN that an engine with a late begin puts off until the first statement.
    void startTransaction();
    // A new session in place of a lost one; the datasets keep their rows. Throws ConnectionError.
    void reopenSession();
    // After a failed statement: whether the session was lost. Inside a transaction the transaction
    // is gone with it and the connection says so; outside, the session is reopened at once.
    bool recoverLostSession(const QSqlError& error);
    // Fails when the database file or its log was deleted, replaced or written over since the
    // connection opened them: what is written then goes into a file nobody reads any more, or
    // mixes with a file it does not belong to.
    void checkFileUnchanged();
    // The refusal's text, empty while both are the files on disk. A replaced or overwritten file
    // stays refused for the rest of the program, on every connection to it.
    QString fileChange();
    void refuseFileChange(const QString& text);
    bool preparedToRead(const QString& sql) const;

    QString connectionString_;
    QString name_;
    DataLink link_;
    std::unique_ptr<Engine> engine_;
    bool inTransaction_ = false;
    bool begun_ = false; // BEGIN was sent for the open transaction
    qint64 changesAtBegin_ = 0;
    bool sessionLost_ = false;
    int recoverable_ = 0;
    bool acceptNew_ = false;
    bool foreign_ = false;
    QString file_; // the database file and its identity when opened (device, inode)
    quint64 fileDevice_ = 0;
    quint64 fileInode_ = 0;
    bool watching_ = false;  // the engine watches the file for being written over
    bool abandoned_ = false; // this session writes nothing into any file any more
    QList<DbError> errors_;
    QSet<DataSet*> datasets_;
    QHash<QString, QStringList> columns_;
    QHash<QString, std::shared_ptr<Statement>> statements_; // by the SQL as sent, for this session
    QHash<QString, sql::Positional> positional_;             // the SQL as sent, by the SQL as given
    std::unique_ptr<Connection> sibling_;
};

} // namespace db
