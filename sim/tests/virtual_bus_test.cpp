// The bus itself: schedules, the bit rate, and the faults between the bus and its testers.
#include "sim/virtual_bus.h"

#include <gtest/gtest.h>

#include "common/hex.h"
#include "sim/broadcast_node.h"

namespace twk::sim {
namespace {

using std::chrono::milliseconds;

// The text must be valid hex, because the parse result is dereferenced directly.
FrameData bytes(const char* hex) {
  FrameData d;
  d.assign(*parseHexBytes(hex));
  return d;
}

// Turns each frame into "milliseconds id bytes" with the id in decimal, so "5 1 A0" is identifier
// 1 heard at 5000 microseconds. The division drops any part of a millisecond.
std::vector<std::string> heard(const FrameCollector& c) {
  std::vector<std::string> out;
  for (const auto& h : c.frames)
    out.push_back(std::to_string(h.at.count() / 1000) + " " + std::to_string(h.frame.ID) + " " +
                  hexBytes(h.frame.Data.span()));
  return out;
}

// The three frames overlap on one node: the first alternates its two payloads at 5, 15, 25 and 35
// ms, the second goes out at 0 and 20 ms and then has used up its count, and the third has no
// period and so is sent once. The counter overwrites byte 1, which is why 11 is heard as 00 and
// then 01.
TEST(BroadcastNode, PeriodsPhasesPayloadCyclesCountersAndCounts) {
  VirtualBus bus(BusPins::Obd6_14, 500000, 1);
  BroadcastFrame cycling{.id = 1, .period = milliseconds(10), .offset = milliseconds(5),
                         .payloads = {bytes("A0"), bytes("B0")}};
  BroadcastFrame counted{.id = 2, .period = milliseconds(20), .payloads = {bytes("00 11")}, .count = 2,
                         .counterByte = 1};
  BroadcastFrame once{.id = 3, .offset = milliseconds(12), .payloads = {bytes("33")}};
  bus.addNode(std::make_unique<BroadcastNode>(std::vector<BroadcastFrame>{cycling, counted, once}));
  FrameCollector tester(500000);
  bus.attach(&tester);
  bus.advanceTo(milliseconds(40));
  EXPECT_EQ(heard(tester), (std::vector<std::string>{"0 2 00 00", "5 1 A0", "12 3 33", "15 1 B0", "20 2 00 01",
                                                     "25 1 A0", "35 1 B0"}));
  EXPECT_EQ(tester.frames[1].frame.Timestamp, 5000u);
  // 35 + 10 ms. The second frame would have been due at 40 ms, but its count of 2 is spent.
  EXPECT_EQ(bus.nextEvent(), milliseconds(45));
}

TEST(VirtualBus, ATesterAtAnotherBitRateHearsNothing) {
  VirtualBus bus(BusPins::Obd3_11, 250000, 1);
  bus.addNode(std::make_unique<BroadcastNode>(
      std::vector<BroadcastFrame>{{.id = 7, .period = milliseconds(10), .payloads = {bytes("01")}}}));
  FrameCollector wrong(500000), right(250000);
  bus.attach(&wrong);
  bus.attach(&right);
  bus.advanceTo(milliseconds(95));
  EXPECT_TRUE(wrong.frames.empty());
  // Sent at 0, 10, ... 90 ms, which makes ten by 95 ms.
  EXPECT_EQ(right.frames.size(), 10u);
  EXPECT_FALSE(bus.transmit(simFrame(0x7E0, bytes("02 3E 00").span()), &wrong));
  EXPECT_TRUE(bus.transmit(simFrame(0x7E0, bytes("02 3E 00").span()), &right));
}

// Reports no due time, so it never causes a step of the bus by itself; it only notes what other
// nodes and testers put there.
struct Recorder : SimNode {
  void poll(SimTime, std::vector<CANFrame>&) override {}
  std::optional<SimTime> nextDue(SimTime) const override { return std::nullopt; }
  void receive(const CANFrame& f, SimTime at) override { got.push_back({f.ID, at}); }
  std::vector<std::pair<uint32_t, SimTime>> got;
};

// The window includes its start and excludes its end: the frames of 30, 40 and 50 ms are lost and
// the one of 60 ms is heard. The tester's frame at 45 ms must not reach the node either, or the
// node would count eight instead of seven.
TEST(VirtualBus, SilenceStopsBothDirectionsForItsWindow) {
  VirtualBus bus(BusPins::Obd6_14, 500000, 1);
  bus.addNode(std::make_unique<BroadcastNode>(
      std::vector<BroadcastFrame>{{.id = 7, .period = milliseconds(10), .payloads = {bytes("01")}}}));
  auto& node = static_cast<Recorder&>(bus.addNode(std::make_unique<Recorder>()));
  bus.faults().silentFrom = milliseconds(30);
  bus.faults().silentUntil = milliseconds(60);
  FrameCollector tester(500000);
  bus.attach(&tester);
  bus.advanceTo(milliseconds(45));
  EXPECT_FALSE(bus.transmit(simFrame(0x7E0, bytes("01").span()), &tester));
  bus.advanceTo(milliseconds(95));
  std::vector<int64_t> times;
  for (const auto& h : tester.frames) times.push_back(h.at.count() / 1000);
  EXPECT_EQ(times, (std::vector<int64_t>{0, 10, 20, 60, 70, 80, 90}));
  EXPECT_EQ(node.got.size(), 7u) << "other nodes hear only what is on the bus";
}

TEST(VirtualBus, DroppedIdentifiersAndDelayReachOnlyTheTesters) {
  VirtualBus bus(BusPins::Obd6_14, 500000, 1);
  bus.addNode(std::make_unique<BroadcastNode>(std::vector<BroadcastFrame>{
      {.id = 1, .period = milliseconds(10), .payloads = {bytes("01")}},
      {.id = 2, .period = milliseconds(10), .payloads = {bytes("02")}}}));
  auto& node = static_cast<Recorder&>(bus.addNode(std::make_unique<Recorder>()));
  bus.faults().dropIDs = {2};
  bus.faults().delay = milliseconds(3);
  FrameCollector tester(500000);
  bus.attach(&tester);
  bus.advanceTo(milliseconds(25));
  EXPECT_EQ(heard(tester), (std::vector<std::string>{"3 1 01", "13 1 01", "23 1 01"}));
  // The stamp is the time of delivery, 0 + 3 ms, not the time the node sent the frame.
  EXPECT_EQ(tester.frames[0].frame.Timestamp, 3000u);
  // Two identifiers at 0, 10 and 20 ms: the node hears all six, at once, whatever the testers
  // miss.
  EXPECT_EQ(node.got.size(), 6u);
}

// Returns the counters of the frames that got through. The counter replaces the only data byte, so
// each value names one frame; the 200 frames from 0 to 199 ms stay below 256 and no value repeats.
std::vector<uint32_t> survivors(uint64_t seed) {
  VirtualBus bus(BusPins::Obd6_14, 500000, seed);
  BroadcastFrame f{.id = 1, .period = milliseconds(1), .payloads = {bytes("00")}, .counterByte = 0};
  bus.addNode(std::make_unique<BroadcastNode>(std::vector<BroadcastFrame>{f}));
  bus.faults().dropRate = 0.5;
  FrameCollector tester(500000);
  bus.attach(&tester);
  bus.advanceTo(milliseconds(199));
  std::vector<uint32_t> out;
  for (const auto& h : tester.frames) out.push_back(h.frame.Data[0]);
  return out;
}

TEST(VirtualBus, DropsAreRandomButTheSameForTheSameSeed) {
  const auto a = survivors(7), b = survivors(7), c = survivors(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Half of 200 is 100, with a standard deviation of about 7, so the bounds are wide. A fixed seed
  // gives the same count on every run.
  EXPECT_GT(a.size(), 60u);
  EXPECT_LT(a.size(), 140u);
}

}  // namespace
}  // namespace twk::sim
