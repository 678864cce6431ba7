#pragma once
// The broadcast timetable of a simulated vehicle: each message at its own
// period and phase, cycling through its multiplexer values, encoded from the
// vehicle's truth when it is due.
#include <cstdint>
#include <functional>
#include <vector>

#include "common/can_frame.h"
#include "sim/node.h"

namespace twk::sim {

class PeriodicFrames {
 public:
  // Writes the frame of one multiplexer value.
  using Encode = std::function<FrameData(int mux)>;
  // Whether the message is sent at a time; while it is not, its cycle starts over.
  using Active = std::function<bool(SimTime now)>;

  void add(uint32_t id, SimTime period, SimTime phase, std::vector<int> muxes, Encode encode, Active active = {});

  // Appends every frame due at or before now, oldest first; Time is base + the due time.
  void poll(SimTime now, TimePoint base, std::vector<CANFrame>& out);

 private:
  struct Entry {
    uint32_t id;
    SimTime period;
    SimTime next;
    std::vector<int> muxes;
    std::size_t muxIndex = 0;
    Encode encode;
    Active active;
  };
  std::vector<Entry> entries_;
};

}  // namespace twk::sim
