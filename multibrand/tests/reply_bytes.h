#pragma once
// Byte-exact replies and frames for the decoder tables.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "common/clock.h"
#include "sim/brands/byte_layout.h"

namespace twk::multibrand::testing {

using Bytes = sim::ByteLayout;

// A fixed reply time, so every stamped value can be compared exactly.
inline TimePoint replyTime(int secondsLater = 0) {
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1'765'000'000 + secondsLater)));
}

// The reply time plus ms milliseconds.
inline TimePoint atMs(int64_t ms) { return replyTime() + std::chrono::milliseconds(ms); }

// The first bytes of a positive ReadDataByIdentifier reply of did, padded to length.
inline Bytes reply(uint16_t did, std::size_t length) { return Bytes(length, {0x62, uint8_t(did >> 8), uint8_t(did)}); }

// The first bytes of a positive reply of service 0x21 for group g, padded to length.
inline Bytes group(uint8_t g, std::size_t length) { return Bytes(length, {0x61, g}); }

}  // namespace twk::multibrand::testing
