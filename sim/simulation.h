#pragma once
// The simulated vehicle as a whole: its two OBD buses and the log of what the
// tester did to it. Each bus keeps its own time; advanceTo moves both.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "sim/bus_pins.h"
#include "sim/sim_log.h"
#include "sim/virtual_bus.h"

namespace twk::sim {

constexpr uint32_t kDefaultBitRate = 500000;

class Simulation {
 public:
  explicit Simulation(uint64_t seed = 1);

  VirtualBus& bus(BusPins pins) { return *buses_[static_cast<std::size_t>(pins)]; }
  SimLog& log() { return log_; }
  uint64_t seed() const { return seed_; }

  SimTime now() const { return now_; }
  void advanceTo(SimTime t);
  std::optional<SimTime> nextEvent() const;

 private:
  uint64_t seed_;
  SimTime now_{0};
  std::array<std::unique_ptr<VirtualBus>, kBusPinsCount> buses_;
  SimLog log_;
};

}  // namespace twk::sim
