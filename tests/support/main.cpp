#include "TestDatabase.h"
#include "Database.h"

#include <QCoreApplication>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>

// "--read-sqlite FILE": another program that opens an SQLite database, reads and closes it (a fresh
// process: a forked one would share the engine's lock bookkeeping with its parent).
static int readSqlite(const char* file)
{
    sqlite3* other = nullptr;
    int rc = sqlite3_open_v2(file, &other, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return rc == SQLITE_OK ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read-sqlite") == 0)
        return readSqlite(argv[2]);
    // GoogleTest takes its flags out of argv before Qt keeps a reference to it.
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    database::registerCatalog();
    // Tests hash hundreds of passwords; the cost a hash carries is checked where it matters.
    database::setPasswordHashCost(database::HashCost::Minimum);
    const int result = RUN_ALL_TESTS();
    testsupport::releaseTemplates();
    return result;
}
