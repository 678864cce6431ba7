#include "common/time_format.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TimePoint at(int64_t secs, int64_t nanos = 0) {
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos)));
}

TEST(TimeFormat, RFC3339TrimsTrailingZerosOfTheFraction) {
  const int64_t t = daysFromCivil(2026, 12, 15) * 86400 + 7 * 3600 + 55 * 60 + 46;
  EXPECT_EQ(formatRFC3339UTC(at(t)), "2026-12-15T07:55:46Z");
  EXPECT_EQ(formatRFC3339UTC(at(t, 120'000'000)), "2026-12-15T07:55:46.12Z");
  EXPECT_EQ(formatRFC3339UTC(at(t, 123'456'789)), "2026-12-15T07:55:46.123456789Z");
  EXPECT_EQ(formatRFC3339UTC(at(t, 123'456'789), Fraction::None), "2026-12-15T07:55:46Z");
  EXPECT_EQ(formatRFC3339UTC(TimePoint{}), "0001-01-01T00:00:00Z");
}

TEST(TimeFormat, OffsetsAreWrittenAsHoursAndMinutes) {
  CivilTime c;
  c.year = 2026, c.month = 3, c.day = 1, c.hour = 1, c.minute = 2, c.second = 3;
  c.offsetSeconds = 3600;
  EXPECT_EQ(formatRFC3339(c, Fraction::None), "2026-03-01T01:02:03+01:00");
  c.offsetSeconds = -(5 * 3600 + 30 * 60);
  EXPECT_EQ(formatRFC3339(c, Fraction::None), "2026-03-01T01:02:03-05:30");
}

TEST(TimeFormat, ParseReadsWhatFormatWrites) {
  const TimePoint t = at(daysFromCivil(2024, 2, 29) * 86400 + 3661, 5'000);
  TimePoint back;
  ASSERT_TRUE(parseRFC3339(formatRFC3339Local(t), back));
  EXPECT_EQ(back, t);
  ASSERT_TRUE(parseRFC3339("2024-02-29T02:01:01.000005+01:00", back));
  EXPECT_EQ(back, t);
  ASSERT_TRUE(parseRFC3339("0001-01-01T00:00:00Z", back));
  EXPECT_TRUE(isZeroTime(back));
  EXPECT_FALSE(parseRFC3339("2024-02-29 02:01:01Z", back));
  EXPECT_FALSE(parseRFC3339("2024-02-29T02:01:01", back));
  EXPECT_FALSE(parseRFC3339("garbage", back));
}

TEST(TimeFormat, CivilDaysRoundTrip) {
  for (int64_t d : {-719162, -1, 0, 59, 11016, 20802, 2932896}) {
    int y, m, dd;
    civilFromDays(d, y, m, dd);
    EXPECT_EQ(daysFromCivil(y, m, dd), d);
  }
}

TEST(TimeFormat, TimeOfDayHasMilliseconds) {
  const std::string s = formatTimeOfDayMillis(at(1'700'000'000, 7'000'000));
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s.substr(8), ".007");
}

}  // namespace
}  // namespace twk
