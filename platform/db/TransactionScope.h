#pragma once

namespace db {

class Connection;

// Begins a transaction when none is open and ends it when the scope ends: commit() commits it,
// leaving the scope without commit() rolls it back. A transaction that was already open is left alone.
class TransactionScope {
public:
    explicit TransactionScope(Connection& connection);
    ~TransactionScope();
    void commit();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    Connection& connection_;
    bool owner_ = false;
};

} // namespace db
