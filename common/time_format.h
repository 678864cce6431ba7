#pragma once
// Time texts the program writes: time of day with milliseconds for lists, and
// RFC 3339 for files. Local time unless said otherwise.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/error.h"

namespace twk {

struct CivilTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int64_t nanos = 0;          // 0 .. 999'999'999
  int offsetSeconds = 0;      // east of UTC
};

CivilTime localCivilTime(TimePoint t);
CivilTime utcCivilTime(TimePoint t);

// "15:04:05.000"
std::string formatTimeOfDayMillis(TimePoint t);

enum class Fraction { None, Nanos };  // Nanos: up to nine digits, trailing zeros dropped

// "2006-01-02T15:04:05.123456789+02:00" ("Z" for a zero offset). The zero
// time is written "0001-01-01T00:00:00Z".
std::string formatRFC3339Local(TimePoint t, Fraction f = Fraction::Nanos);
std::string formatRFC3339UTC(TimePoint t, Fraction f = Fraction::Nanos);
std::string formatRFC3339(const CivilTime& c, Fraction f);

// Parses the RFC 3339 forms written above: exact digits in every field, each
// field in its range, and an instant the clock can hold; the zero time's text
// gives the zero time. Anything else is an error naming the field.
Result<TimePoint> parseRFC3339(std::string_view text);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace twk
