#include "DbFixture.h"
#include "Decimal.h"

#include <gtest/gtest.h>

namespace {

class DecimalColumnTest : public DbFixture {
protected:
    QString storedQty(const QString& code)
    {
        const auto d = db::Decimal::fromVariant(
            con->scalar(QStringLiteral("SELECT fQty FROM tItem WHERE fCode = :c"), {{QStringLiteral("c"), code}}));
        return d ? d->rounded(2).toString() : QStringLiteral("null");
    }
};

} // namespace

// A value is rounded half up once to the column's scale and comes back from the database as
// written, up to the largest the column holds; one beyond it is refused and nothing is stored.
TEST_F(DecimalColumnTest, ValuesAreRoundedOnceAndRefusedBeyondThePrecision)
{
    const struct {
        const char* code;
        QVariant value;
        const char* stored; // empty: refused with message
        const char* message;
    } cases[] = {
        {"text", QStringLiteral("0.1"), "0.10", ""},
        {"sum", 0.1 + 0.2, "0.30", ""},
        {"half", QStringLiteral("1.005"), "1.01", ""},
        {"halfneg", QStringLiteral("-2.675"), "-2.68", ""},
        {"double", 2.675, "2.68", ""},
        {"largest", QStringLiteral("99999999.99"), "99999999.99", ""},
        {"smallest", -99999999.99, "-99999999.99", ""},
        {"over", QStringLiteral("100000000"), "", "数量超出范围：100000000（最多 8 位整数、2 位小数）"},
        {"roundsover", QStringLiteral("99999999.995"), "", "数量超出范围：99999999.995（最多 8 位整数、2 位小数）"},
        {"hugedouble", 1e20, "", "数量超出范围：100000000000000000000（最多 8 位整数、2 位小数）"},
        {"word", QStringLiteral("abc"), "", "“abc”不是有效的数值（数量）"},
    };
    auto set = query(QStringLiteral("select * from tItem"));
    set->open();
    set->field(QStringLiteral("fQty")).displayLabel = QStringLiteral("数量");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        set->append();
        set->field(QStringLiteral("fCode")).setValue(QString::fromLatin1(c.code));
        if (*c.stored) {
            set->field(QStringLiteral("fQty")).setValue(c.value);
            set->post();
            EXPECT_EQ(storedQty(QString::fromLatin1(c.code)), QString::fromLatin1(c.stored));
            EXPECT_EQ(set->field(QStringLiteral("fQty")).displayText(), QString::fromLatin1(c.stored));
        } else {
            try {
                set->field(QStringLiteral("fQty")).setValue(c.value);
                ADD_FAILURE() << "not refused";
            } catch (const db::Exception& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
            EXPECT_TRUE(set->field(QStringLiteral("fQty")).isNull());
            set->cancel();
            EXPECT_EQ(itemId(QString::fromLatin1(c.code)), 0);
        }
    }
}

// Text that is no number never reaches a number column: a typed parameter is refused by the layer
// before the statement runs, and an untyped one by the column itself, on either engine.
TEST_F(DecimalColumnTest, TextIntoANumberColumnIsRefused)
{
    db::Params typed{{QStringLiteral("c"), QStringLiteral("T")}, {QStringLiteral("q"), QStringLiteral("12x")}};
    typed[QStringLiteral("q")].type = db::FieldType::Decimal;
    try {
        con->execute(QStringLiteral("INSERT INTO tItem (fCode, fQty) VALUES (:c, :q)"), typed);
        ADD_FAILURE() << "not refused";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("“12x”不是数值，不能写入数值字段 q"));
    }
    try {
        con->execute(QStringLiteral("INSERT INTO tItem (fCode, fQty) VALUES ('U', :q)"), {{QStringLiteral("q"), QStringLiteral("abc")}});
        ADD_FAILURE() << "not refused";
    } catch (const db::DatabaseError& e) {
        if (!testsupport::onPostgres()) { // PostgreSQL refuses it in its own words
            EXPECT_EQ(e.message(), QStringLiteral("数值字段 fQty 只能写入数值"));
        }
    }
    addItem(QStringLiteral("K"), QStringLiteral("kept"), 1.5);
    EXPECT_THROW(con->execute(QStringLiteral("UPDATE tItem SET fQty = :q"), {{QStringLiteral("q"), QStringLiteral("")}}),
                 db::DatabaseError);
    EXPECT_EQ(count(QStringLiteral("tItem")), 1);
    EXPECT_EQ(storedQty(QStringLiteral("K")), QStringLiteral("1.50"));
    // A number given as text is a number.
    con->execute(QStringLiteral("UPDATE tItem SET fQty = :q"), {{QStringLiteral("q"), QStringLiteral("2.25")}});
    EXPECT_EQ(storedQty(QStringLiteral("K")), QStringLiteral("2.25"));
}
