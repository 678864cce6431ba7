#pragma once
// Byte-exact replies and frames for the decoder tables.
#include <chrono>

#include "common/clock.h"
#include "sim/brands/byte_layout.h"

namespace twk::multibrand::testing {

using Bytes = sim::ByteLayout;

// A fixed reply time, so every stamped value can be compared exactly.
inline TimePoint replyTime(int secondsLater = 0) {
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1'765'000'000 + secondsLater)));
}

}  // namespace twk::multibrand::testing
