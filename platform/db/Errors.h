#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>

namespace db {

// What a failure is, where the windows have words of their own for it.
enum class ErrorKind {
    Other,
    DuplicateKey, // a unique key or primary key refused a second row with the same value
    FileAbandoned, // the database file was replaced or written over under the program
    ReadOnly,      // the database (file, server or session) takes no writes
    DiskFull,      // no room left where the database is written
    Busy,          // another program holds the lock the statement waited for in vain
    ServerGone,    // the database server cannot be reached (stopped, restarted, network)
};

// One error of a failed database call, as the engine reported it.
struct DbError {
    QString description;
    QString nativeCode; // SQLite: the extended result code in decimal; PostgreSQL: the SQLSTATE
    ErrorKind kind = ErrorKind::Other;
    // The engine's own words where description is a sentence of the program's (a known case).
    QString engineText = {};
};

// A known case in the program's words, the engine's kept beside them.
void explainError(DbError& error, ErrorKind kind);

// Base of every exception that carries a text meant for the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A statement the database refused (or could not run); errors() holds what the engine said.
class DatabaseError : public Exception {
public:
    DatabaseError(QString message, QList<DbError> errors = {})
        : Exception(std::move(message)), errors_(std::move(errors)) {}
    const QList<DbError>& errors() const noexcept { return errors_; }

private:
    QList<DbError> errors_;
};

// The connection could not be made: missing or bad data-link file, unknown provider,
// unreachable server, refused log-in.
class ConnectionError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// An edit, post or read of a dataset that is not open.
inline Exception notOpen() { return Exception(QStringLiteral("数据集没有打开")); }

// The silent exception: ends an action without any message.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void abortSilently() { throw Abort(); }

} // namespace db
