// The BMW i3: broadcast frames to Observe, then the reader's read-only SME cell routine.
#include <gtest/gtest.h>

#include <optional>

#include "multibrand/bmw_i3.h"
#include "multibrand/tests/diagnostic_link.h"
#include "multibrand/tests/round_trip_support.h"
#include "sim/brands/bmw_i3_sme.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using sim::BMWi3SME;
using testing::DiagnosticLink;
using testing::expectNear;

// The three limits are set here so that the test knows the exact figures it compares with the
// decoded ones.
sim::BatteryTruth bmwTruth() {
  sim::BatteryTruth t = sim::samplePack(96, 4);
  t.chargeLimitKW = 50.1;
  t.dischargeLimitKW = 147.3;
  t.regenLimitKW = 40.2;
  return t;
}

// The reader's rule: a positive RoutineControl reply of the routine, of the kind asked.
testing::ReplyRule smeReply(uint8_t kind) {
  return testing::ReplyRule{true, [kind](const std::vector<uint8_t>& m) {
                              return m.size() > 3 && m[0] == 0x71 && m[1] == kind && m[2] == 0xAD && m[3] == 0x6E;
                            }};
}

// Reads one cell in two steps: start the routine for that cell, then ask for its result. The bytes
// checked in the result do not name the cell, so the start must come directly before it.
std::optional<double> readCell(DiagnosticLink& link, int cell) {
  if (!link.query(testing::smeStart(uint8_t(cell)), 800ms, smeReply(0x01))) return std::nullopt;
  auto result = link.query(testing::smeResults(), 800ms, smeReply(0x03));
  if (!result || result->size() < 6) return std::nullopt;
  // The voltage is a big-endian count of millivolts in bytes 4 and 5: 0E 7D is 3709, or 3.709 V.
  const double volts = ((*result)[4] << 8 | (*result)[5]) / 1000.0;
  if (volts < 1.5 || volts > 5) return std::nullopt;
  return volts;
}

void listen(sim::BMWi3Broadcast& node, BMWi3Decoder& decoder, std::chrono::milliseconds span) {
  std::vector<CANFrame> frames;
  // Both ends of the span are polled, so 2000 ms makes 201 polls. The frames are collected first
  // and then passed to the decoder in the same order.
  for (sim::SimTime t{0}; t <= span; t += 10ms) node.poll(t, frames);
  for (const CANFrame& f : frames) {
    decoder.Observe(Frame{.Time = testing::replyTime(), .ID = f.ID, .Extended = f.Extended,
                          .Data = std::vector<uint8_t>(f.Data.begin(), f.Data.end())});
  }
}

TEST(BMWi3RoundTrip, BroadcastAndCellRoutineEqualTheTruth) {
  const sim::BatteryTruth truth = bmwTruth();
  sim::BMWi3Broadcast node(truth);
  BMWi3Decoder decoder;
  listen(node, decoder, 2000ms);
  BatterySnapshot s = decoder.Snapshot();
  expectNear(s.PackVoltage, truth.packVolts, 0.1, "pack voltage");
  expectNear(s.PackCurrent, truth.packAmps, 0.1, "pack current");
  expectNear(s.SOC, truth.soc, 0.5, "SOC");
  expectNear(s.RemainingEnergy, truth.remainingKWh, 0.001, "remaining energy");
  expectNear(s.NominalEnergy, truth.nominalKWh, 0.02, "nominal energy");
  EXPECT_EQ(s.BatteryVariant, "120 Ah");
  expectNear(s.ChargeLimit, truth.chargeLimitKW, 0.003, "charge limit");
  expectNear(s.DischargeLimit, truth.dischargeLimitKW, 0.003, "discharge limit");
  expectNear(s.RegenLimit, truth.regenLimitKW, 0.003, "regen limit");
  EXPECT_EQ(s.ContactorState.Value, truth.contactorState);
  EXPECT_EQ(s.HVStatus.Value, "contactors engaged");
  EXPECT_EQ(s.HVIL.Value, "OK");
  EXPECT_TRUE(s.DTCs.empty());
  ASSERT_EQ(s.Temperatures.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.Temperatures[i].Value, truth.temperatures[i], 0.5);
  EXPECT_EQ(s.UniqueCANIDs, 6);
  // A frame sent every P ms appears 2000 / P + 1 times: 101 for 20 ms, 21 for 100 ms, 3 for 1000
  // ms. The six terms stand for the six identifiers expected above.
  EXPECT_EQ(s.ObservedFrames, 101 + 21 + 11 + 21 + 3 + 11);  // every period over 0..2 s

  BMWi3SME sme(truth);
  DiagnosticLink link(sme, BMWi3SME::RequestID, BMWi3SME::ResponseID);
  int applied = 0;
  // Cells are numbered from 1 in requests and in ApplyCellVoltage, but from 0 in the truth and in
  // the snapshot list.
  for (int cell = 1; cell <= 96; ++cell) {
    if (auto volts = readCell(link, cell)) applied += decoder.ApplyCellVoltage(cell, *volts, testing::replyTime()) ? 1 : 0;
    link.idle(20ms);
  }
  EXPECT_EQ(applied, 96);
  s = decoder.Snapshot();
  ASSERT_EQ(s.CellVoltages.size(), 96u);
  // Replies carry whole millivolts, so rounding may cost half a step; 1e-9 allows for
  // floating-point error.
  for (std::size_t i = 0; i < 96; ++i) EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.0005 + 1e-9);
  // The delta is in millivolts. Each of its two ends may be off by half a millivolt, which makes
  // the tolerance 1.
  EXPECT_NEAR(s.ManufacturerValues.at("Cell delta").Value, 22, 1.0 + 1e-9);  // 3.689 .. 3.711 V
  testing::expectOnlyReads(sme);
  for (const CANFrame& f : link.wire()) {
    if (f.isTX()) {
      EXPECT_EQ(f.ID, BMWi3SME::RequestID);
    }
  }
}

TEST(BMWi3RoundTrip, FaultFlagsAndScriptedRoutineReplies) {
  sim::BatteryTruth truth = bmwTruth();
  sim::BMWi3Broadcast node(truth);
  // The shift binds tighter than the OR, so the value is 0x0201: the flag in the low byte and the
  // locking status in the next.
  node.statusBits = 0x01 | 0x02 << 8;  // external isolation, locking status 2
  BMWi3Decoder decoder;
  listen(node, decoder, 200ms);
  const BatterySnapshot s = decoder.Snapshot();
  ASSERT_EQ(s.DTCs.size(), 2u);
  EXPECT_EQ(s.DTCs[0].Code, "BMW_SME_IsolationExternal");
  EXPECT_EQ(s.DTCs[1].Code, "BMW_SME_Locking");
  EXPECT_EQ(s.HVIL.Value, "locking status 2");

  BMWi3SME sme(truth);
  sme.script({0x31, 0x01, 0xAD, 0x6E, 0x02}, sim::ReplyScript::pending(2, 200ms));  // 0.4 s: in time
  sme.script({0x31, 0x01, 0xAD, 0x6E, 0x03}, sim::ReplyScript::negative(0x22));
  // Only the first request for results goes unanswered, so cell 1 has to be read first for the
  // expectations below to hold.
  sme.script({0x31, 0x03}, sim::ReplyScript::silent(1));
  DiagnosticLink link(sme, BMWi3SME::RequestID, BMWi3SME::ResponseID);
  EXPECT_FALSE(readCell(link, 1).has_value());  // results never came
  EXPECT_NEAR(readCell(link, 2).value_or(0), truth.cellVolts[1], 0.0005);
  // The refused start ends this read before any result is requested, and the next cell reads
  // normally, so one failure does not spoil later reads.
  EXPECT_FALSE(readCell(link, 3).has_value());
  EXPECT_NEAR(readCell(link, 4).value_or(0), truth.cellVolts[3], 0.0005);
  testing::expectOnlyReads(sme);
}

}  // namespace
}  // namespace twk::multibrand
