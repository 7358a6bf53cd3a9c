/*
 * Checks db::Decimal against worked numbers. The cases cover exact parsing of text, the decimal a
 * double stands for, and products rounded half up once to a scale. They also cover fits against a
 * precision and scale, survivesDouble, pattern formatting, and DecimalSum, whose total must match
 * Decimal::plus exactly. The helpers dec and product let each case be written as plain number
 * text.
 */
#include "Decimal.h"
#include "Field.h"

#include <gtest/gtest.h>

using db::Decimal;

namespace {

Decimal dec(const char* text)
{
    const auto d = Decimal::parse(QString::fromLatin1(text));
    // Text that does not parse marks the case failed but still yields a default Decimal, so the
    // remaining cases run.
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

QString product(const char* a, const char* b, int scale)
{
    // The product is exact and is rounded once at the end: 2.5 × 0.01 is 0.025 and becomes 0.03,
    // while 0.004 × 1 becomes 0.00.
    return dec(a).times(dec(b))->rounded(scale).toString();
}

} // namespace

// 99999999.99 squared is exactly 9999999998000000.0001, which rounds to 9999999998000000.00.
TEST(Decimal, ProductsRoundHalfUpOnceToTheScale)
{
    const struct {
        const char* qty;
        const char* price;
        int scale;
        const char* amount;
    } cases[] = {
        {"0.1", "3", 2, "0.30"},
        {"7", "1.11", 2, "7.77"},
        {"0.33", "3", 2, "0.99"},
        {"99999999.99", "99999999.99", 2, "9999999998000000.00"},
        {"99999999.99", "99999999.9999", 2, "9999999998990000.00"},
        {"1.005", "1", 2, "1.01"},
        {"-1.005", "1", 2, "-1.01"},
        {"2.5", "0.01", 2, "0.03"},
        {"0.004", "1", 2, "0.00"},
        {"3", "0.3333", 4, "0.9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(product(c.qty, c.price, c.scale), QString::fromLatin1(c.amount)) << c.qty << " x " << c.price;
}

// Each double comes back as the shortest decimal that reads back as the same double. 7.0 × 1.11 is
// not the double 7.77, so it shows as 7.7700000000000005, while 2.675 stays 2.675 and so rounds to
// 2.68.
TEST(Decimal, DoublesComeBackAsTheDecimalTheyStandFor)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {7.77, "7.77"},
        {7.0 * 1.11, "7.7700000000000005"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.675, "2.675"},
        {9999999998000000.0, "9999999998000000"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {1e-7, "0.0000001"},
        {1234567.891, "1234567.891"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::fromDouble(c.value)->toString(), QString::fromLatin1(c.text)) << c.text;
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(Decimal::fromDouble(2.675)->rounded(2).toString(), QStringLiteral("2.68"));
}

TEST(Decimal, TextParsesExactlyOrNotAtAll)
{
    // Surrounding spaces and leading zeros are dropped but trailing zeros stay, so " -0012.3400 "
    // keeps four decimals; an exponent only moves the point, as in 125e-2 giving 1.25.
    EXPECT_EQ(dec(" -0012.3400 ").toString(), QStringLiteral("-12.3400"));
    EXPECT_EQ(dec("+.5").toString(), QStringLiteral("0.5"));
    EXPECT_EQ(dec("1.5e3").toString(), QStringLiteral("1500"));
    EXPECT_EQ(dec("125e-2").toString(), QStringLiteral("1.25"));
    EXPECT_EQ(dec("12345678901234567890123456789012345678").integerDigits(), 38);
    // 38 digits are accepted and 39 are refused, as are grouping commas, a lone point and a bare
    // exponent.
    for (const char* bad : {"", ".", "abc", "1.2.3", "1e", "12a", "--1", "1,000", "123456789012345678901234567890123456789"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad))) << bad;
}

TEST(Decimal, PrecisionAndWhatDoublesHold)
{
    // fits(10, 2) allows 8 integer digits after rounding to 2 decimals, so 99999999.995 becomes
    // 100000000.00 and fails.
    EXPECT_TRUE(dec("99999999.99").fits(10, 2));
    EXPECT_FALSE(dec("100000000.00").fits(10, 2));
    EXPECT_FALSE(dec("99999999.995").fits(10, 2)); // rounds up past the precision
    EXPECT_TRUE(dec("-99999999.99").fits(10, 2));
    EXPECT_TRUE(dec("9999999999999999.99").fits(18, 2));
    EXPECT_TRUE(dec("9999999998000000.00").survivesDouble());
    EXPECT_TRUE(dec("9999999999999.99").survivesDouble()); // 15 digits always do
    EXPECT_FALSE(dec("9999999999999999.99").survivesDouble());
    EXPECT_FALSE(dec("1234567889765432.13").survivesDouble());
}

TEST(Decimal, SumsAndFormats)
{
    db::DecimalSum sum;
    // A thousand additions of 4608.94026 total exactly 4608940.26000, keeping the five decimals of
    // the input.
    for (int i = 0; i < 1000; ++i)
        sum.add(QVariant(4608.94026));
    EXPECT_EQ(sum.value().toString(), QStringLiteral("4608940.26000"));
    EXPECT_EQ(sum.toDouble(), 4608940.26);
    // Non-numeric text and null add nothing, so taking away 4608940 leaves 0.26.
    sum.add(QVariant(QStringLiteral("not a number")));
    sum.add(QVariant());
    sum.add(QVariant(qlonglong(-4608940)));
    EXPECT_EQ(sum.value().format(QStringLiteral("0.00")), QStringLiteral("0.26"));

    db::DecimalSum big;
    big.add(QVariant(9999999998000000.0));
    big.add(QVariant(8.76));
    EXPECT_EQ(big.value().format(QStringLiteral("#,##0.00")), QStringLiteral("9,999,999,998,000,008.76"));
    EXPECT_EQ(dec("-1234.5").format(QStringLiteral("#,##0.00")), QStringLiteral("-1,234.50"));
    // Formatting rounds half up, so 0.125 gives 0.13, and a negative value that rounds to zero
    // shows no sign.
    EXPECT_EQ(dec("0.125").format(QStringLiteral("0.00")), QStringLiteral("0.13"));
    EXPECT_EQ(dec("-0.004").format(QStringLiteral("0.00")), QStringLiteral("0.00"));
    EXPECT_EQ(db::formatNumber(2.675, QStringLiteral("0.00")), QStringLiteral("2.68"));
    EXPECT_EQ(db::formatNumber(7.0 * 1.11, QStringLiteral("0.00")), QStringLiteral("7.77"));
}

// The running sum's inline path adds up as Decimal::plus does, value for value: fewer decimals
// than the sum so far, more, zero, negative, and values that would pass 38 digits left out.
TEST(Decimal, SumAddsUpAsPlusDoes)
{
    using D = Decimal;
    // 10^36 is built from two 10^18 factors because no 64-bit literal holds it, so Units must be
    // wider than 64 bits.
    const D::Units e36 = D::Units(1000000000000000000ull) * D::Units(1000000000000000000ull);
    const QList<D> values = {D::fromUnits(777, 2), D(3), D::fromUnits(5, 1), D(), D::fromUnits(-125, 3),
                             D::fromUnits(1, 9), D::fromUnits(e36, 0), D::fromUnits(99 * e36, 1),
                             D::fromUnits(-e36, 2), D::fromUnits(42, 2), D::fromUnits(9 * e36 * 10, 0),
                             D::fromUnits(-7, 0)};
    D want;
    db::DecimalSum got;
    for (const D& v : values) {
        // When plus gives no value, the expected total stays as it was, and the running sum must
        // leave out that same value.
        if (const auto sum = want.plus(v))
            want = *sum;
        got.add(v);
        // Units and scale are compared separately, so 7.77 against 7.770 counts as a difference.
        EXPECT_TRUE(got.value().units() == want.units()) << v.toString().toStdString();
        EXPECT_EQ(got.value().scale(), want.scale());
    }
}
