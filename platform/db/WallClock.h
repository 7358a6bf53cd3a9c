#pragma once

#include <QDateTime>

namespace db {

// A stored date-time as the wall-clock time of this workstation, built with the local offset of
// its day (looked up once per day, not per value); on a day whose offset changes, as local time.
QDateTime wallClock(const QDate& date, const QTime& time);

// "yyyy-MM-dd[ HH:mm:ss[.f]]" in bytes, as the engines hand dates out (up to six decimals, rounded
// to the millisecond): the julian day and the milliseconds of the day. Anything else (zones, BC
// dates, infinity) is false, for the general parser.
bool parseWallClock(const char* s, int n, qint64& day, int& ms);

} // namespace db
