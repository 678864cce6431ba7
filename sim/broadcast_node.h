#pragma once
// A node that broadcasts frames on a fixed schedule, as a vehicle's controllers
// do: each frame has its period and phase, and may cycle through several
// payloads (multiplexed frames) and carry a rolling counter.
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/node.h"

namespace twk::sim {

struct BroadcastFrame {
  uint32_t id = 0;
  bool extended = false;
  SimTime period{0};                  // 0: sent once
  SimTime offset{0};                  // time of the first frame
  std::vector<FrameData> payloads;    // sent in turn
  uint64_t count = 0;                 // frames in all; 0: without end (one when period is 0)
  std::optional<uint8_t> counterByte; // byte that counts the frames sent, wrapping at 256
};

class BroadcastNode : public SimNode {
 public:
  explicit BroadcastNode(std::vector<BroadcastFrame> frames);

  void poll(SimTime now, std::vector<CANFrame>& out) override;
  std::optional<SimTime> nextDue(SimTime now) const override;

 private:
  struct Schedule {
    BroadcastFrame frame;
    SimTime next{0};
    uint64_t sent = 0;
    bool finished() const;
  };
  std::vector<Schedule> schedules_;
};

}  // namespace twk::sim
