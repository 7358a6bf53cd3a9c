/*
 * Tests RowStore, a row store built from one field type and one computed flag per column. Rows
 * come from addRow or append. Cells are written as QVariants through set or through unboxed
 * setters (integer, double, bool, wall clock, text as QString or UTF-8). They are read back
 * through value, values, or cell, which shows the form a cell is kept in. The tests demand an
 * exact round trip, down to the variant type, null-ness and time spec. They also cover a text
 * column that drops its dictionary, very large columns, and the match between unboxed and variant
 * writes. A last test checks parseWallClock, which turns an engine's date text into a Julian day
 * and milliseconds.
 */
#include "RowStore.h"
#include "WallClock.h"

#include <QDateTime>
#include <gtest/gtest.h>

using db::FieldType;
using db::RowStore;

namespace {

// Same value and same variant type: a reader that checks typeId() must see no difference.
void expectSame(const QVariant& got, const QVariant& want, const char* what)
{
    // QVariant equality alone can call different numeric types or a null and an empty string
    // equal. So validity, type id and null-ness are compared first.
    EXPECT_EQ(got.isValid(), want.isValid()) << what;
    EXPECT_EQ(got.typeId(), want.typeId()) << what;
    EXPECT_EQ(got.isNull(), want.isNull()) << what;
    EXPECT_EQ(got, want) << what;
    if (want.typeId() == QMetaType::QString) {
        // A null QString and an empty one compare equal as strings; only isNull tells them apart.
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << what;
    }
    if (want.typeId() == QMetaType::QDateTime) {
        // QDateTime equality compares instants only, so the same moment in another spec or offset
        // would pass without these checks.
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << what;
        EXPECT_EQ(got.toDateTime().offsetFromUtc(), want.toDateTime().offsetFromUtc()) << what;
        EXPECT_EQ(got.toDateTime().date(), want.toDateTime().date()) << what;
        EXPECT_EQ(got.toDateTime().time(), want.toDateTime().time()) << what;
    }
}

} // namespace

// Every value reads back exactly as stored, whether it has its column's usual form or not.
TEST(RowStore, ValuesReadBackAsStored)
{
    // Several values are not in their column's usual form: a 64-bit value in an Integer column,
    // text where a number or a date is expected, a typed null, an unsigned value of Unknown type,
    // and a lone surrogate.
    const struct {
        const char* what;
        FieldType type;
        QVariant value;
    } cases[] = {
        {"int", FieldType::Integer, -7},
        {"int column, long value", FieldType::Integer, QVariant(qint64(1) << 40)},
        {"int column, text", FieldType::Integer, QStringLiteral("12")},
        {"typed null", FieldType::Integer, QVariant(QMetaType::fromType<int>())},
        {"long", FieldType::LargeInt, QVariant(qint64(-1) << 50)},
        {"decimal", FieldType::Decimal, 0.3},
        {"negative zero", FieldType::Float, -0.0},
        {"flag", FieldType::Boolean, true},
        {"flag off", FieldType::Boolean, false},
        {"date", FieldType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"date and time", FieldType::DateTime, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999))},
        {"before the julian epoch", FieldType::DateTime, QDateTime(QDate(-4800, 3, 1), QTime(12, 0))},
        {"utc", FieldType::DateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC)},
        {"as the engines read it", FieldType::DateTime, db::wallClock(QDate(2024, 6, 1), QTime(8, 30, 0, 5))},
        {"another offset", FieldType::DateTime, QDateTime(QDate(2024, 6, 1), QTime(8, 30), Qt::OffsetFromUTC, 19800)},
        {"date kept as text", FieldType::DateTime, QStringLiteral("2024-13-45")},
        {"text", FieldType::String, QStringLiteral("货品名称")},
        {"empty text", FieldType::String, QStringLiteral("")},
        {"null text", FieldType::String, QString()},
        {"text that is not whole UTF-16", FieldType::String, QString(QChar(0xD800)) + QStringLiteral("半")},
        {"memo", FieldType::Memo, QString(5000, u'长')},
        {"blob", FieldType::Blob, QByteArray("\0\1\2", 3)},
        {"unknown", FieldType::Unknown, QVariant(3u)},
    };
    QVector<FieldType> types;
    for (const auto& c : cases)
        types << c.type;
    // No column is computed here.
    RowStore store(types, QVector<bool>(types.size(), false));
    // Spread over more than one word of null flags, nulls between.
    for (int r = 0; r < 130; ++r) {
        const quint32 row = store.addRow();
        if (r % 3 == 0)
            for (int i = 0; i < types.size(); ++i)
                store.set(row, i, cases[i].value);
    }
    for (quint32 r = 0; r < 130; ++r)
        for (int i = 0; i < types.size(); ++i)
            expectSame(store.value(r, i), r % 3 == 0 ? cases[i].value : QVariant(), cases[i].what);
}

// A cell as kept: numbers unboxed, a text by a code that is the same for the same text, nulls; a
// value in another form, a date or a computed column is Other, for value() to read.
TEST(RowStore, CellsAsKept)
{
    using K = RowStore::Cell::Kind;
    // Each case gives the Kind that cell() must report. Integers and doubles are kept unboxed,
    // texts as a shared code, and a plain invalid QVariant as Null. A null QString, text in an
    // Integer column, a typed null, a date and a flag come out Other.
    const struct {
        const char* what;
        FieldType type;
        QVariant value;
        K kind;
    } cases[] = {
        {"int", FieldType::Integer, -7, K::Integer},
        {"long", FieldType::LargeInt, QVariant(qint64(-1) << 50), K::Integer},
        {"decimal", FieldType::Decimal, 0.3, K::Double},
        {"text", FieldType::String, QStringLiteral("客户甲"), K::Text},
        {"empty text", FieldType::String, QStringLiteral(""), K::Text},
        {"null", FieldType::String, QVariant(), K::Null},
        {"null string, kept as it came", FieldType::String, QString(), K::Other},
        {"text in an int column", FieldType::Integer, QStringLiteral("12"), K::Other},
        {"typed null", FieldType::Integer, QVariant(QMetaType::fromType<int>()), K::Other},
        {"date", FieldType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), K::Other},
        {"flag", FieldType::Boolean, true, K::Other},
    };
    QVector<FieldType> types;
    for (const auto& c : cases)
        types << c.type;
    // One extra Float column, marked computed, gets 1.5 in each row and must still come out Other.
    types << FieldType::Float;
    QVector<bool> computed(types.size(), false);
    computed.back() = true;
    RowStore store(types, computed);
    for (int i = 0; i < 3; ++i) {
        const quint32 row = store.addRow();
        for (int c = 0; c < int(std::size(cases)); ++c)
            store.set(row, c, cases[c].value);
        store.set(row, int(types.size()) - 1, 1.5);
    }
    for (quint32 row = 0; row < 3; ++row) {
        for (int c = 0; c < int(std::size(cases)); ++c) {
            const RowStore::Cell cell = store.cell(row, c);
            EXPECT_EQ(cell.kind, cases[c].kind) << cases[c].what;
            if (cell.kind == K::Integer) {
                EXPECT_EQ(QVariant(cell.integer).toLongLong(), cases[c].value.toLongLong()) << cases[c].what;
            }
            if (cell.kind == K::Double) {
                EXPECT_EQ(cell.number, cases[c].value.toDouble()) << cases[c].what;
            }
            if (cell.kind == K::Text) {
                // The same text written in three rows gets the code row 0 got.
                EXPECT_EQ(cell.code, store.cell(0, c).code) << cases[c].what;
            }
        }
        EXPECT_EQ(store.cell(row, int(types.size()) - 1).kind, K::Other) << "computed";
    }
    const quint32 other = store.addRow();
    // A different text in the same column gets a different code.
    store.set(other, 3, QStringLiteral("客户乙"));
    EXPECT_EQ(store.cell(other, 3).kind, K::Text);
    EXPECT_NE(store.cell(other, 3).code, store.cell(0, 3).code);
    // An out-of-range row (RowStore::none) or a column index one past the last reads as Null
    // rather than failing.
    EXPECT_EQ(store.cell(RowStore::none, 0).kind, K::Null);
    EXPECT_EQ(store.cell(0, int(types.size())).kind, K::Null);
}

// Overwriting a cell replaces whatever form it had; other rows and repeated texts are unaffected.
TEST(RowStore, OverwritesAndAppendedRows)
{
    // The third column is computed, so it keeps a text as well as a number.
    RowStore store({FieldType::String, FieldType::DateTime, FieldType::Float}, {false, false, true});
    const QVector<QVariant> first{QStringLiteral("甲"), QStringLiteral("not a date"), 1.5};
    const quint32 a = store.append(first);
    const quint32 b = store.append({QStringLiteral("甲"), QDateTime(QDate(2024, 5, 6), QTime(7, 8)), QStringLiteral("calc")});
    // Only the first value is given; the two missing ones read as invalid QVariants.
    const quint32 c = store.append({QStringLiteral("乙")}); // missing values are null
    // Each set replaces the cell's earlier form: a date over a text, a null over a date, a new
    // text over a repeated one.
    store.set(a, 1, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    store.set(b, 1, QVariant());
    store.set(b, 0, QStringLiteral("丙"));
    store.set(a, 2, QVariant());
    expectSame(store.value(a, 0), QStringLiteral("甲"), "text a");
    expectSame(store.value(b, 0), QStringLiteral("丙"), "text b");
    expectSame(store.value(c, 0), QStringLiteral("乙"), "text c");
    expectSame(store.value(a, 1), QDateTime(QDate(2020, 1, 1), QTime(0, 0)), "date over text");
    expectSame(store.value(b, 1), QVariant(), "null over date");
    expectSame(store.value(c, 1), QVariant(), "missing");
    expectSame(store.value(a, 2), QVariant(), "computed cleared");
    expectSame(store.value(b, 2), QStringLiteral("calc"), "computed column holds any value");
    // values returns every column of the row.
    EXPECT_EQ(store.values(b).size(), 3);
    expectSame(store.value(RowStore::none, 0), QVariant(), "no row");
}

// A column of texts that hardly repeat gives up its dictionary on the way; nothing read changes.
TEST(RowStore, TextsThatHardlyRepeatReadBackAcrossTheSwitch)
{
    // The column switches away from its dictionary while the texts are written. Every read,
    // including the overwrites made after the switch, must be unchanged.
    RowStore store({FieldType::String}, {false});
    auto text = [](quint32 r) {
        // One row in seven is null, other multiples of 5 share one text, and the rest get a text
        // unique to the row.
        return r % 7 == 3 ? QVariant() : r % 5 == 0 ? QVariant(QStringLiteral("常用")) : QVariant(QStringLiteral("备注%1").arg(r));
    };
    for (quint32 r = 0; r < 20000; ++r)
        store.set(store.addRow(), 0, text(r));
    // Row 10 was null (10 % 7 is 3) and now gets a text. Row 11 had its unique text and becomes
    // null.
    store.set(10, 0, QStringLiteral("改过"));
    store.set(11, 0, QVariant());
    for (quint32 r = 0; r < 20000; ++r) {
        const QVariant want = r == 10 ? QVariant(QStringLiteral("改过")) : r == 11 ? QVariant() : text(r);
        // ASSERT stops at the first wrong row instead of reporting thousands.
        ASSERT_EQ(store.value(r, 0), want) << r;
        ASSERT_EQ(store.value(r, 0).isValid(), want.isValid()) << r;
    }
}

// Columns grown far past their first blocks (a million-row report's size) keep every value, read
// zero-free nulls where nothing was written, and computed values stay with their rows however
// scattered.
TEST(RowStore, LargeColumnsKeepTheirValuesAsTheyGrow)
{
    // The store is filled only through the unboxed setters, and the last column is computed.
    RowStore store({FieldType::Integer, FieldType::Decimal, FieldType::DateTime, FieldType::String, FieldType::Float},
                   {false, false, false, false, true});
    const quint32 rows = 700000; // the numbers pass 2 MB, the texts' bytes more
    const QDate day0(2024, 1, 1);
    auto text = [](quint32 r) { return QStringLiteral("单号%1").arg(r / 3); };
    for (quint32 r = 0; r < rows; ++r) {
        const quint32 row = store.addRow();
        // Rows with r % 11 == 5 get no writes at all, so their first four columns must read as
        // invalid, not as zero.
        if (r % 11 == 5)
            continue; // a row of nulls
        store.setInteger(row, 0, qint64(r) - 5);
        store.setDouble(row, 1, r * 0.5);
        // The day offset is r % 1000. The millisecond value is r itself, since r stays below
        // 86400000.
        store.setWallClock(row, 2, day0.toJulianDay() + r % 1000, int(r % 86400000));
        const QByteArray utf8 = text(r).toUtf8();
        store.setTextUtf8(row, 3, utf8.constData(), int(utf8.size()));
    }
    // Only four computed cells are set, far apart, including the last row.
    for (const quint32 r : {quint32(rows - 1), quint32(3), quint32(400000), quint32(1024)})
        store.set(r, 4, double(r));
    // Every row below 5000 is checked, then every 997th row. Row 400000 is not reached by this
    // loop, so its computed cell goes unchecked here.
    for (quint32 r = 0; r < rows; r += (r < 5000 ? 1 : 997)) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        if (r % 11 == 5) {
            for (int i = 0; i < 4; ++i)
                EXPECT_FALSE(store.value(r, i).isValid());
            continue;
        }
        // setInteger took a 64-bit value, but an Integer column reads back as int.
        EXPECT_EQ(store.value(r, 0), QVariant(int(r) - 5));
        EXPECT_EQ(store.value(r, 1), QVariant(r * 0.5));
        EXPECT_EQ(store.value(r, 2).toDateTime().date(), day0.addDays(r % 1000));
        EXPECT_EQ(store.value(r, 3), QVariant(text(r)));
        const bool computed = r == 3 || r == 1024 || r == 400000;
        EXPECT_EQ(store.value(r, 4), computed ? QVariant(double(r)) : QVariant());
    }
    EXPECT_EQ(store.value(rows - 1, 4), QVariant(double(rows - 1)));
    EXPECT_EQ(store.value(rows - 1, 3), QVariant(text(rows - 1)));
    // One past the last row reads as invalid.
    EXPECT_FALSE(store.value(rows, 0).isValid());
}

// What a reader puts in unboxed reads back as the same value put in as a variant, texts given as
// UTF-8 or as text in any mix, repeated or not, an integer too wide for its column included.
TEST(RowStore, UnboxedValuesReadBackAsTheirVariants)
{
    // typed is filled through the unboxed setters, and boxed gets the same values as variants
    // through append. Every cell of the two stores must then pass expectSame.
    const QVector<FieldType> types{FieldType::Integer, FieldType::LargeInt, FieldType::Decimal, FieldType::Boolean,
                                   FieldType::DateTime, FieldType::String, FieldType::String};
    RowStore typed(types, QVector<bool>(types.size(), false));
    RowStore boxed(types, QVector<bool>(types.size(), false));
    const QStringList words{QStringLiteral("甲"), QStringLiteral(""), QStringLiteral("乙乙"), QStringLiteral("甲")};
    for (int r = 0; r < 400; ++r) {
        // Row 7 puts 2^40 + 7 into the Integer column, and typed must read back what boxed stores
        // from int(wide).
        const qint64 wide = r == 7 ? (qint64(1) << 40) + r : r - 200;
        const QDate day = QDate(2024, 1, 1).addDays(r / 3);
        const int ms = (r * 7919) % 86400000;
        // The word changes every two rows through four entries, so texts repeat, one is empty, and
        // the first word recurs.
        const QString word = words[(r / 2) % words.size()];
        const QByteArray utf8 = word.toUtf8();
        const quint32 t = typed.addRow();
        typed.setInteger(t, 0, wide);
        typed.setInteger(t, 1, wide);
        typed.setDouble(t, 2, r * 0.25);
        typed.setBool(t, 3, r % 3 == 0);
        typed.setWallClock(t, 4, day.toJulianDay(), ms);
        typed.setTextUtf8(t, 5, utf8.constData(), int(utf8.size()));
        // Rows where r % 5 == 0 write column 6 as a QString; the others write UTF-8, so the two
        // ways mix in one column.
        if (r % 5 == 0) // the other text column mixes both ways in
            typed.setText(t, 6, word);
        else
            typed.setTextUtf8(t, 6, utf8.constData(), int(utf8.size()));
        boxed.append({int(wide), wide, r * 0.25, r % 3 == 0, db::wallClock(day, QTime::fromMSecsSinceStartOfDay(ms)), word, word});
    }
    for (quint32 r = 0; r < 400; ++r)
        for (int i = 0; i < types.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << i);
            expectSame(typed.value(r, i), boxed.value(r, i), "unboxed");
        }
}

// Date texts as the engines hand them out: the stored forms, the server's up to six decimals
// (rounded to the millisecond as the general parser does), and what must go to that parser.
TEST(WallClock, ParsesTheEnginesDateTexts)
{
    // Up to six fractional digits are rounded to the millisecond: ".1235" gives 124 and ".123456"
    // gives 123. ".9996" at the last second of a day gives 999 instead of rolling into the next
    // day.
    const struct {
        const char* text;
        bool ok;
        QDate date;
        QTime time;
    } cases[] = {
        {"2024-03-01", true, QDate(2024, 3, 1), QTime(0, 0)},
        {"2024-03-01 10:30:05", true, QDate(2024, 3, 1), QTime(10, 30, 5)},
        {"2024-03-01 10:30:05.123", true, QDate(2024, 3, 1), QTime(10, 30, 5, 123)},
        {"2024-03-01 10:30:05.5", true, QDate(2024, 3, 1), QTime(10, 30, 5, 500)},
        {"2024-03-01 10:30:05.123456", true, QDate(2024, 3, 1), QTime(10, 30, 5, 123)},
        {"2024-03-01 10:30:05.1235", true, QDate(2024, 3, 1), QTime(10, 30, 5, 124)},
        {"2024-03-01 23:59:59.9996", true, QDate(2024, 3, 1), QTime(23, 59, 59, 999)},
        {"2024-02-30", false, {}, {}},
        {"2024-03-01 24:00:00", false, {}, {}},
        {"2024-03-01T10:30:05", false, {}, {}},
        {"2024-03-01 10:30:05+08", false, {}, {}},
        {"2024-03-01 10:30:05.", false, {}, {}},
        {"0044-03-15 BC", false, {}, {}},
        {"infinity", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const auto& c : cases) {
        qint64 day = 0;
        int ms = 0;
        // The length is passed explicitly, and day and ms are checked only when parsing succeeds.
        EXPECT_EQ(db::parseWallClock(c.text, int(qstrlen(c.text)), day, ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(day, c.date.toJulianDay()) << c.text;
            EXPECT_EQ(ms, c.time.msecsSinceStartOfDay()) << c.text;
        }
    }
}
