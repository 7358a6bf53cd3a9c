#include "Database.h"

#include <gtest/gtest.h>

namespace {

// The program hashes at the library's interactive level; the tests' own minimum cost changes
// nothing but the cost written into the hash.
TEST(PasswordTest, HashesAreSaltedAndOnlyTheRightTextVerifies)
{
    const struct {
        database::HashCost cost;
        const char* settings;
    } costs[] = {
        {database::HashCost::Interactive, "$argon2id$v=19$m=65536,t=2,p=1$"},
        {database::HashCost::Minimum, "$argon2id$v=19$m=8,t=1,p=1$"},
    };
    for (const auto& c : costs) {
        SCOPED_TRACE(c.settings);
        database::setPasswordHashCost(c.cost);
        const QString a = database::hashPassword(QStringLiteral("密码 1"));
        const QString b = database::hashPassword(QStringLiteral("密码 1"));
        database::setPasswordHashCost(database::HashCost::Minimum);
        EXPECT_TRUE(a.startsWith(QLatin1String(c.settings))) << a.toStdString();
        EXPECT_NE(a, b);
        EXPECT_TRUE(database::isSanePasswordHash(a));
        EXPECT_TRUE(database::verifyPassword(a, QStringLiteral("密码 1")));
        EXPECT_TRUE(database::verifyPassword(b, QStringLiteral("密码 1")));
        EXPECT_FALSE(database::verifyPassword(a, QStringLiteral("密码 1 ")));
    }
    EXPECT_FALSE(database::verifyPassword(QStringLiteral("639"), QStringLiteral("639")));
    EXPECT_FALSE(database::verifyPassword(QString(), QString()));
}

// A stored hash sets its own cost: one well above the program's own (even libsodium's moderate and
// sensitive levels, seconds and up to a gigabyte at each check) is refused before it is computed.
TEST(PasswordTest, HashesOfUnsaneCostAreRefusedUncomputed)
{
    const QString tail = QStringLiteral("$T7YvC+TDjbXUF1Zi1nEk/Q$sLrk8wmdMgPI37xGVovQMBHQYUGbaXTI7qajDhPhxAQ");
    const struct {
        const char* settings;
        bool sane;
    } cases[] = {
        {"$argon2id$v=19$m=65536,t=2,p=1", true},    // interactive: the program's own
        {"$argon2id$v=19$m=8,t=1,p=1", true},        // the library's minimum
        {"$argon2id$v=19$m=131072,t=2,p=1", true},   // twice the memory
        {"$argon2id$v=19$m=65536,t=4,p=1", true},    // twice the passes
        {"$argon2i$v=19$m=32768,t=4,p=1", true},     // the older variant
        {"$argon2id$v=19$m=131073,t=1,p=1", false},  // above twice the memory
        {"$argon2id$v=19$m=8,t=5,p=1", false},       // above twice the passes
        {"$argon2id$v=19$m=131072,t=4,p=1", false},  // each within bounds, together too much work
        {"$argon2id$v=19$m=262144,t=3,p=1", false},  // moderate
        {"$argon2id$v=19$m=1048576,t=4,p=1", false}, // sensitive
        {"$argon2id$v=19$m=4194304,t=1,p=1", false},
        {"$argon2id$v=19$m=65536,t=41,p=1", false},
        {"$argon2id$v=19$m=4294967295,t=4294967295,p=1", false},
        {"$argon2id$v=19$m=99999999999,t=2,p=1", false},
        {"$argon2id$v=19$m=65536,t=0,p=1", false},
        {"$argon2id$v=19$m=65536,t=2,p=0", false},
        {"$argon2id$v=19$m=65536,t=2,p=17", false},
        {"$argon2id$v=19$m=64,t=2,p=16", false}, // less than 8 KiB a lane
        {"$argon2id$m=65536,t=2,p=1", false},    // no version
        {"$argon2id$v=16$m=65536,t=2,p=1", false},
        {"$argon2d$v=19$m=65536,t=2,p=1", false},
        {"$argon2id$v=19$m=+65536,t=2,p=1", false},
        {"$argon2id$v=19$t=2,m=65536,p=1", false},
        {" $argon2id$v=19$m=65536,t=2,p=1", false},
    };
    for (const auto& c : cases) {
        const QString hash = QLatin1String(c.settings) + tail;
        EXPECT_EQ(database::isSanePasswordHash(hash), c.sane) << c.settings;
        if (!c.sane) {
            EXPECT_FALSE(database::verifyPassword(hash, QStringLiteral("KALDOR"))) << c.settings;
        }
    }
    EXPECT_FALSE(database::isSanePasswordHash(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$T7YvC+TDjbXUF1Zi1nEk/Q")));
    EXPECT_FALSE(database::isSanePasswordHash(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1") + tail + u'$' + tail));
}

} // namespace
