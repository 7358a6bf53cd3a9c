#include "RowStore.h"

#include <QDateTime>
#include <gtest/gtest.h>

using db::FieldType;
using db::RowStore;

namespace {

// Same value and same variant type: a reader that checks typeId() must see no difference.
void expectSame(const QVariant& got, const QVariant& want, const char* what)
{
    EXPECT_EQ(got.isValid(), want.isValid()) << what;
    EXPECT_EQ(got.typeId(), want.typeId()) << what;
    EXPECT_EQ(got.isNull(), want.isNull()) << what;
    EXPECT_EQ(got, want) << what;
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << what;
    }
    if (want.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << what;
        EXPECT_EQ(got.toDateTime().date(), want.toDateTime().date()) << what;
        EXPECT_EQ(got.toDateTime().time(), want.toDateTime().time()) << what;
    }
}

} // namespace

// Every value reads back exactly as stored, whether it has its column's usual form or not.
TEST(RowStore, ValuesReadBackAsStored)
{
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
        {"date kept as text", FieldType::DateTime, QStringLiteral("2024-13-45")},
        {"text", FieldType::String, QStringLiteral("货品名称")},
        {"empty text", FieldType::String, QStringLiteral("")},
        {"null text", FieldType::String, QString()},
        {"memo", FieldType::Memo, QString(5000, u'长')},
        {"blob", FieldType::Blob, QByteArray("\0\1\2", 3)},
        {"unknown", FieldType::Unknown, QVariant(3u)},
    };
    QVector<FieldType> types;
    for (const auto& c : cases)
        types << c.type;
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

// Overwriting a cell replaces whatever form it had; other rows and repeated texts are unaffected.
TEST(RowStore, OverwritesAndAppendedRows)
{
    RowStore store({FieldType::String, FieldType::DateTime, FieldType::Float}, {false, false, true});
    const QVector<QVariant> first{QStringLiteral("甲"), QStringLiteral("not a date"), 1.5};
    const quint32 a = store.append(first);
    const quint32 b = store.append({QStringLiteral("甲"), QDateTime(QDate(2024, 5, 6), QTime(7, 8)), QStringLiteral("calc")});
    const quint32 c = store.append({QStringLiteral("乙")}); // missing values are null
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
    EXPECT_EQ(store.values(b).size(), 3);
    expectSame(store.value(RowStore::none, 0), QVariant(), "no row");
}

// A column of texts that hardly repeat gives up its dictionary on the way; nothing read changes.
TEST(RowStore, TextsThatHardlyRepeatReadBackAcrossTheSwitch)
{
    RowStore store({FieldType::String}, {false});
    auto text = [](quint32 r) {
        return r % 7 == 3 ? QVariant() : r % 5 == 0 ? QVariant(QStringLiteral("常用")) : QVariant(QStringLiteral("备注%1").arg(r));
    };
    for (quint32 r = 0; r < 20000; ++r)
        store.set(store.addRow(), 0, text(r));
    store.set(10, 0, QStringLiteral("改过"));
    store.set(11, 0, QVariant());
    for (quint32 r = 0; r < 20000; ++r) {
        const QVariant want = r == 10 ? QVariant(QStringLiteral("改过")) : r == 11 ? QVariant() : text(r);
        ASSERT_EQ(store.value(r, 0), want) << r;
        ASSERT_EQ(store.value(r, 0).isValid(), want.isValid()) << r;
    }
}
