// The Nissan Leaf reader's requests against the simulated LBC, replies fed to the decoder.
#include <gtest/gtest.h>

#include <bit>

#include "multibrand/nissan_leaf.h"
#include "multibrand/tests/diagnostic_link.h"
#include "multibrand/tests/round_trip_support.h"
#include "sim/brands/nissan_leaf_lbc.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using sim::NissanLeafLBC;
using testing::DiagnosticLink;
using testing::expectNear;

struct Reading {
  int asked = 0, answered = 0, decoded = 0;
};

// One pass of the reader: the fast groups, then the slow cell group.
Reading readNissanOnce(DiagnosticLink& link, NissanLeafDecoder& decoder) {
  Reading r;
  auto read = [&](uint8_t group, std::chrono::milliseconds timeout) {
    ++r.asked;
    if (auto reply = link.query(testing::lbcRequest(group), timeout)) {
      ++r.answered;
      r.decoded += decoder.ApplyLBC(group, *reply, testing::replyTime()) ? 1 : 0;
    }
  };
  for (uint8_t group : {0x01, 0x04, 0x06, 0x61}) read(group, 1800ms);
  read(0x02, 3500ms);
  return r;
}

TEST(NissanLeafRoundTrip, ZE1SnapshotEqualsTheTruth) {
  const sim::BatteryTruth truth = sim::samplePack(96, 4);
  NissanLeafLBC lbc(truth, NissanLeafLBC::Generation::ZE1);
  DiagnosticLink link(lbc, NissanLeafLBC::RequestID, NissanLeafLBC::ResponseID);
  NissanLeafDecoder decoder;
  const Reading r = readNissanOnce(link, decoder);
  EXPECT_EQ(r.decoded, 5);

  const BatterySnapshot s = decoder.Snapshot();
  EXPECT_EQ(s.Platform, "ZE1 (40/62 kWh)");
  expectNear(s.SOC, truth.soc, 0.0001, "SOC");
  expectNear(s.SOH, truth.soh, 0.01, "SOH");
  expectNear(s.PackVoltage, truth.packVolts, 0.01, "pack voltage");
  expectNear(s.ManufacturerValues.at("Hx"), truth.soh, 1 / 102.4, "Hx");
  expectNear(s.ManufacturerValues.at("Capacity Ah"), truth.capacityAh, 0.0001, "capacity");
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Balancing cells").Value, std::popcount(truth.balancingMask));
  ASSERT_EQ(s.CellVoltages.size(), 96u);
  for (std::size_t i = 0; i < 96; ++i) {
    EXPECT_EQ(s.CellVoltages[i].Index, int(i + 1));
    EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.0005);
  }
  ASSERT_EQ(s.Temperatures.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.Temperatures[i].Value, truth.temperatures[i], 0.051);
  EXPECT_FALSE(s.PackPower.Valid);
  testing::expectOnlyReads(lbc);
  // The bus carried exactly the reader's frames: the requests and one flow control per multi-frame reply.
  int requests = 0, flowControls = 0;
  for (const CANFrame& f : link.wire()) {
    if (!f.isTX()) continue;
    EXPECT_EQ(f.ID, NissanLeafLBC::RequestID);
    if (f.Data[0] == 0x02 && f.Data[1] == 0x21) ++requests;
    if (f.Data == FrameData{0x30, 0, 0, 0, 0, 0, 0, 0}) ++flowControls;
  }
  EXPECT_EQ(requests, 5);
  EXPECT_EQ(flowControls, 5);  // every group reply is longer than a single frame
}

TEST(NissanLeafRoundTrip, ZE0HasNoHealthGroup) {
  const sim::BatteryTruth truth = sim::samplePack(96, 3);
  NissanLeafLBC lbc(truth, NissanLeafLBC::Generation::ZE0);
  DiagnosticLink link(lbc, NissanLeafLBC::RequestID, NissanLeafLBC::ResponseID);
  NissanLeafDecoder decoder;
  EXPECT_EQ(readNissanOnce(link, decoder).decoded, 4);  // 0x61 is answered negatively
  const BatterySnapshot s = decoder.Snapshot();
  EXPECT_EQ(s.Platform, "ZE0 / AZE0 (24/30 kWh)");
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_FALSE(s.SOH.Valid);
  expectNear(s.ManufacturerValues.at("Hx"), truth.soh, 0.01, "Hx");
  EXPECT_EQ(s.Temperatures.size(), 3u);
  testing::expectOnlyReads(lbc);
}

TEST(NissanLeafRoundTrip, ScriptedControllerFaults) {
  const sim::BatteryTruth truth = sim::samplePack(96, 4);
  NissanLeafLBC lbc(truth, NissanLeafLBC::Generation::ZE1);
  lbc.script({0x21, 0x02}, sim::ReplyScript::pending(2, 150ms));  // still within the 3.5 s of the cell group
  lbc.script({0x21, 0x04}, sim::ReplyScript::negative(0x22));
  lbc.script({0x21, 0x06}, sim::ReplyScript::silent());
  lbc.script({0x21, 0x01}, sim::ReplyScript::late(2000ms, 1));  // after its 1.8 s
  DiagnosticLink link(lbc, NissanLeafLBC::RequestID, NissanLeafLBC::ResponseID);
  NissanLeafDecoder decoder;
  const Reading r = readNissanOnce(link, decoder);
  EXPECT_EQ(r.asked, 5);
  // 0x01 late: its reply lands while a later group is asked and is handed over
  // there, but the decoder refuses a reply of another group; 0x04 negative;
  // 0x06 silent; 0x61 and 0x02 (after two "pending") decode.
  EXPECT_EQ(r.decoded, 2);
  BatterySnapshot s = decoder.Snapshot();
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_TRUE(s.Temperatures.empty());
  EXPECT_EQ(s.ManufacturerValues.count("Balancing cells"), 0u);
  EXPECT_EQ(s.CellVoltages.size(), 96u);
  EXPECT_TRUE(s.SOH.Valid);
  // The late script was used once: the next pass reads SOC again.
  lbc.clearScripts();
  EXPECT_EQ(readNissanOnce(link, decoder).decoded, 5);
  EXPECT_TRUE(decoder.Snapshot().SOC.Valid);
  testing::expectOnlyReads(lbc);
}

}  // namespace
}  // namespace twk::multibrand
