#pragma once

#include <QString>

namespace dbinstall {

// Where `server` points: a PostgreSQL server (host[:port], [v6-address]:port, a socket folder,
// "(local)" for the local socket) or, written "sqlite:<folder>", a folder for database files.
struct ServerAddress {
    enum Kind { Postgres, SqliteFolder } kind = Postgres;
    QString host;   // empty: the local socket
    int port = 0;   // 0: the default
    QString folder; // absolute, for SqliteFolder

    // Relative SQLite folders are taken from the program's folder.
    static ServerAddress parse(const QString& server, const QString& programFolder);
};

} // namespace dbinstall
