/*
 * Returns the first fault whose window covers the call; skip 2 with times 1 hits just the third
 * call.
 */
#include "sim/driver_faults.h"

namespace twk::sim {

CallFault* nextCallFault(std::vector<CallFault>& faults, const std::string& function) {
  CallFault* hit = nullptr;
  for (auto& f : faults) {
    if (f.function != function) continue;
    const uint32_t n = f.seen++;
    if (!hit && n >= f.skip && (f.times == 0 || n < f.skip + f.times)) hit = &f;
  }
  return hit;
}

}  // namespace twk::sim
