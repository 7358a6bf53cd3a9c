/*
 * Checks the SQL text helpers in db::sql: turning named parameters into positional ones, finding
 * the single relation of a plain select, and replacing a keyword outside literals.
 */
#include "SqlText.h"

#include <gtest/gtest.h>

using namespace db::sql;

TEST(SqlText, ParametersOutsideLiteralsCommentsAndCasts)
{
    // Colons inside quoted literals, double-quoted identifiers, comments and :: casts are not
    // parameters. Each remaining :name becomes ?, and its name is kept in order as written, so
    // First and first are both listed.
    const Positional p = toPositional(QStringLiteral(
        "select ':no', \"a:b\", x::int from t -- :nope\n where a = :First and b = :second /* :c */ or c = :first"));
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("First"), QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(p.text, QStringLiteral("select ':no', \"a:b\", x::int from t -- :nope\n where a = ? and b = ? /* :c */ or c = ?"));
    // parameterNames lists each name once and ignores case: :X is dropped as a repeat of :x.
    EXPECT_EQ(parameterNames(QStringLiteral("a=:x or b=:X or c=:y")), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(SqlText, SingleRelationOfPlainSelects)
{
    const struct {
        const char* sql;
        const char* relation;
    } cases[] = {
        {"select * from vCustomerOut", "vCustomerOut"},
        {"Select * from tSellOutSub where fID=:fID", "tSellOutSub"},
        {"select a.fID, a.fName from tArea a order by fCode", "tArea"},
        {"select fcode from tcustomer\n order by fname", "tcustomer"},
        {"select * from a join b on a.x=b.x", ""},
        {"select * from a, b", ""},
        {"select * from a left join b on 1=1", ""},
        {"update a set x=1", ""},
    };
    // An empty relation is expected for joins, comma lists and statements other than select.
    for (const auto& c : cases)
        EXPECT_EQ(singleRelation(QString::fromUtf8(c.sql)), QString::fromUtf8(c.relation)) << c.sql;
}

TEST(SqlText, KeywordReplacementLeavesLiteralsAlone)
{
    // Only the bare keyword is replaced, whatever its case; the quoted 'like' and the word likely
    // stay as they are.
    EXPECT_EQ(replaceKeyword(QStringLiteral("a like 'like' and b LIKE c and likely"), QStringLiteral("like"),
                             QStringLiteral("ILIKE")),
              QStringLiteral("a ILIKE 'like' and b ILIKE c and likely"));
}
