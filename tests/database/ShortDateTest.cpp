/*
 * Checks that database::parseShortDate reads the system locale's short date and year-first dates
 * with '-', '/' or '.' and surrounding spaces. It gives a null QDate for 30 February, free text,
 * blanks and a null string.
 */
#include "Database.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(ShortDateTest, ReadsTheWorkstationFormatAndTheIsoLikeForms)
{
    const QDate march5(2024, 3, 5);
    const struct {
        QString text;
        QDate expected;
    } cases[] = {
        {QLocale::system().toString(march5, QLocale::ShortFormat), march5},
        {QStringLiteral("2024-03-05"), march5},
        {QStringLiteral(" 2024-3-5 "), march5},
        {QStringLiteral("2024/3/5"), march5},
        {QStringLiteral("2024.03.05"), march5},
        {QStringLiteral("2024-02-30"), QDate()},
        {QStringLiteral("5th of March"), QDate()},
        {QStringLiteral(" "), QDate()},
        {QString(), QDate()},
    };
    // Streams the text so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(database::parseShortDate(c.text), c.expected) << c.text.toStdString();
}

} // namespace
