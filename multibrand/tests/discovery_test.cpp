/*
 * Checks the statistics kept per CAN identifier: how frames are folded into counts, intervals,
 * byte ranges, distinct payloads and readable text, and how the result looks as JSON.
 * Single-identifier tests go through statsOf(), which runs one accumulator over a list of frames;
 * the table tests cover sorting and the limit on tracked identifiers. Frames are taken in list
 * order, not sorted by time, so a test can also present one older than its predecessor.
 */
#include "multibrand/discovery.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/time_format.h"
#include "multibrand/snapshot_json.h"
#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::replyTime;

using testing::atMs;

Frame replyFrame(std::vector<uint8_t> data, int64_t ms = 0, const char* direction = "RX", uint32_t id = 0x7BB) {
  return Frame{.Time = atMs(ms), .ID = id, .Data = std::move(data), .Direction = direction};
}

// The accumulator is set up from the first frame and then observes that same frame in the loop;
// set-up alone counts nothing, as the Count of 1 in the one-frame test shows. The list must not be
// empty, since front() on an empty vector is undefined.
FrameIDStats statsOf(const std::vector<Frame>& frames) {
  mutableFrameStats m = newMutableFrameStats(frames.front());
  for (const Frame& f : frames) m.observe(f);
  return m.snapshot();
}

TEST(FrameStats, OneFrameMeasuresNoGap) {
  const FrameIDStats s = statsOf({replyFrame({1, 2, 3})});
  EXPECT_EQ(s.ID, 0x7BBu);
  EXPECT_EQ(s.IDHex, "0x7BB");
  EXPECT_EQ(s.Count, 1);
  EXPECT_EQ(s.MinIntervalMS, 0);
  EXPECT_EQ(s.MaxIntervalMS, 0);
  EXPECT_EQ(s.AverageIntervalMS, 0);
  EXPECT_EQ(s.ChangedByteMask, "000");
  EXPECT_EQ(s.FirstSeen, atMs(0));
  EXPECT_EQ(s.LastSeen, atMs(0));
  const auto j = nlohmann::json::parse(FrameIDStatsJSON(s));
  EXPECT_FALSE(j.contains("min_interval_ms") || j.contains("max_interval_ms") || j.contains("average_interval_ms"));
}

TEST(FrameStats, ChangedBytesAndRanges) {
  const FrameIDStats s = statsOf({replyFrame({1, 2}), replyFrame({1, 3}, 10)});
  EXPECT_EQ(s.ChangedByteMask, "01");
  EXPECT_EQ(s.ByteMin, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(s.ByteMax, (std::vector<uint8_t>{1, 3}));
  EXPECT_EQ(s.ByteOR, (std::vector<uint8_t>{1, 3}));
  EXPECT_EQ(s.ByteAND, (std::vector<uint8_t>{1, 2}));
}

TEST(FrameStats, ShorterThenLongerPayloads) {
  FrameIDStats s = statsOf({replyFrame({1, 2, 3, 4, 5, 6, 7, 8}), replyFrame({1, 2, 3, 4}, 1)});
  // A change of length marks the whole mask, even the first four positions, whose bytes are equal.
  // Minimum and AND at the last four positions come from the longer payload alone; the missing
  // bytes do not count as zero.
  EXPECT_EQ(s.ChangedByteMask, "11111111");
  EXPECT_EQ(s.ByteMin, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(s.ByteAND, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  // In the other order, new positions start from the first payload that has them. Starting from
  // zero would give 0 for ByteMin and ByteAND there.
  s = statsOf({replyFrame({1, 2, 3, 4}), replyFrame({1, 2, 3, 4, 0x50, 0x60, 0x70, 0x80}, 1)});
  EXPECT_EQ(s.ChangedByteMask, "11111111");
  EXPECT_EQ(s.ByteMin, (std::vector<uint8_t>{1, 2, 3, 4, 0x50, 0x60, 0x70, 0x80}));
  EXPECT_EQ(s.ByteMax, (std::vector<uint8_t>{1, 2, 3, 4, 0x50, 0x60, 0x70, 0x80}));
  EXPECT_EQ(s.ByteOR, (std::vector<uint8_t>{1, 2, 3, 4, 0x50, 0x60, 0x70, 0x80}));
  EXPECT_EQ(s.ByteAND, (std::vector<uint8_t>{1, 2, 3, 4, 0x50, 0x60, 0x70, 0x80}));
  EXPECT_EQ(s.DLCCounts, (std::map<int, int64_t>{{4, 1}, {8, 1}}));
}

TEST(FrameStats, IntervalsAndAnOlderFrame) {
  FrameIDStats s = statsOf({replyFrame({1}, 0), replyFrame({1}, 10), replyFrame({1}, 30), replyFrame({1}, 60)});
  EXPECT_DOUBLE_EQ(s.MinIntervalMS, 10);
  EXPECT_DOUBLE_EQ(s.MaxIntervalMS, 30);
  EXPECT_DOUBLE_EQ(s.AverageIntervalMS, 20);

  // The forward gaps are 0 to 10 and 5 to 25, so 10 and 20 with a mean of 15. The step back is
  // left out of the divisor as well as the sum; dividing by three would give 10.
  s = statsOf({replyFrame({1}, 0), replyFrame({1}, 10), replyFrame({1}, 5), replyFrame({1}, 25)});
  EXPECT_DOUBLE_EQ(s.MinIntervalMS, 10);
  EXPECT_DOUBLE_EQ(s.MaxIntervalMS, 20);  // 5 -> 25; the step back to 5 is no gap
  EXPECT_DOUBLE_EQ(s.AverageIntervalMS, 15);
  EXPECT_EQ(s.LastSeen, atMs(25));
  // LastSeen follows arrival, so an older frame at the end moves it back to 5.
  s = statsOf({replyFrame({1}, 0), replyFrame({1}, 10), replyFrame({1}, 5)});
  EXPECT_EQ(s.LastSeen, atMs(5));
}

TEST(FrameStats, GapsOfTimesFarApartSaturate) {
  const auto at = [](TimePoint t) { return Frame{.Time = t, .ID = 0x7BB, .Data = {1}}; };
  // The distance between these two points is almost the whole span of a signed 64-bit count, about
  // twice what a gap can hold, so a plain subtraction would overflow.
  const TimePoint early = TimePoint::min() + std::chrono::seconds(1), late = TimePoint::max();
  FrameIDStats s = statsOf({at(early), at(late), at(early), at(late)});
  const double most = static_cast<double>(INT64_MAX) / 1'000'000;
  EXPECT_DOUBLE_EQ(s.MinIntervalMS, most);  // both forward gaps are capped; the step back is no gap
  EXPECT_DOUBLE_EQ(s.MaxIntervalMS, most);
  EXPECT_DOUBLE_EQ(s.AverageIntervalMS, most / 2);  // the sum stopped at its end too
  EXPECT_EQ(s.LastSeen, late);
}

TEST(FrameStats, DirectionsAndLengths) {
  // Direction is matched here without regard to case, and an empty one counts as received. The
  // empty payload is a distinct payload too, with an empty sample text.
  const FrameIDStats s = statsOf({replyFrame({}, 0, "tx"), replyFrame({1}, 1, ""), replyFrame({1}, 2, "TX"), replyFrame({1}, 3, "RX")});
  EXPECT_EQ(s.Count, 4);
  EXPECT_EQ(s.TXCount, 2);
  EXPECT_EQ(s.RXCount, 2);
  EXPECT_EQ(s.DLCCounts, (std::map<int, int64_t>{{0, 1}, {1, 3}}));
  EXPECT_EQ(s.Samples, (std::vector<std::string>{"", "01"}));
  EXPECT_EQ(s.UniquePayloads, 2);
}

TEST(FrameStats, DistinctPayloadsStopAt24) {
  std::vector<Frame> frames;
  for (int i = 0; i < 25; ++i) frames.push_back(replyFrame({uint8_t(i), 0xAB}, i));
  frames.push_back(replyFrame({0, 0xAB}, 30));
  const FrameIDStats s = statsOf(frames);
  EXPECT_EQ(s.UniquePayloads, 24);
  EXPECT_TRUE(s.UniquePayloadCap);
  ASSERT_EQ(s.Samples.size(), 24u);
  EXPECT_EQ(s.Samples.front(), "00 AB");
  EXPECT_EQ(s.Samples.back(), "17 AB");
  // The cap flag reports that a further distinct payload was turned away, so exactly 24 distinct
  // payloads leave it false.
  EXPECT_FALSE(statsOf(std::vector<Frame>(frames.begin(), frames.begin() + 24)).UniquePayloadCap);
}

TEST(FrameStats, ReadableFragments) {
  EXPECT_EQ(printableASCII(std::vector<uint8_t>{0x56, 0x46, 0x31, 0x00, 0x00, 0x41, 0x42}), "VF1 AB");
  EXPECT_EQ(printableASCII(std::vector<uint8_t>{0x00, 0x20, 0x41, 0x20, 0x20, 0x42, 0x01}), "A B");
  EXPECT_EQ(printableASCII(std::vector<uint8_t>{}), "");
  EXPECT_EQ(spacedHex(std::vector<uint8_t>{1, 10, 255}), "01 0A FF");
  EXPECT_EQ(spacedHex(std::vector<uint8_t>{}), "");
  const FrameIDStats s = statsOf({replyFrame({'A', 'B'}), replyFrame({'V', 'F', '1'}, 1), replyFrame({0, 'V', 'F', '1'}, 2)});
  EXPECT_EQ(s.ASCIIFragments, (std::vector<std::string>{"VF1"}));
  std::vector<Frame> many;
  for (int i = 0; i < 14; ++i) many.push_back(replyFrame({'X', 'Y', uint8_t('a' + i)}, i));
  EXPECT_EQ(statsOf(many).ASCIIFragments.size(), 12u);
}

TEST(FrameStats, TableSortsByIdentifierAndCapsTrackedIdentifiers) {
  FrameStatsTable table;
  table.observe(replyFrame({1}, 0, "RX", 0x300));
  table.observe(replyFrame({1}, 0, "RX", 0x100));
  table.observe(replyFrame({1}, 1, "RX", 0x300));
  std::vector<FrameIDStats> sorted = table.sorted();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].ID, 0x100u);
  EXPECT_EQ(sorted[1].Count, 2);
  EXPECT_TRUE(sortedStats({}).empty());

  // The loop runs until the table is full, whatever the limit is. It starts at 0x1000 so that it
  // can't meet 0x100 or 0x300, which already fill two places.
  for (uint32_t id = 0x1000; table.trackedIDs() < FrameStatsTable::MaxTrackedIDs; ++id) table.observe(replyFrame({1}, 0, "RX", id));
  EXPECT_EQ(table.untrackedFrames(), 0);
  table.observe(replyFrame({1}, 0, "RX", 0x18DAF1DB));
  table.observe(replyFrame({1}, 0, "RX", 0x18DAF1DC));
  table.observe(replyFrame({2}, 5, "RX", 0x100));  // known identifiers go on being tracked
  EXPECT_EQ(table.trackedIDs(), FrameStatsTable::MaxTrackedIDs);
  EXPECT_EQ(table.untrackedFrames(), 2);
  EXPECT_EQ(table.sorted().front().Count, 2);
  table.clear();
  EXPECT_EQ(table.trackedIDs(), 0u);
  EXPECT_EQ(table.untrackedFrames(), 0);
}

TEST(FrameStats, FrameWithoutTimeIsStampedNow) {
  FrameStatsTable table;
  const TimePoint before = now();
  table.observe(Frame{.ID = 1, .Data = {1}});
  EXPECT_GE(table.sorted()[0].FirstSeen, before);
}

TEST(FrameStats, JSONForm) {
  FrameIDStats s = statsOf({replyFrame({0x56, 0x46, 0x31, 0xFF}, 0, "RX", 0x18DAF1DB), replyFrame({0x56, 0x46, 0x31, 0x00}, 10, "TX"),
                            replyFrame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 25)});
  s.Extended = true;
  const std::string text = FrameIDStatsJSON(s);
  const auto j = nlohmann::ordered_json::parse(text);
  // ordered_json keeps the keys in the order of the text; the plain json type would sort them and
  // hide a change of order.
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "id_hex", "extended", "count", "rx_count", "tx_count", "dlc_counts",
                                            "first_seen", "last_seen", "min_interval_ms", "max_interval_ms",
                                            "average_interval_ms", "changed_byte_mask", "byte_min", "byte_max", "byte_or",
                                            "byte_and", "unique_payloads", "unique_payload_cap", "samples",
                                            "ascii_fragments"}));
  EXPECT_EQ(j["id_hex"], "0x18DAF1DB");
  EXPECT_EQ(j["dlc_counts"].dump(), R"({"4":2,"12":1})");  // ascending by length
  EXPECT_EQ(j["first_seen"], formatRFC3339Local(atMs(0)));
  // Base64 of the minimum per position: 1, 2, 3 come from the long frame, 0 from the second frame,
  // and 5 to 12 again from the long one, which is alone there.
  EXPECT_EQ(j["byte_min"], "AQIDAAUGBwgJCgsM");
  EXPECT_EQ(j["min_interval_ms"], 10.0);
  EXPECT_EQ(j["average_interval_ms"], 12.5);
  EXPECT_EQ(j["ascii_fragments"], nlohmann::ordered_json::array({"VF1"}));
  EXPECT_EQ(text.back(), '}');
}

}  // namespace
}  // namespace twk::multibrand
