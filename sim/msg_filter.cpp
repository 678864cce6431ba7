/*
 * Decides from mask and pattern filters whether a channel receives a message.
 */
#include "sim/msg_filter.h"

#include "link/j2534_api.h"

namespace twk::sim {

// pattern needs at least as many bytes as mask; a pattern bit set outside the mask can never
// match.
bool filterMatches(const MsgFilter& f, std::span<const uint8_t> message, bool extended) {
  if (f.extended != extended || message.size() < f.mask.size()) return false;
  for (std::size_t i = 0; i < f.mask.size(); ++i)
    if ((message[i] & f.mask[i]) != f.pattern[i]) return false;
  return true;
}

bool filtersAdmit(const std::vector<MsgFilter>& filters, std::span<const uint8_t> message, bool extended) {
  bool passed = false;
  for (const auto& f : filters) {
    if (!filterMatches(f, message, extended)) continue;
    // A block ends the search, a pass is only remembered, so filter order doesn't matter.
    if (f.type == j2534::kBlockFilter) return false;
    if (f.type == j2534::kPassFilter) passed = true;
  }
  return passed;
}

}  // namespace twk::sim
