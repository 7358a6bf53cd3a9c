#pragma once

#include "Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// Whether the tests run on PostgreSQL (GOODS_TEST_ENGINE=postgresql) rather than SQLite.
bool onPostgres();

// A fresh database on the engine under test, with condb.udl in a temporary folder. On PostgreSQL
// the server comes from GOODS_TEST_PG_HOST, GOODS_TEST_PG_PORT, GOODS_TEST_PG_USER (and
// GOODS_TEST_PG_PASSWORD when set).
class TestDatabase {
public:
    explicit TestDatabase(bool withObjects = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString folder() const;
    QString udlPath() const;
    QString connectionString() const; // "File name=" + udlPath()
    // A new open connection; for a database without the system's objects it accepts a file
    // without them.
    std::unique_ptr<db::Connection> connect() const;

private:
    void dropDatabase();

    QTemporaryDir dir_;
    QString pgName_;
    bool withObjects_ = true;
};

// Writes a data-link file as Windows writes it: UTF-16LE with BOM, "[oledb]", the comment line,
// then the given "key=value;..." line.
void writeDataLink(const QString& path, const QString& properties);

// The first column of each row of a statement on an SQLite file, opened as a program started
// afresh opens it (a log beside it is read into it); every connection to it must be closed.
QStringList sqliteRowsAfresh(const QString& file, const QString& sql);

// Drops what the process built once for all its databases; the tests' main calls it at the end.
void releaseTemplates();

} // namespace testsupport
