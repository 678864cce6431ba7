#pragma once
// One CAN bus of the simulated vehicle, on one OBD pin pair at one bit rate.
// Nodes broadcast and answer on it; testers tap it. A tester at another bit
// rate hears nothing and reaches no node. Time moves only when the owner
// advances the bus, so a run depends on nothing but its inputs and its seed.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "common/can_frame.h"
#include "sim/bus_pins.h"
#include "sim/node.h"

namespace twk::sim {

// The tester's side of the bus (a pass-thru channel, or a test's own ear).
class BusTap {
 public:
  virtual ~BusTap() = default;
  virtual uint32_t bitRate() const = 0;
  // A frame on the bus as the tester hears it; frame.Timestamp holds the
  // simulated time in microseconds (wrapping at 32 bits).
  virtual void deliver(const CANFrame& frame, SimTime at) = 0;
};

// Sees every frame on the bus by who put it there (a checker of what testers send).
class BusObserver {
 public:
  virtual ~BusObserver() = default;
  virtual void testerSent(const CANFrame& frame, SimTime at) = 0;
  virtual void nodeSent(const CANFrame& frame, SimTime at) { (void)frame, (void)at; }
};

// Faults between the bus and its testers.
struct BusFaults {
  double dropRate = 0;            // share of frames the testers never get (seeded, so repeatable)
  std::set<uint32_t> dropIDs;     // identifiers the testers never get
  SimTime delay{0};               // extra latency before a tester gets a frame
  std::optional<SimTime> silentFrom;   // the vehicle says nothing and hears nothing from then ...
  std::optional<SimTime> silentUntil;  // ... until then (none: for good)
};

class VirtualBus {
 public:
  VirtualBus(BusPins pins, uint32_t bitRate, uint64_t seed);

  BusPins pins() const { return pins_; }
  uint32_t bitRate() const { return bitRate_; }
  void setBitRate(uint32_t bitRate) { bitRate_ = bitRate; }
  SimTime now() const { return now_; }

  SimNode& addNode(std::unique_ptr<SimNode> node);
  BusFaults& faults() { return faults_; }
  bool silentAt(SimTime t) const;

  void attach(BusTap* tap);
  void detach(BusTap* tap);
  // The observer lives as long as the bus (a node of it, usually).
  void addObserver(BusObserver* observer) { observers_.push_back(observer); }

  // Runs every node and every delayed delivery due up to t, in time order.
  void advanceTo(SimTime t);
  // The next time anything happens on its own; none when the bus only waits.
  std::optional<SimTime> nextEvent() const;

  // A tester puts a frame on the bus at the bus's current time (advance first).
  // False when it did not reach the bus (other bit rate, or the bus is silent).
  bool transmit(const CANFrame& frame, const BusTap* from);

 private:
  void step(SimTime at);
  void carry(const CANFrame& frame, std::size_t fromNode, SimTime at);
  void deliverToTaps(CANFrame frame, SimTime at, const BusTap* except);
  bool dropForTesters(uint32_t id);

  BusPins pins_;
  uint32_t bitRate_;
  uint64_t rng_;
  SimTime now_{0};
  std::optional<SimTime> lastStep_;
  std::vector<std::unique_ptr<SimNode>> nodes_;
  std::vector<BusTap*> taps_;
  std::vector<BusObserver*> observers_;
  BusFaults faults_;
  std::multimap<SimTime, CANFrame> delayed_;  // frames on their way to the testers
  std::vector<CANFrame> scratch_;
};

// A tap that keeps what it hears: the simplest tester, for tests.
class FrameCollector : public BusTap {
 public:
  explicit FrameCollector(uint32_t bitRate) : bitRate_(bitRate) {}
  uint32_t bitRate() const override { return bitRate_; }
  void setBitRate(uint32_t bitRate) { bitRate_ = bitRate; }
  void deliver(const CANFrame& frame, SimTime at) override { frames.push_back({frame, at}); }

  struct Heard {
    CANFrame frame;
    SimTime at;
  };
  std::vector<Heard> frames;

 private:
  uint32_t bitRate_;
};

// A frame as a tester or a node builds it.
CANFrame simFrame(uint32_t id, std::span<const uint8_t> data, bool extended = false);

}  // namespace twk::sim
