#pragma once

#include "SqlText.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringList>

namespace db {
class Catalog;
class Connection;
class ProcContext;
}

namespace database::detail {

// Columns of the note header as the view vCustomerOut shows them.
QStringList sellOutColumns();

// CREATE VIEW (and, where the engine needs them, trigger) statements, in creation order.
QStringList viewStatements(const QString& engineName);
// The names of the views viewStatements creates, in creation order.
QStringList viewNames();
// Columns of the views and of the procedures' results, for the catalog's spellings.
QStringList viewAndResultNames();

// Creates the table that records the schema's version and puts the current version in it.
void recordCurrentSchemaVersion(db::Connection& c);

void registerProcedures(db::Catalog& catalog);
void registerReports(db::Catalog& catalog);

// Criterion helpers shared by the report procedures.
QString likeContains(const QString& text); // "%text%" with %, _ and ! matched literally
QString likePrefix(const QString& text);   // "text%"
using db::sql::likeEscape;

// A report's date parameter: a date, a date-time or short-date text. Empty or null gives no date;
// text that does not read as a date is refused, since dropping the bound would list every row.
QDate reportDate(const QVariant& value);

} // namespace database::detail
