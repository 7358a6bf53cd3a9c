#pragma once

#include <QString>
#include <QStringList>

namespace db::sql {

// SQL with its :name parameters replaced by '?' and the names in the order they appear
// (a name used twice appears twice). Literals, quoted names, comments and '::' casts are skipped.
struct Positional {
    QString text;
    QStringList names;
};
Positional toPositional(const QString& sql);

// Positional SQL with its '?' placeholders numbered $1, $2, ... (libpq's form).
QString numberedPlaceholders(const QString& positional);

// The distinct parameter names of a statement, in order of first use.
QStringList parameterNames(const QString& sql);

// The one table or view a plain "select ... from X [alias] [where|order|group ...]" reads from;
// empty for joins, several relations or anything else.
QString singleRelation(const QString& sql);

// LIKE patterns match typed text literally through one escape character, '!': write the clause
// `LIKE :p ESCAPE '!'` (likeEscape) and pass likeLiteral(text), with the wildcards wanted added.
inline const QString likeEscape = QStringLiteral(" ESCAPE '!'");
// The text with its %, _ and ! escaped.
QString likeLiteral(const QString& text);

// Replaces a keyword outside literals and comments, matching whole words without regard to case.
QString replaceKeyword(const QString& sql, const QString& keyword, const QString& replacement);

} // namespace db::sql
