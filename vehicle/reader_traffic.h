#pragma once
// What a make's reader counted of its own traffic since its counts were last
// reset: CAN frames taken into a reply, the distinct identifiers they came
// on, and requests written.
#include <cstdint>

namespace twk {

struct ReaderTraffic {
  int64_t receivedFrames = 0;
  int64_t sentRequests = 0;
  int32_t receivedIDs = 0;
};

}  // namespace twk
