#pragma once

#include "Connection.h"

#include <QDate>
#include <memory>

namespace bench {

inline constexpr int customerCount = 2000;
inline constexpr int productCount = 5000;
inline constexpr int noteCount = 200000;
inline constexpr int linesPerNote = 5;
// The notes spread evenly over these two years.
inline const QDate firstDay{2023, 1, 1};
inline const QDate lastDay{2024, 12, 31};

bool onPostgres();

// Opens the benchmark database of the engine named by GOODS_TEST_ENGINE, generating it first when
// it does not exist yet: SQLite: goods-bench.db in GOODS_BENCH_DIR (default /tmp); PostgreSQL: the
// database goods_bench on the server of GOODS_TEST_PG_HOST/PORT/USER.
std::unique_ptr<db::Connection> openBenchDatabase();

} // namespace bench
