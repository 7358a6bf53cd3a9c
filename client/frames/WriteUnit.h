#pragma once

#include "DataSet.h"

#include <QList>
#include <QPointer>
#include <initializer_list>
#include <utility>
#include <vector>

// One save or delete of a window. It keeps what the window's datasets showed before the write and
// owns the transaction it begins on their connection (a savepoint when another is running), so a
// failure at any step, the commit included, rolls back only its own work and puts the window back
// where it stood: editing, with the user's values and cached lines. No transaction outlives it.
class WriteUnit {
public:
    WriteUnit() = default;
    ~WriteUnit();
    WriteUnit(const WriteUnit&) = delete;
    WriteUnit& operator=(const WriteUnit&) = delete;

    // Takes the snapshots; the datasets' one connection carries the transaction. Datasets of two
    // connections are refused (db::Exception) before anything is taken.
    void prepare(std::initializer_list<db::DataSet*> sets);
    void prepare(const QList<db::DataSet*>& sets);
    bool prepared() const { return connection_ != nullptr; }
    void begin();
    // Throws when the commit fails; the transaction is rolled back by then.
    void commit();
    // Rolls back what this unit began and restores the snapshots; never throws.
    void fail();
    // Forgets the snapshots (after success, or before a failure that left nothing to undo).
    void clear();

private:
    void rollback();

    db::Connection* connection_ = nullptr;
    bool began_ = false;
    bool nested_ = false;
    std::vector<std::pair<QPointer<db::DataSet>, db::DataSet::Snapshot>> snapshots_;
};
