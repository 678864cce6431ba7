#pragma once
// The simulated vehicle's parts, as the virtual bus sees them. Time is the
// simulation's own monotonic clock, so every scenario runs the same way each time.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/can_frame.h"

namespace twk::sim {

using SimTime = std::chrono::microseconds;  // since the simulation started

// n milliseconds of simulated time.
constexpr SimTime ms(int n) { return std::chrono::duration_cast<SimTime>(std::chrono::milliseconds(n)); }

// A node on a virtual CAN bus: it broadcasts frames when they are due and may
// react to frames others put on the bus (the tester's requests among them).
class SimNode {
 public:
  virtual ~SimNode() = default;
  // Appends every frame due at or before now to out (ID, Extended and Data set).
  virtual void poll(SimTime now, std::vector<CANFrame>& out) = 0;
  // When poll will next have a frame (at or before now: at once), so the bus can
  // sleep until then; none while the node only waits for frames it receives.
  // Without an answer of its own a node is polled every millisecond.
  virtual std::optional<SimTime> nextDue(SimTime now) const { return now + std::chrono::milliseconds(1); }
  // A frame someone else sent on the bus.
  virtual void receive(const CANFrame& frame, SimTime now) { (void)frame, (void)now; }
};

// One reply of a simulated diagnostic controller.
struct ServiceReply {
  std::vector<uint8_t> payload;        // the whole response, e.g. 62 F1 90 ... or 7F 22 78
  std::chrono::milliseconds delay{0};  // after the request, or after the previous reply
  int loseConsecutive = 0;             // 1-based consecutive frame of this reply that never reaches the bus; 0 none
};

// A diagnostic controller at the service level: the ISO-TP layer of the
// simulator hands it each complete request and sends back its replies in
// order (none: the controller stays silent).
class DiagnosticServer {
 public:
  virtual ~DiagnosticServer() = default;
  virtual std::vector<ServiceReply> handle(std::span<const uint8_t> request, SimTime now) = 0;
};

}  // namespace twk::sim
