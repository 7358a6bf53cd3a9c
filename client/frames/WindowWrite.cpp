/*
 * Runs every write step through guard, which turns a failure into an undone unit. A db::Abort
 * undoes the unit and is rethrown unchanged. Any other exception is first described, then fail
 * undoes the unit, shows the box and aborts silently. prepare records the prefix and the first
 * dataset's connection for describe, and run chains prepare, begin, the work and commit in that
 * order.
 */
#include "WindowWrite.h"

#include "AdoErrors.h"
#include "DataSet.h"
#include "Errors.h"
#include "Messages.h"

template <class Describe>
void WindowWrite::guard(const std::function<void()>& work, Describe told)
{
    try {
        work();
    } catch (const db::Abort&) {
        unit_.fail();
        throw;
    } catch (const std::exception& e) {
        // Described before the rollback, which clears the connection's errors.
        fail(told(e));
    }
}

WriteFailure WindowWrite::describe(const std::exception& e) const
{
    if (!connection_)
        return {prefix_ + ui::errorText(e), {}};
    return describeWriteFailure(prefix_, *connection_, &e);
}

void WindowWrite::prepare(const QList<db::DataSet*>& sets, const QString& prefix)
{
    prefix_ = prefix;
    // An empty list leaves no connection, and the unit then stays unprepared.
    connection_ = sets.isEmpty() ? nullptr : sets.first()->connection();
    step([&] { unit_.prepare(sets); });
}

void WindowWrite::begin()
{
    step([this] { unit_.begin(); });
}

void WindowWrite::step(const std::function<void()>& work)
{
    guard(work, [this](const std::exception& e) { return describe(e); });
}

void WindowWrite::step(const std::function<void()>& work, const QString& prefix, const QString& separator)
{
    guard(work, [&](const std::exception& e) { return describeStepFailure(prefix, separator, e); });
}

void WindowWrite::commit()
{
    step([this] { unit_.commit(); });
    // Reached only after a successful commit; a failed commit has already been undone and
    // forgotten by fail.
    unit_.clear();
}

void WindowWrite::refused(const db::DatabaseError& error, db::ErrorAction& action)
{
    // Described before the unit is undone, for the same reason as in guard.
    const WriteFailure shown = describe(error);
    unit_.fail();
    reportWriteFailure(owner_, shown, action);
}

void WindowWrite::fail(const WriteFailure& failure)
{
    unit_.fail();
    showWriteFailure(owner_, failure);
    db::abortSilently();
}

void WindowWrite::run(const QList<db::DataSet*>& sets, const QString& prefix, const std::function<void()>& work)
{
    prepare(sets, prefix);
    begin();
    step(work);
    commit();
}

void WindowWrite::run(const QList<db::DataSet*>& sets, const QString& prefix, const std::function<void()>& work,
                      const QString& workPrefix, const QString& separator)
{
    prepare(sets, prefix);
    begin();
    step(work, workPrefix, separator);
    commit();
}
