#pragma once
// A simulated legacy Tesla Model S/X: the BMS broadcasts pack values, states
// of charge, the energy set, lifetime energy, its identification and the
// cell groups in 0x6F2; the drive unit and the gateway their vehicle frames.
#include <vector>

#include "common/clock.h"
#include "sim/node.h"
#include "sim/tesla/periodic_frames.h"
#include "sim/tesla/tesla_truth.h"

namespace twk::sim {

class LegacySXVehicle : public SimNode {
 public:
  explicit LegacySXVehicle(LegacySXTruth truth, TimePoint base = defaultBase());
  LegacySXVehicle(const LegacySXVehicle&) = delete;  // the timetable refers to this truth
  LegacySXVehicle& operator=(const LegacySXVehicle&) = delete;

  void poll(SimTime now, std::vector<CANFrame>& out) override;

  LegacySXTruth& truth() { return truth_; }
  const LegacySXTruth& truth() const { return truth_; }

  // 2024-03-01 10:00:00 UTC.
  static TimePoint defaultBase();

 private:
  void build();

  LegacySXTruth truth_;
  TimePoint base_;
  PeriodicFrames frames_;
};

}  // namespace twk::sim
