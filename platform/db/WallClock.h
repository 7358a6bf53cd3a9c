#pragma once

#include <QDateTime>

namespace db {

// A stored date-time as the wall-clock time of this workstation, built with the local offset of
// its day (looked up once per day, not per value); on a day whose offset changes, as local time.
QDateTime wallClock(const QDate& date, const QTime& time);

} // namespace db
