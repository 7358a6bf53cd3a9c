#pragma once

#include "Engine.h"

#include <QSqlError>
#include <QVariantList>
#include <QVector>
#include <memory>

namespace db {

class RowReader;

// A reading statement run through the engine's own client library instead of Qt's driver, where
// the driver is the bottleneck. Prepared once on the session, run again with new values.
class NativeStatement {
public:
    virtual ~NativeStatement() = default;
    // Another statement is about to run on the session: the rows of the last run still coming
    // are taken in now and read from memory later, so that they are neither cut off nor mixed up.
    virtual void park() = 0;
    // How a run's rows come: all at once (few rows), as they are read (maybe many), or as they are
    // read by a reader that shows its first rows before it reads the rest, so the engine may choose
    // the plan that hands out the first rows soonest rather than the one that reads all soonest.
    enum class Fetch { Whole, Streamed, FirstRowsFirst };
    // For FirstRowsFirst: how many rows the reader shows first and how many it reads in each slice
    // after (0: the engine's own choice), so that the engine hands out no more than is shown.
    struct Batches {
        int first = 0;
        int later = 0;
    };
    // Runs with the values as Engine::toDb() gives them; false with error() set when it failed.
    virtual bool exec(const QVariantList& values, Fetch fetch, Batches batches) = 0;
    virtual QSqlError error() const = 0;
    // Columns of the last run's result.
    virtual QVector<ColumnInfo> describe() const = 0;
    virtual int columnCount() const = 0;
    // The last run's rows, read forward once; columns outlive the reader.
    virtual std::unique_ptr<RowReader> rows(const QVector<ColumnInfo>& columns) = 0;
    // Drops what is left of the last run's rows.
    virtual void finish() = 0;
    // The session is closing: the statement must not touch it any more.
    virtual void detach() = 0;
};

} // namespace db
