/*
 * Checks the conversions between time points, civil dates and RFC 3339 text. Expected instants are
 * built from daysFromCivil and at(), apart from the parser, so most parsing cases do not lean on
 * the formatter. Other tests write an instant and read it back, up to both ends of the clock's
 * range. The zero TimePoint has a rule of its own throughout: it stands for the first instant of
 * year 1.
 */
#include "common/time_format.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

// Seconds count from the start of 1970 UTC, and nanos are added on top even when secs is negative:
// at(-1, 1) is 999,999,999 ns before 1970.
TimePoint at(int64_t secs, int64_t nanos = 0) {
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos)));
}

TEST(TimeFormat, RFC3339TrimsTrailingZerosOfTheFraction) {
  const int64_t t = daysFromCivil(2026, 12, 15) * 86400 + 7 * 3600 + 55 * 60 + 46;
  EXPECT_EQ(formatRFC3339UTC(at(t)), "2026-12-15T07:55:46Z");
  EXPECT_EQ(formatRFC3339UTC(at(t, 120'000'000)), "2026-12-15T07:55:46.12Z");
  EXPECT_EQ(formatRFC3339UTC(at(t, 123'456'789)), "2026-12-15T07:55:46.123456789Z");
  EXPECT_EQ(formatRFC3339UTC(at(t, 123'456'789), Fraction::None), "2026-12-15T07:55:46Z");
  // The zero TimePoint equals at(0), yet it is written as year 1 and not as 1970.
  EXPECT_EQ(formatRFC3339UTC(TimePoint{}), "0001-01-01T00:00:00Z");
}

TEST(TimeFormat, OffsetsAreWrittenAsHoursAndMinutes) {
  CivilTime c;
  c.year = 2026, c.month = 3, c.day = 1, c.hour = 1, c.minute = 2, c.second = 3;
  // The fields are already local time: the offset is only written after them and does not move the
  // hour.
  c.offsetSeconds = 3600;
  EXPECT_EQ(formatRFC3339(c, Fraction::None), "2026-03-01T01:02:03+01:00");
  // The sign covers hours and minutes together: -19800 seconds become "-05:30".
  c.offsetSeconds = -(5 * 3600 + 30 * 60);
  EXPECT_EQ(formatRFC3339(c, Fraction::None), "2026-03-01T01:02:03-05:30");
}

TEST(TimeFormat, ParseReadsWhatFormatWrites) {
  const TimePoint t = at(daysFromCivil(2024, 2, 29) * 86400 + 3661, 5'000);
  // The local text carries its offset, so the same instant must come back whatever zone the
  // machine is set to.
  auto [back, err] = parseRFC3339(formatRFC3339Local(t));
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(back, t);
  // The zero time, the clock's first and last instants and the fractions at its edges.
  for (TimePoint edge : {TimePoint{}, TimePoint::min(), TimePoint::max(), TimePoint::min() + std::chrono::seconds(1),
                         TimePoint::max() - std::chrono::seconds(1), at(-1, 1), at(0, 1)}) {
    // Local text of the last instant may show a time past the clock's range, such as 00:47:16 on
    // the next day at +01:00, so the range has to be judged after the offset is taken off.
    for (const std::string& text : {formatRFC3339UTC(edge), formatRFC3339Local(edge)}) {
      auto [parsed, e] = parseRFC3339(text);
      ASSERT_FALSE(e) << text << ": " << e.text();
      EXPECT_EQ(parsed, edge) << text;
    }
  }
}

TEST(TimeFormat, ParseTakesOnlyExactFieldsInTheirRanges) {
  // Seconds of a UTC date and time; a case with an offset states its expected instant already
  // moved to UTC, so 23:59:59-23:59 on 31 December becomes 23:58:59 on 1 January.
  const auto secs = [](int y, int mo, int d, int h, int mi, int s) {
    return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  };
  // A fraction longer than nine digits is cut, not rounded or refused. Year 1 is outside the
  // clock's range, so only the exact zero instant is taken there, in whatever offset it is
  // written. The field want is read only when ok is true.
  struct Case {
    const char* text;
    bool ok;
    TimePoint want;
  } cases[] = {
      {"2024-02-29T02:01:01.000005+01:00", true, at(secs(2024, 2, 29, 1, 1, 1), 5'000)},
      {"2024-02-29t01:01:01.000005z", true, at(secs(2024, 2, 29, 1, 1, 1), 5'000)},
      {"2024-02-29T01:01:01.1234567891Z", true, at(secs(2024, 2, 29, 1, 1, 1), 123'456'789)},
      {"2024-12-31T23:59:59-23:59", true, at(secs(2025, 1, 1, 23, 58, 59))},
      {"0001-01-01T00:00:00Z", true, TimePoint{}},
      {"0001-01-01T01:00:00+01:00", true, TimePoint{}},  // the same instant
      {"1677-09-21T00:12:43.145224192Z", true, TimePoint::min()},
      {"2262-04-11T23:47:16.854775807Z", true, TimePoint::max()},
      {"1677-09-21T00:12:43.145224191Z", false, {}},  // one nanosecond before the clock's range
      {"2262-04-11T23:47:16.854775808Z", false, {}},
      {"0001-01-01T00:00:01Z", false, {}},
      {"0001-01-01T00:00:00.5Z", false, {}},
      {"0001-01-01T00:00:00+01:00", false, {}},
      {"9999-12-31T23:59:59Z", false, {}},
      {"1000-01-01T00:00:00Z", false, {}},
      {"2020-01-01T-1:-1:-1Z", false, {}},
      {"2024-+3-01T00:00:00Z", false, {}},
      {"2024- 3-01T00:00:00Z", false, {}},
      {" 2024-03-01T00:00:00Z", false, {}},
      {"+024-03-01T00:00:00Z", false, {}},
      {"2024-03-01T00:00:00+-1:00", false, {}},
      {"2024-03-01T00:00:00+01:-1", false, {}},
      {"2024-03-01T00:00:00+24:00", false, {}},
      {"2024-03-01T00:00:00+01:60", false, {}},
      {"2024-03-01T00:00:00+0100", false, {}},
      {"2024-03-01T00:00:00+01:00x", false, {}},
      {"2024-00-01T00:00:00Z", false, {}},
      {"2024-13-01T00:00:00Z", false, {}},
      {"2023-02-29T00:00:00Z", false, {}},
      {"2024-04-31T00:00:00Z", false, {}},
      {"2024-03-01T24:00:00Z", false, {}},
      {"2024-03-01T00:60:00Z", false, {}},
      {"2024-03-01T00:00:60Z", false, {}},
      {"2024-03-01T00:00:00.Z", false, {}},
      {"2024-02-29 02:01:01Z", false, {}},
      {"2024-02-29T02:01:01", false, {}},
      {"2024-02-29T02:01:01+01", false, {}},
      {"garbage", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    auto [t, err] = parseRFC3339(c.text);
    EXPECT_EQ(!err, c.ok) << c.text << ": " << err.text();
    if (c.ok) {
      EXPECT_EQ(t, c.want) << c.text;
    } else {
      // A refusal has to quote the text it refused.
      EXPECT_NE(err.text().find(c.text), std::string::npos) << err.text();
    }
  }
}

TEST(TimeFormat, CivilDaysRoundTrip) {
  // Among these days are 0001-01-01, the day before 1970, 1970-03-01 (59), the leap day 2000-02-29
  // (11016) and 9999-12-31.
  for (int64_t d : {-719162, -1, 0, 59, 11016, 20802, 2932896}) {
    int y, m, dd;
    civilFromDays(d, y, m, dd);
    EXPECT_EQ(daysFromCivil(y, m, dd), d);
  }
}

TEST(TimeFormat, TimeOfDayHasMilliseconds) {
  // 7,000,000 ns are 7 ms, which must be padded to three digits. Only the length and the part
  // after HH:MM:SS are compared.
  const std::string s = formatTimeOfDayMillis(at(1'700'000'000, 7'000'000));
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s.substr(8), ".007");
}

}  // namespace
}  // namespace twk
