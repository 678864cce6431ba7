/*
 * Checks how a single alert matrix frame turns into named active alerts. The alert table is first
 * compared with fixed counts; then frames built by matrixFrame go through
 * decodeTeslaServiceAlertMatrixLocked, and activeAlerts reads back what the rig's values hold.
 * Those values persist between the frames of one test, so the order of calls is part of each
 * scenario: a frame replaces the entries of its own page and leaves the other pages alone. The
 * remaining tests cover refused frames, a source without named alerts, the route through the
 * vehicle decoder and the info text.
 */
#include "tesla/alert_matrices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "link/decoded_values.h"
#include "sim/tesla/frame_pack.h"
#include "tesla/vehicle_decoder.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::FramePacker;
using std::chrono::milliseconds;
using testing::rigTime;
using testing::TeslaRig;

// Puts the page number in bits 0 to 3 and sets each listed bit. The numbers in bitsSet are
// positions in the whole frame, not alert numbers: alert 17 on page 0 is bit 20, because a page's
// first alert sits at bit 4. The ms offset lets a test tell which frame wrote an entry.
CANFrame matrixFrame(uint32_t id, int page, std::initializer_list<int> bitsSet, int ms = 0) {
  FramePacker p;
  p.bits(0, 4, page);
  for (int b : bitsSet) p.bits(b, 1, 1);
  return p.frame(id, rigTime(milliseconds(ms)));
}

std::set<std::string> activeAlerts(const DecodedValues& values) {
  std::set<std::string> out;
  for (const DecodedValue& v : values.snapshot()) {
    // The section alone decides, so entries a test stored by hand are returned as well.
    if (v.Section == "Alerty / DTC") out.insert(v.Name);
  }
  return out;
}

TEST(AlertTable, RowsFollowTheNumberingRule) {
  const auto& rows = teslaAlertDefinitions();
  ASSERT_EQ(rows.size(), 419u);
  std::map<std::pair<uint32_t, int>, int> perPage;
  std::set<std::string> names;
  for (const auto& r : rows) {
    perPage[{r.FrameID, r.Mux}]++;
    names.insert(std::string(r.Name));
    // The page takes bits 0 to 3, which leaves room for 60 alerts on a page.
    EXPECT_GE(r.Bit, 4);
    EXPECT_LE(r.Bit, 63);
  }
  // As many names as rows: no alert name appears twice.
  EXPECT_EQ(names.size(), 419u);
  // These add up to the 419 rows: 92 for 0x320, 70 for 0x31E, 89 for 0x3A4 and 168 for 0x340.
  // Adding or moving a row means changing the count here too.
  const std::map<std::pair<uint32_t, int>, int> want = {
      {{0x320, 0}, 29}, {{0x320, 1}, 24}, {{0x320, 2}, 39}, {{0x31E, 0}, 60}, {{0x31E, 1}, 10},
      {{0x3A4, 0}, 60}, {{0x3A4, 1}, 29}, {{0x340, 0}, 18}, {{0x340, 1}, 28}, {{0x340, 2}, 54},
      {{0x340, 3}, 51}, {{0x340, 4}, 17}};
  EXPECT_EQ(perPage, want);
  const auto sigs = teslaSignalsForMatrix(0x340, 4);
  // For alert 259, (259 - 1) / 60 gives page 4 and 4 + 258 % 60 gives bit 22. The next row does
  // not fit that sum: CP_a256 is found on page 1 at bit 13.
  EXPECT_EQ(sigs.at(22), "VCFRONT_a259_12vVoltageDropOnHighLoadCurrent");
  EXPECT_EQ(teslaSignalsForMatrix(0x31E, 1).at(13), "CP_a256_unused");
  EXPECT_EQ(teslaSignalsForMatrix(0x320, 0).at(20), "BMS_a017_SW_Brick_OV");
  EXPECT_TRUE(teslaSignalsForMatrix(0x3C0, 0).empty());
  EXPECT_EQ(teslaAlertMatrixSources().size(), 5u);
  EXPECT_EQ(teslaAlertMatrixSources().at(0x3C0), "VCRIGHT");
}

TEST(AlertMatrices, ScriptedSequence) {
  TeslaRig rig;
  DecodedValues& v = rig.values;
  // An entry from the signal map with a raw page name, and one on another page.
  v.set(DecodedValue{"Alerty / DTC", "BMS_RAW_m0_bit44", 1, "bool", rigTime()});
  v.set(DecodedValue{"Alerty / DTC", "BMS_RAW_m1_bit44", 1, "bool", rigTime()});

  // Page 0 with only bit 20: one alert.
  EXPECT_TRUE(decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 0, {20}, 10), v));
  EXPECT_EQ(activeAlerts(v), (std::set<std::string>{"BMS_a017_SW_Brick_OV", "BMS_RAW_m1_bit44"}));
  const DecodedValue* a = rig.alert("BMS_a017_SW_Brick_OV");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Value, 1);
  EXPECT_EQ(a->Unit, "active CAN");
  EXPECT_EQ(a->Time, rigTime(milliseconds(10)));

  // Pages 1 and 2, then page 0 with no bit: only page 0's entry goes. Page 1
  // takes its raw entry of the signal map with it.
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 1, {4 + (61 - 1) % 60}, 20), v);  // BMS_a061
  EXPECT_EQ(rig.alert("BMS_RAW_m1_bit44"), nullptr);
  // The bits come from the alert numbers: 180 gives 4 + 179 % 60 = 63, the last bit of the frame,
  // and 174 gives 4 + 173 % 60 = 57.
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 2, {4 + (180 - 1) % 60, 4 + (174 - 1) % 60}, 30), v);
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x31E, 1, {13}, 30), v);
  EXPECT_EQ(activeAlerts(v), (std::set<std::string>{"BMS_a017_SW_Brick_OV", "BMS_a061_robinBrickOverVoltage", "BMS_a180_SW_ECU_reset_blocked",
                                                    "BMS_a174_SW_Charge_Failure", "CP_a256_unused"}));
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 0, {}, 40), v);
  EXPECT_EQ(activeAlerts(v), (std::set<std::string>{"BMS_a061_robinBrickOverVoltage",
                                                    "BMS_a180_SW_ECU_reset_blocked", "BMS_a174_SW_Charge_Failure",
                                                    "CP_a256_unused"}));
  // Page 2 again with one bit left: the other disappears.
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 2, {4 + (174 - 1) % 60}, 50), v);
  EXPECT_EQ(rig.alert("BMS_a180_SW_ECU_reset_blocked"), nullptr);
  // An alert that stays set takes the time of the newer frame, 50 ms instead of 30.
  EXPECT_EQ(rig.alert("BMS_a174_SW_Charge_Failure")->Time, rigTime(milliseconds(50)));
  // An unnamed bit and the page bits publish nothing.
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 0, {4, 5, 6, 7}, 60), v);
  EXPECT_EQ(activeAlerts(v).size(), 3u);
}

// The short, sent and extended frames are all 0x320 page 0 without an alert bit. Decoding one
// would clear BMS_a017, so its survival shows that the refusal comes before any deletion.
TEST(AlertMatrices, RejectedFramesChangeNothing) {
  TeslaRig rig;
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 0, {20}), rig.values);
  CANFrame shortFrame = FramePacker(7).frame(0x320, rigTime());
  CANFrame tx = matrixFrame(0x320, 0, {});
  tx.Direction = FrameDirection::TX;
  CANFrame ext = matrixFrame(0x320, 0, {});
  ext.Extended = true;
  EXPECT_FALSE(decodeTeslaServiceAlertMatrixLocked(shortFrame, rig.values));
  EXPECT_FALSE(decodeTeslaServiceAlertMatrixLocked(tx, rig.values));
  EXPECT_FALSE(decodeTeslaServiceAlertMatrixLocked(ext, rig.values));
  EXPECT_FALSE(decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x321, 0, {}), rig.values));
  EXPECT_NE(rig.alert("BMS_a017_SW_Brick_OV"), nullptr);
}

TEST(AlertMatrices, VCRIGHTOnlyDeletesTheUIEntries) {
  TeslaRig rig;
  DecodedValues& v = rig.values;
  v.set(DecodedValue{"Alerty / DTC", "UI_a001_from_signal_map", 1, "bool", rigTime()});
  v.set(DecodedValue{"Alerty / DTC", "VCRIGHT_RAW_m0_x", 1, "bool", rigTime()});
  decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x320, 0, {20}), v);
  EXPECT_EQ(activeAlerts(v).size(), 2u);  // the UI entry went with this frame already
  EXPECT_EQ(rig.alert("UI_a001_from_signal_map"), nullptr);
  v.set(DecodedValue{"Alerty / DTC", "UI_a002", 1, "bool", rigTime()});
  // None of the three set bits has a name under 0x3C0, yet the frame counts as decoded: the call
  // returns true and removes both UI_a002 and the raw VCRIGHT entry.
  EXPECT_TRUE(decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x3C0, 0, {4, 20, 63}), v));
  EXPECT_EQ(activeAlerts(v), (std::set<std::string>{"BMS_a017_SW_Brick_OV"}));
  // Page 15: no rows, only the deletions.
  v.set(DecodedValue{"Alerty / DTC", "VCFRONT_RAW_m15_y", 1, "bool", rigTime()});
  EXPECT_TRUE(decodeTeslaServiceAlertMatrixLocked(matrixFrame(0x340, 15, {20, 40}), v));
  EXPECT_EQ(activeAlerts(v), (std::set<std::string>{"BMS_a017_SW_Brick_OV"}));
}

TEST(AlertMatrices, ReachedThroughTheVehicleDecoderOnEveryPlatform) {
  for (const char* platform : {"", "3Y", "SX"}) {
    TeslaRig rig;
    rig.bms.platform = platform;
    decodeTeslaVehicleVitalsFrameLocked(matrixFrame(0x340, 4, {22}), rig.ctx());
    EXPECT_NE(rig.alert("VCFRONT_a259_12vVoltageDropOnHighLoadCurrent"), nullptr) << platform;
  }
  // A frame the platform filter drops never reaches the matrices: none are on
  // a drop list, so only a sent frame shows it.
  TeslaRig rig;
  CANFrame tx = matrixFrame(0x340, 4, {22});
  tx.Direction = FrameDirection::TX;
  decodeTeslaVehicleVitalsFrameLocked(tx, rig.ctx());
  EXPECT_TRUE(rig.values.empty());
}

TEST(AlertMatrices, InfoTextPerLanguage) {
  // The lengths are bytes: the ą takes two in UTF-8, so 51 characters need 52. Language 7 has no
  // text of its own and gets that of language 0.
  EXPECT_EQ(teslaAlertsInfoText(0).substr(0, 52), "Tesla 3/Y: aktywne alerty serwisowe są odczytywane ");
  EXPECT_EQ(teslaAlertsInfoText(1).substr(0, 41), "Tesla 3/Y: active service alerts are read");
  EXPECT_EQ(teslaAlertsInfoText(7), teslaAlertsInfoText(0));
}

}  // namespace
}  // namespace twk
