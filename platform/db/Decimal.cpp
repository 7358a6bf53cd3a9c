/*
 * Implements a fixed-point decimal held as an integer Units count and a scale, the number of
 * digits after the point, so the value is units / 10^scale with at most 38 digits. Values come
 * from text, doubles or QVariants. Arithmetic aligns scales by scaling up and yields nothing when
 * a result would reach 38 digits. write and toString turn values back into text. DecimalSum
 * accumulates values, skipping any that cannot be converted or would overflow the sum.
 */
#include "Decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace db {

namespace {

using Units = Decimal::Units;

constexpr int kMaxDigits = 38; // 10^38 still fits 127 bits

// Table of 10^0 through 10^38, built at compile time.
struct Powers {
    Units at[kMaxDigits + 1];
    constexpr Powers() : at()
    {
        at[0] = 1;
        for (int i = 1; i <= kMaxDigits; ++i)
            at[i] = at[i - 1] * 10;
    }
};
constexpr Powers kPowers;

constexpr Units power(int n)
{
    return kPowers.at[n];
}

// Every magnitude must stay below this 10^38 limit.
constexpr Units kLimit = power(kMaxDigits);

Units abs(Units u)
{
    return u < 0 ? -u : u;
}

// Decimal digits of |u| (none for 0) at the end of buf, which holds 40; returns where they start.
char* digitsOf(Units u, char* end)
{
    char* p = end;
    Units a = abs(u);
    // Digits above the 64-bit range are peeled off with the wide division until the rest fits a
    // quint64.
    for (; a > Units(UINT64_MAX); a /= 10)
        *--p = char('0' + int(a % 10));
    for (quint64 b = quint64(a); b > 0; b /= 10) // most values: 64-bit division is far cheaper
        *--p = char('0' + int(b % 10));
    return p;
}

// units × 10^n, or nothing when that leaves 38 digits.
std::optional<Units> scaledUp(Units units, int n)
{
    if (n == 0)
        return units;
    if (n < 0 || n > kMaxDigits)
        return std::nullopt;
    Units out = 0;
    // Overflowing Units and a result of 10^38 or more both count as too large.
    if (__builtin_mul_overflow(units, power(n), &out) || abs(out) >= kLimit)
        return std::nullopt;
    return out;
}

} // namespace

// Accepts an optional sign, digits with at most one point, and an optional exponent; the whole
// trimmed text must be consumed. Leading zeros are not counted but raise the scale after the
// point: "0.05" gives units 5, scale 2. "1.5e2" gives units 15, scale 1 - 2 = -1, which scales up
// to 150, scale 0.
std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    Units units = 0;
    int digits = 0; // significant digits taken
    int scale = 0;
    bool any = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        any = true;
        if (units == 0 && c == u'0') {
            if (point)
                ++scale;
            continue;
        }
        // A 39th significant digit rejects the text rather than rounding it; zeros after the first
        // nonzero digit count too.
        if (++digits > kMaxDigits)
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        if (point)
            ++scale;
    }
    if (!any)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            expNegative = text[i++] == u'-';
        int exponent = 0;
        bool expDigits = false;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            expDigits = true;
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            // Caps the exponent so the scale arithmetic stays within int.
            if (exponent > 400)
                return std::nullopt;
        }
        if (!expDigits)
            return std::nullopt;
        scale += expNegative ? exponent : -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    if (scale < 0) {
        const auto up = scaledUp(units, -scale);
        if (!up)
            return std::nullopt;
        units = *up;
        scale = 0;
    }
    // For zero the scale only sets the printed decimals, so it is clamped: "0e-50" keeps scale 38.
    if (units == 0)
        scale = std::min(scale, kMaxDigits);
    if (scale > kMaxDigits) // more decimals than 38 digits hold: keep what rounds into them
        return fromUnits(negative ? -units : units, scale).rounded(kMaxDigits);
    return fromUnits(negative ? -units : units, scale);
}

// Non-finite doubles give nothing. For 0.1, scale 0 fails because nearbyint gives 0, while scale 1
// gives whole 1 with 1 / 10 == 0.1, so the result is units 1, scale 1.
std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Most values are a few decimals within 2^53: the first scale whose integer gives the double
    // back is its shortest form, without going through text.
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    for (int s = 0; s < int(std::size(powers)); ++s) {
        const double scaled = value * powers[s];
        // At 2^53 and above, not every integer is exact in a double, so the quick path stops.
        if (!(std::fabs(scaled) < 9007199254740992.0))
            break;
        const double whole = std::nearbyint(scaled);
        if (whole / powers[s] == value)
            return fromUnits(Units(qint64(whole)), s);
    }
    char buf[64];
    // Fallback: to_chars writes the shortest text that reads back as the same double, and parse
    // takes it from there.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    if (result.ec != std::errc())
        return std::nullopt;
    return parse(QString::fromLatin1(buf, int(result.ptr - buf)));
}

// Null, invalid and unsupported types give nothing. Unsigned values go through Units, so values
// above qint64's range keep their value. Byte arrays are parsed as Latin-1 text.
std::optional<Decimal> Decimal::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return Decimal(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return fromUnits(Units(value.toULongLong()), 0);
    case QMetaType::Bool:
        return Decimal(value.toBool() ? 1 : 0);
    case QMetaType::QString:
        return parse(value.toString());
    case QMetaType::QByteArray:
        return parse(QString::fromLatin1(value.toByteArray()));
    default:
        return std::nullopt;
    }
}

// Clamps the scale to 0..38. Raising the scale returns the value unchanged when the scaled-up
// value would overflow. Lowering it rounds half away from zero: 1.25 at scale 1 gives q 12 and r
// 5, and 2r >= 10 makes 13, so 1.3; -1.25 gives -1.3.
Decimal Decimal::rounded(int scale) const
{
    scale = std::clamp(scale, 0, kMaxDigits);
    if (scale == scale_)
        return *this;
    if (scale > scale_) {
        const auto up = scaledUp(units_, scale - scale_);
        return up ? fromUnits(*up, scale) : *this;
    }
    const Units p = power(scale_ - scale);
    Units q = units_ / p;
    const Units r = abs(units_ % p);
    if (2 * r >= p)
        q += units_ < 0 ? -1 : 1;
    return fromUnits(q, scale);
}

int Decimal::integerDigits() const
{
    // Only the integer part counts: 0.5 has 0 digits and 123.4 has 3.
    Units whole = abs(units_) / power(scale_);
    int n = 0;
    for (; whole > 0; whole /= 10)
        ++n;
    return n;
}

bool Decimal::fits(int precision, int scale) const
{
    // Rounds first, so precision 5 with scale 2 rejects 999.995, which rounds to 1000.00 with 4
    // integer digits.
    return rounded(scale).integerDigits() <= precision - scale;
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const
{
    // Both operands are scaled up to the larger scale before adding: 1.5 + 0.25 adds 150 and 25 at
    // scale 2.
    const int scale = std::max(scale_, other.scale_);
    const auto a = scaledUp(units_, scale - scale_);
    const auto b = scaledUp(other.units_, scale - other.scale_);
    Units sum = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &sum) || abs(sum) >= kLimit)
        return std::nullopt;
    return fromUnits(sum, scale);
}

std::optional<Decimal> Decimal::times(const Decimal& other) const
{
    Units product = 0;
    // The product of the unit counts must stay below 10^38 before any rounding of the scale.
    if (__builtin_mul_overflow(units_, other.units_, &product) || abs(product) >= kLimit)
        return std::nullopt;
    const int scale = scale_ + other.scale_;
    if (scale > kMaxDigits)
        return fromUnits(product, scale).rounded(kMaxDigits);
    return fromUnits(product, scale);
}

double Decimal::toDouble() const
{
    char text[kTextSize];
    double out = 0;
    // Converts through the unchanged text form, without grouping, so from_chars gives the nearest
    // double.
    std::from_chars(text, text + write(text, false), out);
    return out;
}

bool Decimal::survivesDouble() const
{
    const auto back = fromDouble(toDouble());
    // True when the double converts back, at this scale, to the same unit count.
    return back && back->rounded(scale_).units_ == units_;
}

// Writes into out without a terminator and returns the character count; out must hold kTextSize.
int Decimal::write(char* out, bool grouping) const
{
    char digits[48];
    char* const end = digits + sizeof digits;
    char* first = digitsOf(units_, end);
    // Pads with zeros: units 5 at scale 2 becomes "005", which writes as "0.05".
    while (end - first <= scale_) // at least one digit before the point
        *--first = '0';
    const int whole = int(end - first) - scale_;
    int n = 0;
    if (units_ < 0)
        out[n++] = '-';
    for (int i = 0; i < whole; ++i) {
        // With grouping, a comma goes before every third integer digit counted from the right:
        // 1234567 becomes 1,234,567.
        if (grouping && i > 0 && (whole - i) % 3 == 0)
            out[n++] = ',';
        out[n++] = first[i];
    }
    if (scale_ > 0) {
        out[n++] = '.';
        for (int i = whole; i < whole + scale_; ++i)
            out[n++] = first[i];
    }
    return n;
}

QString Decimal::toString(bool grouping) const
{
    char out[kTextSize];
    return QString::fromLatin1(out, write(out, grouping));
}

QString Decimal::format(const QString& format) const
{
    // Decimals are the characters after the first '.', and a ',' anywhere turns on grouping:
    // "#,##0.00" rounds to 2 decimals and groups.
    const qsizetype dot = format.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
    return rounded(decimals).toString(format.contains(u','));
}

int Decimal::compare(const Decimal& other) const
{
    // Differing signs decide at once; zero counts as non-negative here.
    if ((units_ < 0) != (other.units_ < 0))
        return units_ < 0 ? -1 : 1;
    const int scale = std::max(scale_, other.scale_);
    const auto a = scaledUp(units_, scale - scale_);
    const auto b = scaledUp(other.units_, scale - other.scale_);
    if (!a || !b) // one of them has 38 digits: the one with more digits before the point is larger
        return (integerDigits() - other.integerDigits()) * (units_ < 0 ? -1 : 1);
    return *a < *b ? -1 : *a > *b ? 1 : 0;
}

void DecimalSum::add(const QVariant& value)
{
    // Values that cannot be converted are skipped.
    if (const auto d = Decimal::fromVariant(value))
        add(*d);
}

void DecimalSum::addScaled(const Decimal& value)
{
    // A sum that would reach 38 digits is dropped, leaving the total as it was.
    if (const auto sum = sum_.plus(value))
        sum_ = *sum;
}

} // namespace db
