#pragma once
// A simulated Tesla Model 3/Y on the CAN bus: BMS, high-voltage controller,
// DC-DC converter, drive unit, gateway, display and the service alert
// matrices broadcast their frames from a truth at realistic rates.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/clock.h"
#include "sim/node.h"
#include "sim/tesla/periodic_frames.h"
#include "sim/tesla/tesla_truth.h"

namespace twk::sim {

class Model3YVehicle : public SimNode {
 public:
  // base: the wall-clock time that simulation time 0 stands for (frame times).
  explicit Model3YVehicle(Model3YTruth truth, TimePoint base = defaultBase());
  Model3YVehicle(const Model3YVehicle&) = delete;  // the timetable refers to this truth
  Model3YVehicle& operator=(const Model3YVehicle&) = delete;

  void poll(SimTime now, std::vector<CANFrame>& out) override;
  // A well-formed request (0x333, five bytes, the car's own frame with bit 0x08
  // of byte 0 set and nothing else changed) asks for the cell-group frames; an
  // OnRequest car sends them until 1.5 s after the last one.
  void receive(const CANFrame& frame, SimTime now) override;

  Model3YTruth& truth() { return truth_; }
  const Model3YTruth& truth() const { return truth_; }
  // Whether 0x401 frames are being sent at a time.
  bool cellFramesActive(SimTime now) const;

  // 2024-03-01 10:00:00 UTC.
  static TimePoint defaultBase();

 private:
  void build();
  // The car's own 0x333 payload at a time.
  FrameData own333At(SimTime now) const;

  Model3YTruth truth_;
  TimePoint base_;
  PeriodicFrames frames_;
  std::optional<SimTime> lastRequest_;
  SimTime lastPoll_{};  // the time of the poll under way, for the encoders
};

}  // namespace twk::sim
