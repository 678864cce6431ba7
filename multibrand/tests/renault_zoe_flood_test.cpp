// A bus that sends ever new identifiers must not grow the Renault decoder
// without bound: tracked identifiers and VIN candidates are capped, the rest
// is counted.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

#include "multibrand/export.h"
#include "multibrand/renault_zoe.h"
#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::replyTime;

// Bytes the allocator has handed out and not taken back, where the C library tells.
std::optional<std::size_t> heapInUse() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  return mallinfo2().uordblks;
#else
  return std::nullopt;
#endif
}

void flood(RenaultZoeDecoder& d, uint32_t firstID, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t id = firstID + static_cast<uint32_t>(i);
    const auto b = static_cast<uint8_t>(i);
    d.Observe(Frame{.Time = replyTime() + std::chrono::microseconds(i), .ID = id, .Extended = true,
                    .Data = {'V', 'F', '1', uint8_t('0' + i % 10), b, uint8_t(b ^ 0x55), uint8_t(i >> 8), uint8_t(i >> 16)}});
  }
}

TEST(RenaultZoeFlood, DistinctIdentifiersKeepMemoryBounded) {
  auto d = NewRenaultZoeDecoder(defaultRenaultZoeProfile()).value;
  const auto before = heapInUse();
  flood(*d, 0x10000000, 100'000);
  const auto afterFirst = heapInUse();
  flood(*d, 0x11000000, 100'000);
  // Distinct VIN-like windows on one identifier: only the first 256 are kept.
  for (int i = 0; i < 2000; ++i) {
    const std::string text = fmt::format("VF1{:014d}", i);
    d->Observe(Frame{.Time = replyTime(), .ID = 0x5E0, .Data = std::vector<uint8_t>(text.begin(), text.end())});
  }
  const auto afterSecond = heapInUse();

  const struct DiscoveryReport r = d->DiscoveryReport();
  EXPECT_EQ(r.FrameCount, 202'000);
  EXPECT_EQ(r.UniqueCANIDs, static_cast<int32_t>(FrameStatsTable::MaxTrackedIDs));
  EXPECT_EQ(r.Stats.size(), FrameStatsTable::MaxTrackedIDs);
  EXPECT_EQ(r.UntrackedFrames, 202'000 - static_cast<int64_t>(FrameStatsTable::MaxTrackedIDs));
  EXPECT_NE(DiscoveryReportJSON(r).find("\"untracked_frames\": 197904"), std::string::npos);
  EXPECT_EQ(d->Snapshot().UniqueCANIDs, static_cast<int32_t>(FrameStatsTable::MaxTrackedIDs));

  if (before && afterFirst && afterSecond) {
    const double firstMiB = static_cast<double>(*afterFirst - *before) / (1 << 20);
    const double secondMiB = (static_cast<double>(*afterSecond) - static_cast<double>(*afterFirst)) / (1 << 20);
    RecordProperty("first_flood_heap_growth_MiB", std::to_string(firstMiB));
    RecordProperty("second_flood_heap_growth_MiB", std::to_string(secondMiB));
    EXPECT_LT(firstMiB, 32) << "4096 tracked identifiers";
    EXPECT_LT(secondMiB, 1) << "a second flood of new identifiers only counts";
  }
}

}  // namespace
}  // namespace twk::multibrand
