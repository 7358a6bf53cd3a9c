/*
 * Pairs each dataset with the snapshot prepare takes and drives one transaction on their shared
 * connection. begin opens a transaction, or a named savepoint when the connection is already
 * inside one, and commit ends whichever was opened. fail rolls back and then restores every
 * snapshot whose dataset still exists. prepare, clear and the destructor all call rollback first,
 * so work a unit began is never left open when a new write starts.
 */
#include "WriteUnit.h"

#include "Connection.h"
#include "Errors.h"

namespace {
const QString kSavepoint = QStringLiteral("goods_window_write");
const QString kTwoConnections =
    QStringLiteral("一次保存的数据必须使用同一个数据库连接（%1 与 %2 的连接不同），未保存任何数据。");
}

WriteUnit::~WriteUnit()
{
    rollback();
}

void WriteUnit::prepare(std::initializer_list<db::DataSet*> sets)
{
    prepare(QList<db::DataSet*>(sets));
}

void WriteUnit::prepare(const QList<db::DataSet*>& sets)
{
    rollback();
    snapshots_.clear();
    connection_ = nullptr;
    // One transaction covers one connection: a dataset of another would write outside it, and
    // its rows would stay when the unit rolls back.
    for (db::DataSet* set : sets) {
        // Every dataset is compared with the first; an empty list passes, leaves connection_ null
        // and makes begin do nothing.
        if (set->connection() != sets.first()->connection())
            throw db::Exception(kTwoConnections.arg(sets.first()->objectName(), set->objectName()));
    }
    for (db::DataSet* set : sets) {
        if (!connection_)
            connection_ = set->connection();
        snapshots_.emplace_back(QPointer<db::DataSet>(set), set->snapshot());
    }
}

void WriteUnit::begin()
{
    // A second begin before commit or rollback does nothing, so the savepoint or transaction is
    // opened at most once.
    if (!connection_ || began_)
        return;
    nested_ = connection_->inTransaction();
    if (nested_)
        connection_->savepoint(kSavepoint);
    else
        connection_->beginTransaction();
    began_ = true;
}

void WriteUnit::commit()
{
    if (!began_)
        return;
    if (nested_)
        connection_->releaseSavepoint(kSavepoint);
    else
        connection_->commit();
    began_ = false;
}

void WriteUnit::rollback()
{
    if (!began_ || !connection_)
        return;
    // Cleared before the calls, so even a rollback that throws leaves the unit marked as ended.
    began_ = false;
    try {
        if (nested_)
            connection_->rollbackToSavepoint(kSavepoint);
        else
            connection_->rollback();
    } catch (const std::exception&) {
        // A session that died has no transaction left to end.
    }
}

void WriteUnit::fail()
{
    rollback();
    // A dataset deleted since prepare leaves a null QPointer and is skipped; a restore that throws
    // is swallowed so the remaining datasets are still restored.
    for (auto& [set, snapshot] : snapshots_) {
        if (!set)
            continue;
        try {
            set->restore(snapshot);
        } catch (const std::exception&) {
        }
    }
    clear();
}

void WriteUnit::clear()
{
    rollback();
    snapshots_.clear();
    connection_ = nullptr;
}
