#pragma once

#include "Schema.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace database {

// Registers the procedures, relation keys and name spellings with the catalog; safe to call again.
void registerCatalog();

// Creates every table, view, trigger and index and the initial rows, in one transaction.
// The database must be empty.
void createObjects(db::Connection& c);

// The tables of the database, engine-neutral.
QList<db::TableDef> tables();

// How many characters a text column holds; 0 for a column that is not text or not known. Typed
// criteria are held to it, so a search never sends the database more than a column can hold.
int textColumnSize(const QString& table, const QString& column);

// Salted slow hash for tuser.fpwd, and its check.
QString hashPassword(const QString& plain);
bool verifyPassword(const QString& hash, const QString& plain);

// A date typed or formatted as the workstation's short date (also yyyy-MM-dd, yyyy/M/d, yyyy.M.d);
// an invalid QDate when none fits.
QDate parseShortDate(const QString& text);

} // namespace database
