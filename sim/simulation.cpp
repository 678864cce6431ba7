/*
 * Creates a virtual bus for each pin pair and keeps them on one clock, so a caller can look up the
 * earliest pending event and advance there.
 */
#include "sim/simulation.h"

#include <algorithm>

namespace twk::sim {

Simulation::Simulation(uint64_t seed) : seed_(seed) {
  for (std::size_t i = 0; i < kBusPinsCount; ++i)
    buses_[i] = std::make_unique<VirtualBus>(static_cast<BusPins>(i), kDefaultBitRate, seed);
}

void Simulation::advanceTo(SimTime t) {
  if (t < now_) return;  // time never goes back
  for (auto& b : buses_) b->advanceTo(t);
  now_ = t;
}

// Empty when no bus has anything pending.
std::optional<SimTime> Simulation::nextEvent() const {
  std::optional<SimTime> next;
  for (const auto& b : buses_)
    if (auto t = b->nextEvent(); t && (!next || *t < *next)) next = t;
  return next;
}

}  // namespace twk::sim
