#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

// Makes the database refuse, at commit time, every transaction of `connection` that wrote to
// `table`: the statements succeed and only the COMMIT fails, as with a full disk or a deferred
// check. SQLite: a commit hook on that connection; PostgreSQL: a deferred constraint trigger on the
// table (it then refuses the commits of every session). Off again with allowCommits().
void refuseCommits(db::Connection& connection, const QString& table);
void allowCommits(db::Connection& connection, const QString& table);

} // namespace testsupport
