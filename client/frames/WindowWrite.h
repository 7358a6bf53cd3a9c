#pragma once

#include "WriteUnit.h"

#include <QList>
#include <QString>
#include <exception>
#include <functional>

class QWidget;
struct WriteFailure;

namespace db {
class Connection;
class DatabaseError;
enum class ErrorAction;
} // namespace db

// The windows' save protocol around their write unit. A save or delete begins before the datasets
// write (snapshots, a transaction), runs its further steps after them and ends with the commit. A
// failure at any point undoes the unit, which puts the window back where it stood, shows the error
// box under the write's prefix (存盘失败!, 删除失败!) and ends the action silently; an abort the
// user chose undoes the unit and shows nothing.
class WindowWrite {
public:
    explicit WindowWrite(QWidget* owner) : owner_(owner) {}

    // Takes the snapshots of the datasets the write touches, all of one connection; prefix heads
    // the error box of a failure.
    void prepare(const QList<db::DataSet*>& sets, const QString& prefix);
    // The transaction (a savepoint inside a running one).
    void begin();
    // A further step; its failure is told as the write's own.
    void step(const std::function<void()>& work);
    // A step whose failure is told under a text of its own (the lines: 存盘失败！ and a line feed).
    void step(const std::function<void()>& work, const QString& prefix, const QString& separator);
    // Commits and forgets the snapshots; nothing to do without a write begun.
    void commit();
    // The dataset refused its post or delete: the unit undone, the box, the write aborted.
    void refused(const db::DatabaseError& error, db::ErrorAction& action);
    // Undoes the write with the window's own message shown already (or none), and forgets it.
    void undo() { unit_.fail(); }
    // Forgets the write: nothing was written, or all of it is committed.
    void clear() { unit_.clear(); }
    bool active() const { return unit_.prepared(); }

    // A whole write at once: begin, work, commit.
    void run(const QList<db::DataSet*>& sets, const QString& prefix, const std::function<void()>& work);
    // The same, with the work's failure told under a text of its own.
    void run(const QList<db::DataSet*>& sets, const QString& prefix, const std::function<void()>& work,
             const QString& workPrefix, const QString& separator);

private:
    template <class Describe>
    void guard(const std::function<void()>& work, Describe told);
    WriteFailure describe(const std::exception& e) const;
    [[noreturn]] void fail(const WriteFailure& failure);

    QWidget* owner_;
    QString prefix_;
    db::Connection* connection_ = nullptr;
    WriteUnit unit_;
};
