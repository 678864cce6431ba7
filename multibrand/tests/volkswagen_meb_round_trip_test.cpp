// The Volkswagen MEB reader's requests against the simulated MEB controller.
#include <gtest/gtest.h>

#include <vector>

#include "multibrand/tests/diagnostic_link.h"
#include "multibrand/tests/round_trip_support.h"
#include "multibrand/volkswagen_meb.h"
#include "sim/brands/volkswagen_meb_bms.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using sim::VolkswagenMEBBMS;
using testing::DiagnosticLink;
using testing::expectNear;

// The reader takes single frames only and hands over the data after 62 hi lo.
int read(DiagnosticLink& link, VolkswagenMEBDecoder& decoder, uint16_t did) {
  // A refusal, a reply that comes after 900 ms and silence all have to end as an empty result
  // here, which the caller sees as 0.
  auto reply = link.query(testing::mebRequest(did), 900ms, testing::positiveDID(did, true));
  if (!reply) return 0;
  // The result is an int so that callers can add up the successes. `begin() + 3` needs a reply
  // with its three header bytes present, which rests on the `positiveDID` filter.
  return decoder.ApplyDID(did, std::vector<uint8_t>(reply->begin() + 3, reply->end()), testing::replyTime()) ? 1 : 0;
}

TEST(VolkswagenMEBRoundTrip, SnapshotEqualsTheTruth) {
  const sim::BatteryTruth truth = sim::samplePack(108, 1);
  VolkswagenMEBBMS bms(truth);
  DiagnosticLink link(bms, VolkswagenMEBBMS::RequestID, VolkswagenMEBBMS::ResponseID);
  VolkswagenMEBDecoder decoder;
  int decoded = 0;
  for (uint16_t did : {0x028C, 0x1E3B, 0x1E3D, 0x2A0B}) decoded += read(link, decoder, did);
  // 0x1E40 to 0x1EAB inclusive is 0x6C identifiers, one for each of the 108 cells.
  for (uint16_t did = 0x1E40; did <= 0x1EAB; ++did) decoded += read(link, decoder, did);
  EXPECT_EQ(decoded, 4 + 108);
  const BatterySnapshot s = decoder.Snapshot();
  // The tolerances follow the raw steps: 0.4 % for SOC, 0.25 V, 0.01 A and 0.5 °C. Cells come in
  // steps of 1 mV, so rounding may cost half of that, plus a little for floating point.
  expectNear(s.SOC, truth.soc, 0.4, "SOC");
  expectNear(s.PackVoltage, truth.packVolts, 0.25, "pack voltage");
  expectNear(s.PackCurrent, truth.packAmps, 0.01, "pack current");
  EXPECT_LT(s.PackCurrent.Value, 0);
  expectNear(s.MinTemperature, truth.temperatures[0], 0.5, "temperature");
  ASSERT_EQ(s.CellVoltages.size(), 108u);
  for (std::size_t i = 0; i < 108; ++i) EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.0005 + 1e-9);
  testing::expectOnlyReads(bms);
  for (const CANFrame& f : link.wire()) {
    if (!f.isTX()) continue;
    EXPECT_EQ(f.ID, VolkswagenMEBBMS::RequestID);
    EXPECT_TRUE(f.Extended);
    // Byte 0 holds the length and bytes 1 to 3 the request 22 hi lo, so index 4 is the first
    // padding byte.
    EXPECT_EQ(f.Data[4], 0x55);  // the reader pads its requests with 0x55
  }
}

TEST(VolkswagenMEBRoundTrip, ScriptedFaults) {
  const sim::BatteryTruth truth = sim::samplePack(108, 1);
  VolkswagenMEBBMS bms(truth);
  // Three different faults: a refusal, one "pending" answer before the real one, and a reply at
  // 1000 ms, past the 900 ms that `read` waits.
  bms.script({0x22, 0x02, 0x8C}, sim::ReplyScript::negative(0x31));
  bms.script({0x22, 0x1E, 0x3B}, sim::ReplyScript::pending(1, 300ms));
  bms.script({0x22, 0x1E, 0x3D}, sim::ReplyScript::late(1000ms));
  DiagnosticLink link(bms, VolkswagenMEBBMS::RequestID, VolkswagenMEBBMS::ResponseID);
  VolkswagenMEBDecoder decoder;
  EXPECT_EQ(read(link, decoder, 0x028C), 0);
  EXPECT_EQ(read(link, decoder, 0x1E3B), 1);
  EXPECT_EQ(read(link, decoder, 0x1E3D), 0);
  // Asked right after the late 0x1E3D, this shows that the link still works and that the delayed
  // reply isn't taken for the answer to another identifier.
  EXPECT_EQ(read(link, decoder, 0x2A0B), 1);
  const BatterySnapshot s = decoder.Snapshot();
  // Power stays invalid although the voltage arrived, because the current is missing.
  EXPECT_FALSE(s.SOC.Valid || s.PackCurrent.Valid || s.PackPower.Valid);
  EXPECT_TRUE(s.PackVoltage.Valid && s.MinTemperature.Valid);
  testing::expectOnlyReads(bms);
}

}  // namespace
}  // namespace twk::multibrand
