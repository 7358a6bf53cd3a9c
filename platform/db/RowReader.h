#pragma once

#include "Engine.h"
#include "RowStore.h"

#include <QVariant>
#include <QVector>

namespace db {

// The rows of one executed statement, read forward once. Values come as the fields keep them
// (Engine::fromDb); how they are fetched is the engine's business. Destroying the reader ends the
// statement and hands it back to the connection's statement cache.
class RowReader {
public:
    virtual ~RowReader() = default;
    virtual const QVector<ColumnInfo>& columns() const = 0;
    int columnCount() const { return int(columns().size()); }
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    // The current row's values into a row of the store that is still all nulls, column by column:
    // what value() would give, without a variant per value where the engine's reader can help it.
    virtual void fill(RowStore& store, quint32 row) const
    {
        for (int i = 0, n = columnCount(); i < n; ++i)
            store.set(row, i, value(i));
    }
    // Between two slices of a read: a reader that can take up again where it stopped lets go of its
    // statement, so that nothing stays open on the session meanwhile (an open read holds an
    // SQLite session's snapshot, and with it the session's writes, back).
    virtual void pause() {}
    // Every row still to come, appended to the store in order.
    virtual void readAll(RowStore& store)
    {
        while (next())
            fill(store, store.addRow());
    }
};

} // namespace db
