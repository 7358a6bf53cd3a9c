#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <iterator>
#include <optional>

namespace db {

// An exact decimal number: an integer of units and the number of decimals they stand for.
// Money and quantities are added and multiplied in it, so 7 × 1.11 is 7.77 and a column of
// amounts sums to what the database's SUM gives; doubles only carry the result.
class Decimal {
public:
    using Units = __int128;

    Decimal() = default;
    Decimal(qint64 integer) : units_(integer) {}
    static Decimal fromUnits(Units units, int scale)
    {
        Decimal d;
        d.units_ = units;
        d.scale_ = scale;
        return d;
    }

    // Plain decimal text ("-1234.50", "+.5", "1e3"); nothing when it is no number or too long.
    static std::optional<Decimal> parse(QStringView text);
    // The shortest decimal that reads back as this double: 7.77 for the double nearest 7.77,
    // 7.7700000000000005 for the product 7 × 1.11 of doubles. Nothing for infinities and NaN.
    static std::optional<Decimal> fromDouble(double value);
    // A number held in a variant (double, integer, numeric text); nothing for anything else.
    static std::optional<Decimal> fromVariant(const QVariant& value);

    Units units() const { return units_; }
    int scale() const { return scale_; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // Rounded half away from zero to the given number of decimals (more decimals pad with zeros).
    Decimal rounded(int scale) const;
    // Digits before the point (0 for |x| < 1).
    int integerDigits() const;
    // Whether it fits NUMERIC(precision, scale) once rounded to that scale.
    bool fits(int precision, int scale) const;

    // Results that would not fit 38 digits are nothing.
    std::optional<Decimal> plus(const Decimal& other) const;
    std::optional<Decimal> times(const Decimal& other) const;

    // The nearest double.
    double toDouble() const;
    // Whether the nearest double reads back as this value at its scale, so that a column kept as
    // doubles (in memory, in SQLite) holds it without change.
    bool survivesDouble() const;
    // With its own decimals ("7.770" at scale 3); grouping puts a comma between thousands.
    QString toString(bool grouping = false) const;
    // Rounded to a display format's decimals ("0.00", "#,##0.0000"), as the format shows it.
    QString format(const QString& format) const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
    friend bool operator<(const Decimal& a, const Decimal& b) { return a.compare(b) < 0; }

private:
    int compare(const Decimal& other) const;
    // The text into out (kTextSize bytes at the most); returns its length.
    static constexpr int kTextSize = 96;
    int write(char* out, bool grouping) const;

    Units units_ = 0;
    int scale_ = 0;
};

// A running sum of numbers, exact while its values are; values that are no number count as 0.
class DecimalSum {
public:
    void add(const QVariant& value);
    // A value with no more decimals than the sum goes straight onto its units (the usual case down
    // a column, inline); any other through Decimal::plus. Sums that would pass 38 digits leave the
    // value out either way.
    void add(const Decimal& value)
    {
        const int up = sum_.scale() - value.scale();
        if (up >= 0 && up < int(std::size(tens))) {
            Decimal::Units units = value.units();
            Decimal::Units sum = 0;
            if ((up == 0 || (!__builtin_mul_overflow(units, tens[up], &units) && units < limit && units > -limit))
                && !__builtin_add_overflow(sum_.units(), units, &sum) && sum < limit && sum > -limit) {
                sum_ = Decimal::fromUnits(sum, sum_.scale());
                return;
            }
        }
        addScaled(value);
    }
    const Decimal& value() const { return sum_; }
    double toDouble() const { return sum_.toDouble(); }

private:
    void addScaled(const Decimal& value);

    static constexpr qint64 tens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    static constexpr Decimal::Units limit = Decimal::Units(10000000000000000000ull) * Decimal::Units(10000000000000000000ull); // 10^38

    Decimal sum_;
};

} // namespace db
