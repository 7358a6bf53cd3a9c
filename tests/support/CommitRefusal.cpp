/*
 * Makes commits fail for transactions that wrote to a chosen table, while the statements
 * themselves succeed. On SQLite, three hooks on the connection's handle share one Refusal record.
 * The update hook marks the record when the table is written, the commit hook refuses the commit
 * and clears the mark, and the rollback hook clears it too. On PostgreSQL, a plpgsql function that
 * raises is fired by a deferred constraint trigger, so it runs at commit. allowCommits removes the
 * hooks and the record, or drops the trigger.
 */
#include "CommitRefusal.h"

#include "Connection.h"
#include "TestDatabase.h"

#include <map>
#include <stdexcept>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace testsupport {

namespace {

// The state for one SQLite handle: the table to watch and whether the open transaction has written
// to it.
struct Refusal {
    QByteArray table;
    bool touched = false;
};

// Nodes stay where they are, so the hooks may keep a pointer to them.
std::map<sqlite3*, Refusal>& refusals()
{
    // Keyed by the raw handle, so a second refuseCommits on the same connection reuses and resets
    // its entry.
    static std::map<sqlite3*, Refusal> all;
    return all;
}

sqlite3* handleOf(db::Connection& connection)
{
    const QVariant h = connection.database().driver()->handle();
    // Any driver whose handle is not an sqlite3* yields null.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

void onUpdate(void* arg, int, const char*, const char* table, sqlite3_int64)
{
    auto* r = static_cast<Refusal*>(arg);
    // The comparison ignores case, so any spelling of the table name given to refuseCommits
    // matches.
    if (r->table.compare(table, Qt::CaseInsensitive) == 0)
        r->touched = true;
}

int onCommit(void* arg)
{
    auto* r = static_cast<Refusal*>(arg);
    // The mark is cleared even when the commit is refused, so the next transaction starts clean; a
    // nonzero return makes SQLite roll the commit back.
    const bool refuse = r->touched;
    r->touched = false;
    return refuse ? 1 : 0;
}

void onRollback(void* arg)
{
    static_cast<Refusal*>(arg)->touched = false;
}

const char* kFunction = "goods_test_refuse_commit";

} // namespace

void refuseCommits(db::Connection& connection, const QString& table)
{
    // DEFERRABLE INITIALLY DEFERRED makes the row trigger fire at COMMIT, so the writes succeed
    // and only the commit raises.
    if (onPostgres()) {
        connection.execute(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN RAISE EXCEPTION 'commit refused'; END $$")
                               .arg(QLatin1String(kFunction)));
        connection.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 "
                                          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION %1()")
                               .arg(QLatin1String(kFunction), table));
        return;
    }
    sqlite3* handle = handleOf(connection);
    if (!handle)
        throw std::runtime_error("not an SQLite connection");
    // Creates the entry if needed; its address is handed to the hooks as their argument.
    Refusal& r = refusals()[handle];
    r.table = table.toUtf8();
    r.touched = false;
    // Each registration replaces whatever hook the handle had before.
    sqlite3_update_hook(handle, onUpdate, &r);
    sqlite3_commit_hook(handle, onCommit, &r);
    sqlite3_rollback_hook(handle, onRollback, &r);
}

void allowCommits(db::Connection& connection, const QString& table)
{
    if (onPostgres()) {
        // Only the trigger is dropped; the function stays and is replaced on the next
        // refuseCommits.
        connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(QLatin1String(kFunction), table));
        return;
    }
    // A connection that is not SQLite is left as it is.
    if (sqlite3* handle = handleOf(connection)) {
        sqlite3_update_hook(handle, nullptr, nullptr);
        sqlite3_commit_hook(handle, nullptr, nullptr);
        sqlite3_rollback_hook(handle, nullptr, nullptr);
        refusals().erase(handle);
    }
}

} // namespace testsupport
