#pragma once
// J2534 message filters of a raw CAN channel: mask and pattern over the four
// identifier bytes and the data bytes, for either 11-bit or 29-bit frames.
#include <cstdint>
#include <span>
#include <vector>

namespace twk::sim {

struct MsgFilter {
  uint32_t id = 0;
  uint32_t type = 0;      // pass or block
  bool extended = false;  // the CAN_29BIT_ID flag of the pattern: which frames it looks at
  std::vector<uint8_t> mask;
  std::vector<uint8_t> pattern;
};

// message: identifier (most significant byte first) followed by the data.
bool filterMatches(const MsgFilter& f, std::span<const uint8_t> message, bool extended);

// A message is received when a pass filter matches and no block filter does;
// with no pass filter nothing is received.
bool filtersAdmit(const std::vector<MsgFilter>& filters, std::span<const uint8_t> message, bool extended);

}  // namespace twk::sim
