#include "common/time_format.h"

#include <cstdio>
#include <ctime>

namespace twk {
namespace {

int64_t nanosSinceEpoch(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

CivilTime civilFromNanos(int64_t ns, int offsetSeconds) {
  int64_t secs = ns / 1'000'000'000;
  int64_t frac = ns % 1'000'000'000;
  if (frac < 0) {
    frac += 1'000'000'000;
    --secs;
  }
  secs += offsetSeconds;
  int64_t days = secs / 86400;
  int64_t rem = secs % 86400;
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
  if (localtime_s(&lt, &tt) != 0) return 0;
#else
  if (!localtime_r(&tt, &lt)) return 0;
#endif
  const int64_t localSecs = daysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) * 86400 +
                            lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
  return static_cast<int>(localSecs - secs);
}

}  // namespace

int64_t daysFromCivil(int y, int m, int d) {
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
  if (ns % 1'000'000'000 < 0) --secs;
  return civilFromNanos(ns, localOffsetSeconds(secs));
}

CivilTime utcCivilTime(TimePoint t) { return civilFromNanos(nanosSinceEpoch(t), 0); }

std::string formatTimeOfDayMillis(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", c.hour, c.minute, c.second, static_cast<int>(c.nanos / 1'000'000));
  return buf;
}

std::string formatRFC3339(const CivilTime& c, Fraction f) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  std::string out(buf, static_cast<std::size_t>(n));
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

bool parseRFC3339(const std::string& s, TimePoint& out) {
  int y, mo, d, h, mi, sec;
  if (s.size() < 20) return false;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec) != 6) return false;
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':') return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return false;
  std::size_t i = 19;
  int64_t nanos = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (digits < 9) {
        nanos = nanos * 10 + (s[i] - '0');
        ++digits;
      }
      ++i;
    }
    if (digits == 0) return false;
    while (digits++ < 9) nanos *= 10;
  }
  int offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
    int oh, om;
    if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return false;
    offset = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return false;
  }
  if (i != s.size()) return false;
  if (y == 1 && mo == 1 && d == 1 && h == 0 && mi == 0 && sec == 0 && nanos == 0 && offset == 0) {
    out = TimePoint{};
    return true;
  }
  const int64_t secs = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec - offset;
  out = TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos)));
  return true;
}

}  // namespace twk
