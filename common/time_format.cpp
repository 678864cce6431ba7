/*
 * Turns clock times into calendar fields and text, and RFC 3339 text back into clock times.
 * Formatting goes from a nanosecond count through day-number arithmetic to a CivilTime, which
 * carries its own UTC offset, and from there to digits. Parsing checks the fields by position and
 * runs the same arithmetic the other way. The zero time stands apart in both directions: it is
 * written as a fixed text, and the instant of that text is read back as the zero time.
 */
#include "common/time_format.h"

#include <cstdio>
#include <ctime>

#include "common/errorf.h"

namespace twk {
namespace {

int64_t nanosSinceEpoch(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

CivilTime civilFromNanos(int64_t ns, int offsetSeconds) {
  int64_t secs = ns / 1'000'000'000;
  int64_t frac = ns % 1'000'000'000;
  // Division truncates toward zero, so an instant before 1970 leaves a negative remainder.
  // Borrowing a second keeps nanos in range: -1 ns becomes second -1 plus 999'999'999 ns.
  if (frac < 0) {
    frac += 1'000'000'000;
    --secs;
  }
  secs += offsetSeconds;
  int64_t days = secs / 86400;
  int64_t rem = secs % 86400;
  // The same borrow for days: second -1 becomes day -1 with 86399 seconds, which is 1969-12-31
  // 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  CivilTime c;
  civilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem / 60 % 60);
  c.second = static_cast<int>(rem % 60);
  c.nanos = frac;
  c.offsetSeconds = offsetSeconds;
  return c;
}

// Offset of local time from UTC at the given instant, from the C library's zone rules.
int localOffsetSeconds(int64_t secs) {
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm lt{};
#ifdef _WIN32
  // A failed conversion falls back to offset 0, so the time is then shown as UTC.
  if (localtime_s(&lt, &tt) != 0) return 0;
#else
  if (!localtime_r(&tt, &lt)) return 0;
#endif
  // Reading the local fields as if they were UTC and subtracting the true count leaves the offset:
  // 01:00:00 on 1970-01-01 at second 0 gives 3600.
  const int64_t localSecs = daysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) * 86400 +
                            lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
  return static_cast<int>(localSecs - secs);
}

}  // namespace

int64_t daysFromCivil(int y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last. 1970-01-01 gives year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097
  // + 135080 - 719468 is day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take the leap days out before dividing by 365. For the last day of an era,
  // 146096, they leave 145999 and year 399; plain division would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

CivilTime localCivilTime(TimePoint t) {
  const int64_t ns = nanosSinceEpoch(t);
  int64_t secs = ns / 1'000'000'000;
  // Rounds down as civilFromNanos does, so the offset is looked up for the second that is shown.
  if (ns % 1'000'000'000 < 0) --secs;
  return civilFromNanos(ns, localOffsetSeconds(secs));
}

CivilTime utcCivilTime(TimePoint t) { return civilFromNanos(nanosSinceEpoch(t), 0); }

std::string formatTimeOfDayMillis(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  char buf[32];
  // Milliseconds are cut, not rounded: 999'999'999 ns prints .999 and cannot reach a fourth digit.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", c.hour, c.minute, c.second, static_cast<int>(c.nanos / 1'000'000));
  return buf;
}

std::string formatRFC3339(const CivilTime& c, Fraction f) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  std::string out(buf, static_cast<std::size_t>(n));
  // Zero nanoseconds are left out here, since trimming the zeros would leave a bare dot. 5'000'000
  // ns becomes "005000000" and then ".005".
  if (f == Fraction::Nanos && c.nanos != 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, "%09lld", static_cast<long long>(c.nanos));
    std::string digits(frac);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  if (c.offsetSeconds == 0) {
    out += 'Z';
  } else {
    // The sign is written separately so that both parts divide as positive numbers: -5400 gives
    // "-01:30".
    const int off = c.offsetSeconds < 0 ? -c.offsetSeconds : c.offsetSeconds;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", c.offsetSeconds < 0 ? '-' : '+', off / 3600, off / 60 % 60);
    out += buf;
  }
  return out;
}

std::string formatRFC3339Local(TimePoint t, Fraction f) {
  if (isZeroTime(t)) return "0001-01-01T00:00:00Z";
  return formatRFC3339(localCivilTime(t), f);
}

std::string formatRFC3339UTC(TimePoint t, Fraction f) {
  if (isZeroTime(t)) return "0001-01-01T00:00:00Z";
  return formatRFC3339(utcCivilTime(t), f);
}

namespace {

// Exactly n ASCII digits at text[at...]; no sign, no blank.
bool digitsAt(std::string_view text, std::size_t at, std::size_t n, int& out) {
  // The length is checked before any read, and out is written only on success.
  if (at + n > text.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; parseRFC3339 checks the month before calling.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Seconds since the epoch plus a fraction as a clock value, or false when the
// instant lies outside the clock's range.
bool toClock(int64_t secs, int64_t nanos, TimePoint& out) {
  using D = Clock::duration;
  static_assert(D::period::num == 1 && D::period::den <= 1'000'000'000, "a clock of whole-second fractions");
  constexpr int64_t kTicks = D::period::den;
  int64_t fraction = nanos / (1'000'000'000 / kTicks);
  // Below the epoch the whole seconds alone may not fit while the sum does.
  if (secs < 0 && fraction > 0) {
    // Moves one second into the fraction without changing the sum: with nanosecond ticks, -1 s +
    // 500'000'000 becomes 0 s - 500'000'000.
    secs += 1;
    fraction -= kTicks;
  }
  D::rep ticks;
  if (__builtin_mul_overflow(secs, kTicks, &ticks) || __builtin_add_overflow(ticks, fraction, &ticks)) return false;
  out = TimePoint(D(ticks));
  return true;
}

}  // namespace

Result<TimePoint> parseRFC3339(std::string_view s) {
  const auto refuse = [&](std::string_view why) {
    return Result<TimePoint>{{}, errorf("not an RFC 3339 time ({}): \"{}\"", why, s)};
  };
  int y, mo, d, h, mi, sec;
  // The digit checks come first: once the seconds field passes, the text has at least 19
  // characters and the separator positions can be read.
  if (!digitsAt(s, 0, 4, y) || !digitsAt(s, 5, 2, mo) || !digitsAt(s, 8, 2, d) || !digitsAt(s, 11, 2, h) ||
      !digitsAt(s, 14, 2, mi) || !digitsAt(s, 17, 2, sec) || s[4] != '-' || s[7] != '-' ||
      (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':') {
    return refuse("layout");
  }
  if (mo < 1 || mo > 12) return refuse("month");
  if (d < 1 || d > daysInMonth(y, mo)) return refuse("day");
  if (h > 23) return refuse("hour");
  if (mi > 59) return refuse("minute");
  if (sec > 59) return refuse("second");
  std::size_t i = 19;
  int64_t nanos = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    int digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Digits after the ninth are accepted but dropped, so a longer fraction is cut to
      // nanoseconds.
      if (digits < 9) nanos = nanos * 10 + (s[i] - '0');
      ++digits;
    }
    if (digits == 0) return refuse("fraction");
    // Scales a short fraction to nine digits: ".5" is multiplied by ten eight times and gives
    // 500'000'000.
    for (; digits < 9; ++digits) nanos *= 10;
  }
  int offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    if (!digitsAt(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digitsAt(s, i + 4, 2, om)) {
      return refuse("zone offset");
    }
    if (oh > 23 || om > 59) return refuse("zone offset");
    // East is positive and is subtracted below to reach UTC: 15:04 at +02:00 is 13:04 UTC.
    offset = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return refuse("zone");
  }
  if (i != s.size()) return refuse("text after the time");
  // Every field is small now, so whole seconds cannot overflow.
  const int64_t secs = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec - offset;
  // The zero time is written as the first second of year 1 and means "not set".
  static const int64_t kZeroTimeSecs = daysFromCivil(1, 1, 1) * 86400;
  // Compares the instant, not the text, so the same second written with another offset also gives
  // the zero time. It must come before toClock, which may refuse a year that far back.
  if (secs == kZeroTimeSecs && nanos == 0) return {TimePoint{}, {}};
  TimePoint t;
  if (!toClock(secs, nanos, t)) return refuse("outside the clock's range");
  return {t, {}};
}

}  // namespace twk
