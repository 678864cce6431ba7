// The Zoe battery-controller reads against the simulated controllers of both
// generations: replies fed to the decoder, and the frames on the bus shown to
// the generation detector and to the listening decoder as the router would.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "multibrand/renault_zoe.h"
#include "multibrand/tests/diagnostic_link.h"
#include "multibrand/tests/round_trip_support.h"
#include "multibrand/zoe_probe_detector.h"
#include "sim/brands/renault_zoe_lbc.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using sim::ZoePhase1LBC;
using sim::ZoePhase2LBC;
using testing::DiagnosticLink;
using testing::expectNear;

// The wire as the library sees it, stamped from the reply time on.
std::vector<Frame> framesOf(const DiagnosticLink& link) {
  std::vector<Frame> out;
  for (const CANFrame& f : link.wire()) {
    // The offset is the number of frames already collected, so the first frame gets the reply time
    // itself and the next ones follow 1 ms apart, in wire order.
    out.push_back(Frame{.Time = testing::replyTime() + std::chrono::milliseconds(out.size()), .ID = f.ID,
                        .Extended = f.Extended, .Data = std::vector<uint8_t>(f.Data.begin(), f.Data.end()),
                        .Direction = directionText(f.Direction)});
  }
  return out;
}

std::shared_ptr<RenaultZoeDecoder> roundTripDecoder() { return NewRenaultZoeDecoder(defaultRenaultZoeProfile()).value; }

// Runs in two stages: the test first hands the replies straight to a decoder and compares its
// snapshot with the simulated pack, then replays the recorded wire frames to the detector and to a
// second decoder.
TEST(RenaultZoeRoundTrip, Phase1SnapshotEqualsTheTruth) {
  const sim::BatteryTruth truth = sim::samplePack(96, 24);
  ZoePhase1LBC lbc(truth);
  DiagnosticLink link(lbc, ZoePhase1LBC::RequestID, ZoePhase1LBC::ResponseID);
  const auto d = roundTripDecoder();
  int decoded = 0;
  // The order matters: 0x01 and 0x03 both supply SOC and the later one wins, so swapping them
  // would change which value the SOC check sees.
  for (uint8_t group : {0x01, 0x03, 0x04, 0x41}) {
    const auto reply = link.query(testing::lbcRequest(group), 1500ms);
    ASSERT_TRUE(reply) << int(group);
    decoded += d->ApplyZoePhase1Payload(group, *reply, testing::replyTime()) ? 1 : 0;
  }
  EXPECT_EQ(decoded, 4);
  const BatterySnapshot s = d->Snapshot();
  EXPECT_EQ(s.Platform, "Renault Zoe Phase 1 — ZE20/ZE40");
  expectNear(s.SOC, truth.soc, 0.01, "SOC");  // group 0x03 comes after 0x01
  expectNear(s.PackCurrent, truth.packAmps, 0.1, "pack current");
  expectNear(s.ChargeLimit, truth.chargeLimitKW, 0.01, "charge limit");
  expectNear(s.DischargeLimit, truth.dischargeLimitKW, 0.01, "discharge limit");
  expectNear(s.IsolationMOhm, lbc.isolationMOhm, 0.0001, "isolation");
  EXPECT_EQ(s.ContactorState.Value, truth.contactorState);
  const auto [lo, hi] = std::minmax_element(truth.cellVolts.begin(), truth.cellVolts.end());
  expectNear(s.ManufacturerValues.at("Maximum cell voltage"), *hi, 0.01, "maximum cell");
  expectNear(s.ManufacturerValues.at("Minimum cell voltage"), *lo, 0.01, "minimum cell");
  ASSERT_EQ(s.CellVoltages.size(), 96u);
  // Half of a 1 mV step is the largest rounding error a cell may show; the 1e-9 absorbs
  // floating-point noise at the edge.
  for (std::size_t i = 0; i < 96; ++i) EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.0005 + 1e-9);
  ASSERT_EQ(s.Temperatures.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_NEAR(s.Temperatures[i].Value, truth.temperatures[i], 0.5);
  // The minimum is credited to service 0x21, group 0x04, which shows which of the four replies it
  // was taken from.
  EXPECT_EQ(s.MinTemperature.Source, "CanZE LBC Phase1 / 0x2104");
  // This also fails when the controller recorded no request at all, so an empty log can't pass as
  // read-only.
  testing::expectOnlyReads(lbc);

  // The same bus, watched: the detector confirms Phase 1 from the replies to
  // two armed groups, and the listening decoder counts requests as sent.
  ZoeProbeDetector detector;
  // Both probes are armed before any frame is replayed, and at the same reply time from which
  // framesOf() stamps the frames, so the replay starts exactly at the arming time.
  for (uint16_t group : {0x01, 0x03}) {
    detector.Arm({ZoePhase1, ZoePhase1LBC::RequestID, ZoePhase1LBC::ResponseID, 0x21, group, "LBC"}, testing::replyTime(), 4s);
  }
  // A fresh decoder is needed because the first one was filled through ApplyZoePhase1Payload; the
  // counts checked below must come from observed frames only.
  const auto listener = roundTripDecoder();
  for (const Frame& f : framesOf(link)) {
    detector.Observe(f);
    listener->Observe(f);
  }
  const auto [detection, confirmed] = detector.Result();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(detection.EvidenceDIDs, (std::vector<uint16_t>{0x01, 0x03}));
  EXPECT_EQ(detection.RequestID, ZoePhase1LBC::RequestID);
  const struct DiscoveryReport report = listener->DiscoveryReport();
  // The wire carries just the request and the response identifier, hence two rows, with the
  // request row first.
  ASSERT_EQ(report.Stats.size(), 2u);
  EXPECT_EQ(report.Stats[0].ID, ZoePhase1LBC::RequestID);
  EXPECT_EQ(report.Stats[0].RXCount, 0);
  EXPECT_GE(report.Stats[0].TXCount, 4);  // four requests and the flow controls
  EXPECT_EQ(report.Stats[1].TXCount, 0);
}

TEST(RenaultZoeRoundTrip, Phase2SnapshotEqualsTheTruth) {
  const sim::BatteryTruth truth = sim::samplePack(96, 4);
  ZoePhase2LBC lbc(truth);
  DiagnosticLink link(lbc, ZoePhase2LBC::RequestID, ZoePhase2LBC::ResponseID);
  const auto d = roundTripDecoder();
  // Eleven pack-level identifiers plus one for each of the 96 cells make 107 reads, and each of
  // them has to decode.
  std::vector<uint16_t> dids = {0x9001, 0x9002, 0x9003, 0x9005, 0x900D, 0x900E, 0x900F, 0x9012, 0x9013, 0x9014, 0x9018};
  for (int n = 1; n <= 96; ++n) dids.push_back(ZoePhase2LBC::cellDID(n));
  int decoded = 0;
  for (uint16_t did : dids) {
    const auto reply = link.query(testing::udsRequest(did), 1500ms, testing::positiveDID(did));
    ASSERT_TRUE(reply) << std::hex << did;
    decoded += d->ApplyZoePhase2Payload(did, *reply, testing::replyTime()) ? 1 : 0;
  }
  EXPECT_EQ(decoded, static_cast<int>(dids.size()));
  // Cell identifiers aren't contiguous. Counting on from cell 32 at 0x9041, cell 219 would be 187
  // further at 0x90FC, yet it is at 0x9102, so six numbers in between are skipped. Both cells are
  // checked here because the loop above stops at 96 and can't reach the second.
  EXPECT_EQ(ZoePhase2LBC::cellDID(32), 0x9041);
  EXPECT_EQ(ZoePhase2LBC::cellDID(219), 0x9102);

  const BatterySnapshot s = d->Snapshot();
  EXPECT_EQ(s.Platform, "Renault Zoe Phase 2 — ZE50");
  expectNear(s.SOC, truth.soc, 0.01, "SOC");
  expectNear(s.ManufacturerValues.at("USOC"), truth.displaySOC, 0.01, "USOC");
  expectNear(s.SOH, truth.soh, 0.01, "SOH");
  expectNear(s.PackVoltage, truth.packVolts, 0.1, "pack voltage");
  expectNear(s.PackCurrent, truth.packAmps, 0.025, "pack current");
  expectNear(s.RegenLimit, truth.regenLimitKW, 0.01, "regen limit");
  expectNear(s.DischargeLimit, truth.dischargeLimitKW, 0.01, "discharge limit");
  expectNear(s.ChargeLimit, truth.chargeLimitKW, 0.01, "charge limit");
  // Divided by 4 because samplePack was asked for four temperatures; change both together.
  const double mean = std::accumulate(truth.temperatures.begin(), truth.temperatures.end(), 0.0) / 4;
  expectNear(s.ManufacturerValues.at("Average temperature"), mean, 0.0625, "average temperature");
  const auto [lo, hi] = std::minmax_element(truth.temperatures.begin(), truth.temperatures.end());
  expectNear(s.MinTemperature, *lo, 0.0625, "minimum temperature");
  expectNear(s.MaxTemperature, *hi, 0.0625, "maximum temperature");
  // Power is compared with the product of the decoded voltage and current, not with the truth,
  // because both factors already carry rounding. The division by 1000 turns watts into kilowatts.
  EXPECT_NEAR(s.PackPower.Value, s.PackVoltage.Value * s.PackCurrent.Value / 1000, 1e-9);
  ASSERT_EQ(s.CellVoltages.size(), 96u);
  for (std::size_t i = 0; i < 96; ++i) {
    EXPECT_EQ(s.CellVoltages[i].Index, static_cast<int32_t>(i + 1));
    // The step is 1/1024 V, so a cell may be off by about 0.49 mV.
    EXPECT_NEAR(s.CellVoltages[i].Value, truth.cellVolts[i], 0.000976563 / 2 + 1e-9);
  }
  testing::expectOnlyReads(lbc);

  ZoeProbeDetector detector;
  // A Phase 1 probe is armed as well, but this bus carries only Phase 2 traffic, so the detector
  // has to choose the generation that answered and list only its two identifiers as evidence.
  detector.Arm({ZoePhase1, ZoePhase1LBC::RequestID, ZoePhase1LBC::ResponseID, 0x21, 0x01, "LBC"}, testing::replyTime(), 4s);
  detector.Arm({ZoePhase2, ZoePhase2LBC::RequestID, ZoePhase2LBC::ResponseID, 0x22, 0x9001, "SOC"}, testing::replyTime(), 4s);
  detector.Arm({ZoePhase2, ZoePhase2LBC::RequestID, ZoePhase2LBC::ResponseID, 0x22, 0x9005, "voltage"}, testing::replyTime(), 4s);
  for (const Frame& f : framesOf(link)) detector.Observe(f);
  const auto [detection, confirmed] = detector.Result();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(detection.Generation, ZoePhase2);
  EXPECT_EQ(detection.EvidenceDIDs, (std::vector<uint16_t>{0x9001, 0x9005}));
}

TEST(RenaultZoeRoundTrip, ControllerFaultsStoreNothing) {
  const sim::BatteryTruth truth = sim::samplePack(96, 4);
  ZoePhase2LBC lbc(truth);
  // The script is keyed by the request bytes: service 0x22 followed by the identifier, high byte
  // first.
  lbc.script({0x22, 0x90, 0x01}, sim::ReplyScript::negative(0x31));
  lbc.script({0x22, 0x90, 0x05}, sim::ReplyScript::pending(2, 100ms));
  DiagnosticLink link(lbc, ZoePhase2LBC::RequestID, ZoePhase2LBC::ResponseID);
  const auto d = roundTripDecoder();
  // A negative reply still comes back from the link as a reply, so it is the decoder's false
  // return that keeps it out of the snapshot.
  const auto negative = link.query(testing::udsRequest(0x9001), 500ms);
  ASSERT_TRUE(negative);
  EXPECT_FALSE(d->ApplyZoePhase2Payload(0x9001, *negative, testing::replyTime()));
  // The link has to wait past the pending answers and return the final one, because only that
  // carries a voltage the decoder can accept.
  const auto pending = link.query(testing::udsRequest(0x9005), 1500ms);
  ASSERT_TRUE(pending);
  EXPECT_TRUE(d->ApplyZoePhase2Payload(0x9005, *pending, testing::replyTime()));
  const BatterySnapshot s = d->Snapshot();
  // The refused read leaves SOC invalid without blocking the voltage read that follows on the same
  // decoder.
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_TRUE(s.PackVoltage.Valid);
  testing::expectOnlyReads(lbc);
}

}  // namespace
}  // namespace twk::multibrand
