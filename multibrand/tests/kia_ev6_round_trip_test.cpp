// The Kia EV6 reader's requests against the simulated E-GMP controller.
#include <gtest/gtest.h>

#include "multibrand/kia_ev6.h"
#include "multibrand/tests/diagnostic_link.h"
#include "multibrand/tests/round_trip_support.h"
#include "sim/brands/kia_ev6_bms.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using sim::KiaEV6BMS;
using testing::DiagnosticLink;
using testing::expectNear;

// The start walks: 0x0101 and 0x0105, then the cell block.
int readKiaOnce(DiagnosticLink& link, KiaEV6Decoder& decoder) {
  // Counts the replies the decoder accepted, so a query that times out and a reply that is refused
  // both add nothing.
  int decoded = 0;
  auto read = [&](uint16_t did, std::chrono::milliseconds timeout) {
    // The matcher makes the query wait for the positive reply to this identifier. A negative reply
    // or a late one for another identifier does not end the wait.
    if (auto reply = link.query(testing::udsRequest(did), timeout, testing::positiveDID(did))) {
      decoded += decoder.ApplyDID(did, *reply, testing::replyTime()) ? 1 : 0;
    }
    // The pause also follows a timeout, so it moves the point at which a late reply lands in the
    // next query.
    link.idle(40ms);
  };
  read(0x0101, 2500ms);
  read(0x0105, 2500ms);
  read(0x0102, 3500ms);
  return decoded;
}

TEST(KiaEV6RoundTrip, SnapshotEqualsTheTruth) {
  const sim::BatteryTruth truth = sim::samplePack(192, 5);
  KiaEV6BMS bms(truth);
  DiagnosticLink link(bms, KiaEV6BMS::RequestID, KiaEV6BMS::ResponseID);
  KiaEV6Decoder decoder;
  EXPECT_EQ(readKiaOnce(link, decoder), 3);
  const BatterySnapshot s = decoder.Snapshot();
  expectNear(s.SOC, truth.soc, 0.5, "SOC");
  expectNear(s.PackVoltage, truth.packVolts, 0.1, "pack voltage");
  expectNear(s.PackCurrent, truth.packAmps, 0.1, "pack current");
  // Power is derived, so it is compared with the snapshot's own voltage and current, not with the
  // truth: volts times amps over 1000 gives kW.
  EXPECT_NEAR(s.PackPower.Value, s.PackVoltage.Value * s.PackCurrent.Value / 1000, 1e-9);
  expectNear(s.SOH, truth.soh, 0.1, "SOH");
  expectNear(s.ChargeLimit, truth.chargeLimitKW, 0.01, "charge limit");
  expectNear(s.DischargeLimit, truth.dischargeLimitKW, 0.01, "discharge limit");
  expectNear(s.ManufacturerValues.at("Display SOC"), truth.displaySOC, 0.5, "display SOC");
  expectNear(s.ManufacturerValues.at("12V auxiliary voltage"), truth.auxVolts, 0.1, "12 V");
  ASSERT_EQ(s.Temperatures.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(s.Temperatures[i].Value, truth.temperatures[i], 0.5);
  // The simulated pack has 192 cells, but the one cell block asked for, 0x0102, carries 20.
  ASSERT_EQ(s.CellVoltages.size(), 20u);
  // A cell byte counts 0.02 V, so the tolerance is half a count plus a little for floating point.
  for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.01 + 1e-9);
  testing::expectOnlyReads(bms);
  for (const CANFrame& f : link.wire()) {
    if (f.isTX()) {
      EXPECT_EQ(f.ID, KiaEV6BMS::RequestID);
    }
  }
}

TEST(KiaEV6RoundTrip, NegativePendingAndLateReplies) {
  const sim::BatteryTruth truth = sim::samplePack(192, 5);
  KiaEV6BMS bms(truth);
  bms.script({0x22, 0x01, 0x01}, sim::ReplyScript::negative(0x31));     // ends in the timeout
  // Three pending replies and then the answer, 400 ms apart, make 4 x 400 = 1600 ms, inside the
  // 2500 ms limit.
  bms.script({0x22, 0x01, 0x05}, sim::ReplyScript::pending(3, 400ms));   // 1.6 s in all: in time
  bms.script({0x22, 0x01, 0x02}, sim::ReplyScript::late(3600ms));        // after its 3.5 s
  DiagnosticLink link(bms, KiaEV6BMS::RequestID, KiaEV6BMS::ResponseID);
  KiaEV6Decoder decoder;
  // Only 0x0105 decodes, which is why SOH is valid below while SOC and the cells are not.
  EXPECT_EQ(readKiaOnce(link, decoder), 1);
  BatterySnapshot s = decoder.Snapshot();
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_TRUE(s.SOH.Valid);
  EXPECT_TRUE(s.CellVoltages.empty());
  // The late cell block then arrives while 0x0101 is asked again: it is not taken for it.
  bms.clearScripts();
  bms.script({0x22, 0x01, 0x01}, sim::ReplyScript::late(200ms));
  // The cell query gave up at 3500 ms and 40 ms of idling followed. These 50 ms reach about 3590
  // ms, so the cell block due at 3600 ms lands inside the next query, ahead of the 0x0101 answer
  // that takes 200 ms.
  link.idle(50ms);
  ASSERT_TRUE(link.query(testing::udsRequest(0x0101), 2500ms, testing::positiveDID(0x0101)).has_value());
  testing::expectOnlyReads(bms);
}

}  // namespace
}  // namespace twk::multibrand
