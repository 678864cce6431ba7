// The Porsche Taycan reader's requests against the simulated J1 controller.
#include <gtest/gtest.h>

#include <algorithm>

#include "multibrand/porsche_taycan.h"
#include "multibrand/tests/diagnostic_link.h"
#include "multibrand/tests/round_trip_support.h"
#include "sim/brands/porsche_taycan_bms.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using sim::PorscheTaycanBMS;
using testing::DiagnosticLink;
using testing::expectNear;

// Reads identifiers one at a time and counts the replies the decoder accepted. It holds
// references, so the link and the decoder must outlive it.
struct Walker {
  DiagnosticLink& link;
  PorscheTaycanDecoder& decoder;
  int decoded = 0;
  void walk(std::initializer_list<uint16_t> dids, std::chrono::milliseconds timeout) {
    for (uint16_t did : dids) read(did, timeout);
  }
  void read(uint16_t did, std::chrono::milliseconds timeout) {
    if (auto reply = link.query(testing::udsRequest(did), timeout, testing::positiveDID(did))) {
      decoded += decoder.ApplyDID(did, *reply, testing::replyTime()) ? 1 : 0;
    }
    // The pause follows a failed read too, so the spacing of requests doesn't depend on the
    // outcome.
    link.idle(35ms);
  }
};

TEST(PorscheTaycanRoundTrip, SnapshotEqualsTheTruth) {
  sim::BatteryTruth truth = sim::samplePack(198, 106);
  truth.temperatures[40] = 31.0;  // the hottest sensor, reported by the controller itself
  PorscheTaycanBMS bms(truth);
  DiagnosticLink link(bms, PorscheTaycanBMS::RequestID, PorscheTaycanBMS::ResponseID);
  PorscheTaycanDecoder decoder;
  Walker w{link, decoder};
  // The two start walks, then the rotating module series until all 33 were read.
  w.walk({0x028C, 0x1801, 0x1802, 0x180C, 0x180D, 0x180E, 0x1810, 0x1E0E, 0x1E0F, 0x1E10, 0x1E33, 0x1E34, 0x1E3B}, 1600ms);
  w.walk({0x1E1B, 0x1E1C}, 1600ms);
  // With c from 1 to 33 this asks for 0x1850 to 0x1870, six cells a module, which gives the 198
  // cells.
  for (int c = 1; c <= 33; ++c) w.read(uint16_t(0x184F + c), 2200ms);
  w.walk({0x180C, 0x180D, 0x180E, 0x180F, 0x1810, 0x181C, 0x181D, 0x1E0E, 0x1E0F, 0x1E10}, 1800ms);
  // These are 0x1821 to 0x1841 with three sensors apiece. Their 99 values and the seven single
  // sensors at 0x180C to 0x1810, 0x181C and 0x181D make up the 106.
  for (int c = 1; c <= 33; ++c) w.read(uint16_t(0x1820 + c), 1800ms);
  // Seven identifiers occur in both the first and the last walk call and count twice here, since a
  // repeated read is accepted again.
  EXPECT_EQ(w.decoded, 13 + 2 + 33 + 10 + 33);

  const BatterySnapshot s = decoder.Snapshot();
  expectNear(s.SOC, truth.soc, 1, "SOC");
  expectNear(s.PackVoltage, truth.packVolts, 0.1, "pack voltage");
  // 2.56 A is one raw step of the current.
  expectNear(s.PackCurrent, truth.packAmps, 2.56, "pack current");
  ASSERT_EQ(s.CellVoltages.size(), 198u);
  for (std::size_t i = 0; i < 198; ++i) {
    EXPECT_EQ(s.CellVoltages[i].Index, int(i + 1));
    // Cells come in steps of 0.1 mV, so rounding costs at most half a step, 0.00005 V; the 1e-9
    // leaves room for floating-point error.
    EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.00005 + 1e-9);
  }
  ASSERT_EQ(s.Temperatures.size(), 106u);
  for (std::size_t i = 0; i < 106; ++i) {
    EXPECT_EQ(s.Temperatures[i].Index, int(i + 1));
    EXPECT_NEAR(s.Temperatures[i].Value, truth.temperatures[i], 0.5) << i;
  }
  const auto [lo, hi] = std::minmax_element(truth.temperatures.begin(), truth.temperatures.end());
  expectNear(s.MaxTemperature, *hi, 1, "max temperature");
  expectNear(s.MinTemperature, *lo, 1, "min temperature");
  EXPECT_EQ(s.MaxTemperature.Source, "Porsche Taycan BMS UDS 0x1E0E");
  // The index counts from one, so temperatures[40] is sensor 41.
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Battery temperature maximum index").Value, 41);
  // The first of equal extremes gives the index.
  const auto cellLo = std::min_element(truth.cellVolts.begin(), truth.cellVolts.end());
  const auto cellHi = std::max_element(truth.cellVolts.begin(), truth.cellVolts.end());
  EXPECT_NEAR(s.ManufacturerValues.at("Cell voltage minimum").Value, *cellLo, 0.00005 + 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Cell voltage maximum").Value, *cellHi, 0.00005 + 1e-9);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Cell voltage maximum index").Value, double(cellHi - truth.cellVolts.begin() + 1));
  // The current limits become power through the pack voltage (1 A steps).
  EXPECT_NEAR(s.ChargeLimit.Value, truth.chargeLimitKW, s.PackVoltage.Value / 1000);
  // The tolerance is one amp at the pack voltage, for instance 0.8 kW at 800 V.
  EXPECT_NEAR(s.DischargeLimit.Value, truth.dischargeLimitKW, s.PackVoltage.Value / 1000);
  testing::expectOnlyReads(bms);
}

// One read goes unanswered, one is delayed and one is refused before a normal one, to show that a
// failure costs only its own values.
TEST(PorscheTaycanRoundTrip, RejectedAndMissingReplies) {
  const sim::BatteryTruth truth = sim::samplePack(198, 106);
  PorscheTaycanBMS bms(truth);
  bms.script({0x22, 0x18, 0x50}, sim::ReplyScript::negative(0x31));
  bms.script({0x22, 0x18, 0x01}, sim::ReplyScript::pending(1, 500ms));
  bms.script({0x22, 0x02, 0x8C}, sim::ReplyScript::silent());
  DiagnosticLink link(bms, PorscheTaycanBMS::RequestID, PorscheTaycanBMS::ResponseID);
  PorscheTaycanDecoder decoder;
  Walker w{link, decoder};
  w.walk({0x028C, 0x1801, 0x1850, 0x1851}, 1600ms);
  // The two are 0x1801, whose final reply follows the pending one, and 0x1851.
  EXPECT_EQ(w.decoded, 2);
  const BatterySnapshot s = decoder.Snapshot();
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_TRUE(s.PackVoltage.Valid);
  ASSERT_EQ(s.CellVoltages.size(), 6u);
  // Cell numbers come from the identifier, not from the order of arrival: 0x1851 is the second
  // module and starts at 1 * 6 + 1 = 7 although the first is missing.
  EXPECT_EQ(s.CellVoltages.front().Index, 7);
  testing::expectOnlyReads(bms);
}

}  // namespace
}  // namespace twk::multibrand
