#include "SqlText.h"

#include <QRegularExpression>

namespace db::sql {

namespace {

bool isIdentChar(QChar c)
{
    // Letters and digits count in the Unicode sense, plus underscore; these characters bound
    // parameter names and whole-word keyword matches.
    return c.isLetterOrNumber() || c == u'_';
}

// Calls visit(i) for every character outside literals, quoted names and comments;
// visit returns how many characters it consumed (0: copy one as is).
template <typename Visit>
QString walk(const QString& sql, Visit visit)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    // Inside '...' or "...", a doubled closing quote is an escaped quote and the
                    // literal goes on; for [...] the first ']' always closes. If the text ends
                    // unterminated, j reaches n, mid copies the rest, and i becomes n + 1, which
                    // ends the loop.
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The line comment stops before its newline, so the newline itself goes through visit
            // like any other character.
            const int end = sql.indexOf(u'\n', i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        // visit appends its own replacement to out; a positive result skips that many input
        // characters, and zero means the character is copied here.
        const int used = visit(i, out);
        if (used > 0) {
            i += used;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

QString numberedPlaceholders(const QString& positional)
{
    int n = 0;
    return walk(positional, [&](int i, QString& out) -> int {
        if (positional[i] != u'?')
            return 0;
        // For example, "a = ? and b = '?'" becomes "a = $1 and b = '?'", because the quoted mark
        // never reaches visit.
        out += u'$' + QString::number(++n);
        return 1;
    });
}

Positional toPositional(const QString& sql)
{
    Positional result;
    result.text = walk(sql, [&](int i, QString& out) -> int {
        if (sql[i] != u':')
            return 0;
        // The cast consumes both colons, so the second colon never starts a parameter.
        if (i + 1 < sql.size() && sql[i + 1] == u':') { // a cast, not a parameter
            out += QStringLiteral("::");
            return 2;
        }
        // A colon right after an identifier character or another colon, as in x:y, is copied as
        // is.
        if (i > 0 && (isIdentChar(sql[i - 1]) || sql[i - 1] == u':'))
            return 0;
        int j = i + 1;
        while (j < sql.size() && isIdentChar(sql[j]))
            ++j;
        // A colon with no name after it is copied as is.
        if (j == i + 1)
            return 0;
        result.names << sql.mid(i + 1, j - i - 1);
        out += u'?';
        // For example, at the colon of "id = :id_1 " the name "id_1" is recorded, '?' is written
        // and 5 characters are consumed.
        return j - i;
    });
    return result;
}

QStringList parameterNames(const QString& sql)
{
    QStringList names;
    // The check is case-insensitive and quadratic in the number of names; the first spelling of
    // each name is the one kept.
    for (const QString& name : toPositional(sql).names) {
        bool seen = false;
        for (const QString& n : names)
            seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << name;
    }
    return names;
}

QString singleRelation(const QString& sql)
{
    // The lazy select list stops at the first whitespace-bounded "from". Group 1 is the relation,
    // group 2 an optional alias (with or without "as"), and group 3 everything after.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+.+?\s+from\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(?:as\s+)?([A-Za-z_][A-Za-z0-9_]*))?\s*(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    const QString alias = m.captured(2).toLower();
    static const QStringList clauses{QStringLiteral("where"), QStringLiteral("order"), QStringLiteral("group"),
                                     QStringLiteral("having"), QStringLiteral("limit")};
    QString rest = m.captured(3).trimmed();
    // When no alias is written, the alias group swallows the next word, so "from t where x" yields
    // alias "where"; that word is put back in front of rest. A join or union word in that place
    // means more than one relation.
    if (!alias.isEmpty() && clauses.contains(alias))
        rest = alias + u' ' + rest;
    else if (!alias.isEmpty() && (alias == u"join" || alias == u"inner" || alias == u"left" || alias == u"right"
                                  || alias == u"cross" || alias == u"full" || alias == u"union"))
        return {};
    // A comma right after the first name means a list of relations.
    if (rest.startsWith(u','))
        return {};
    // What follows must be empty, a lone ';', or start with one of the listed clauses.
    static const QRegularExpression tail(QStringLiteral(R"(^(where|order|group|having|limit)\b|^$|^;\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!tail.match(rest).hasMatch())
        return {};
    // A join or union anywhere later, even inside a where subquery, also rejects.
    static const QRegularExpression joins(QStringLiteral(R"(\b(join|union)\b)"), QRegularExpression::CaseInsensitiveOption);
    if (joins.match(rest).hasMatch())
        return {};
    // The name is returned as written, not lowercased.
    return m.captured(1);
}

QString replaceKeyword(const QString& sql, const QString& keyword, const QString& replacement)
{
    const int k = keyword.size();
    return walk(sql, [&](int i, QString& out) -> int {
        if (i > 0 && isIdentChar(sql[i - 1]))
            return 0;
        // Before this test, the identifier-character check on the previous character ensures the
        // match starts a word; this line compares k characters case-insensitively through a view.
        if (i + k > sql.size() || QStringView(sql).mid(i, k).compare(keyword, Qt::CaseInsensitive) != 0)
            return 0;
        // For example, with keyword "top", "select top 5" is replaced, but "stop", "top_n" and
        // 'top' are not.
        if (i + k < sql.size() && isIdentChar(sql[i + k]))
            return 0;
        out += replacement;
        return k;
    });
}

QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // For example, "50%_off!" becomes "50!%!_off!!".
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}

} // namespace db::sql
