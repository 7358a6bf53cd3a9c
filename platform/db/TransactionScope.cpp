/*
 * A scope guard: the constructor begins a transaction only when none is open and then marks itself
 * owner. commit() clears ownership before committing, so the destructor rolls back only an owned
 * transaction that was never committed.
 */
#include "TransactionScope.h"

#include "Connection.h"

namespace db {

TransactionScope::TransactionScope(Connection& connection) : connection_(connection)
{
    if (!connection_.inTransaction()) {
        connection_.beginTransaction();
        owner_ = true;
    }
}

TransactionScope::~TransactionScope()
{
    if (owner_) {
        // Rollback errors are swallowed, because an exception leaving a destructor would end the
        // program, above all during unwinding.
        try {
            connection_.rollback();
        } catch (...) {
        }
    }
}

void TransactionScope::commit()
{
    if (owner_) {
        owner_ = false;
        connection_.commit();
    }
}

} // namespace db
