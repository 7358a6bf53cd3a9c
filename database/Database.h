#pragma once

#include "Schema.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace database {

// Registers the procedures, relation keys, name spellings and text column sizes with the catalog;
// safe to call again.
void registerCatalog();

// Creates every table, view, trigger and index and the initial rows, in one transaction.
// The database must be empty.
void createObjects(db::Connection& c);

// The schema's versions. A database records the version of its shape (0: made before versions
// were recorded); each later version is one step of change, and upgradeSchema takes the steps
// from the database's version to this program's, each in a transaction of its own. Rows that stand
// in the way of a step (two products of one code) are named in a db::Exception before any step
// has changed anything; a newer database is refused the same way.
int currentSchemaVersion();
int schemaVersion(db::Connection& c);
// Returns the version the database had.
int upgradeSchema(db::Connection& c);
// Throws db::Exception for a database of another version: a newer one asks for a newer program,
// an older one names the command that upgrades it through the data-link file udlPath.
void checkSchemaVersion(db::Connection& c, const QString& udlPath);

// The tables of the database, engine-neutral.
QList<db::TableDef> tables();

// Salted slow hash for tuser.fpwd, and its check.
QString hashPassword(const QString& plain);
// The cost of the hashes hashPassword writes: the library's interactive level, or its minimum for
// test programs, which hash hundreds of times. Only code sets it; no setting file reaches it, and a
// stored hash keeps the cost it was written with.
enum class HashCost { Interactive, Minimum };
void setPasswordHashCost(HashCost cost);
// False also for a hash whose own cost settings are beyond sane bounds: it is never computed.
bool verifyPassword(const QString& hash, const QString& plain);
// Whether a stored hash is an argon2 string whose memory, passes and lanes lie near the cost
// hashPassword writes (at most twice its memory, passes and work); a stored string sets its own
// cost, and a costlier one would keep every check busy for seconds and a gigabyte.
bool isSanePasswordHash(const QString& hash);

// A date typed or formatted as the workstation's short date (also yyyy-MM-dd, yyyy/M/d, yyyy.M.d);
// an invalid QDate when none fits.
QDate parseShortDate(const QString& text);

} // namespace database
