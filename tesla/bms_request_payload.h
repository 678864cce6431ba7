#pragma once
// The 0x333 request built from the car's own last 0x333 frame, and the
// record of the last write of one.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/error.h"
#include "tesla/tesla_state.h"

namespace twk {

struct Tesla333Payload {
  std::array<uint8_t, 5> bytes{};
  std::chrono::nanoseconds age{};
  bool ok = false;  // a frame of at most 3 s ago
};

// Takes the BMS lock (the caller must not hold it). The car's bytes with bit
// 0x08 of the first set.
Tesla333Payload latestTesla333RequestPayload();
Tesla333Payload latestTesla333RequestPayload(TeslaBMSState& bms, TimePoint at);

struct BMSWriteResult {
  TimePoint at{};
  std::string error;  // empty after a successful write
};

void setBMSWriteResult(const Error& err);
BMSWriteResult bmsWriteResult();

}  // namespace twk
