#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace database {

// A job that one workstation at a time may run on a database, held from construction to
// destruction (or release). Another holder anywhere, on this or another workstation, makes the
// constructor throw db::Exception with the job's text at once instead of waiting. It goes with the
// holder's session (PostgreSQL) or process (SQLite), so a crash never leaves it held.
class ExclusiveRun {
public:
    enum class Job { ErpImport = 1 };

    ExclusiveRun(db::Connection& connection, Job job);
    ~ExclusiveRun();
    ExclusiveRun(const ExclusiveRun&) = delete;
    ExclusiveRun& operator=(const ExclusiveRun&) = delete;

    void release();

private:
    db::Connection& connection_;
    Job job_;
    bool held_ = false;
    int fd_ = -1; // SQLite: the lock file beside the database
};

} // namespace database
