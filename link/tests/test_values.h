#pragma once
// Values the link tests build their frames and times from.
#include <chrono>
#include <cstdint>
#include <vector>

#include "common/clock.h"
#include "common/hex.h"

namespace twk::testing {

// A fixed time plus ms milliseconds, so stamped values compare exactly.
inline TimePoint at(int ms) { return TimePoint(std::chrono::seconds(1'700'000'000)) + std::chrono::milliseconds(ms); }

// The bytes of a hexadecimal text the test knows to be well formed.
inline std::vector<uint8_t> bytes(const char* hex) { return *parseHexBytes(hex); }

}  // namespace twk::testing
