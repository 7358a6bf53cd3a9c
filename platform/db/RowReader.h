#pragma once

#include "Engine.h"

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
};

} // namespace db
