/*
 * Feeds hand-built 0x401 and 0x6F2 frames to decodeTeslaBMSFrameLocked and checks when the number
 * of voltage groups becomes a committed count. The helpers build single frames or whole passes,
 * the decoder keeps its sequence state in rig.bms, and the tests read that state and the published
 * values back. Frame order matters: a pass has to begin at multiplexer 0 and run without a gap,
 * and a 0x401 pass made only of full frames stays open until the next multiplexer 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "sim/tesla/frame_pack.h"
#include "tesla/bms_decoder.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::FramePacker;
using std::chrono::milliseconds;
using testing::rigTime;
using testing::TeslaRig;

// A 0x401 frame: multiplexer, status and up to three raw voltages (0.1 mV).
CANFrame frame401(int mux, int status, std::vector<uint16_t> raw, milliseconds at = {}) {
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(mux)).byte(1, static_cast<uint8_t>(status));
  // Voltage i sits in bytes 2 + 2i and 3 + 2i, so three of them end at byte 7 and fill the frame.
  for (std::size_t i = 0; i < raw.size(); ++i) p.u16(2 + 2 * static_cast<int>(i), raw[i]);
  return p.frame(0x401, rigTime(at));
}

// Voltage of group index n in the fixtures: 3.700 V plus n tenths of a millivolt.
uint16_t rawOf(int n) { return static_cast<uint16_t>(37000 + n); }

// One pass of a pack with `groups` groups: full frames with status 42, and a
// last frame with status 2 or 10 when the count is not a multiple of three.
void pass401(TeslaRig& rig, int groups, milliseconds& t) {
  // 98 groups give 32 full frames and a rest of 2, sent as multiplexer 32 with status 10; 106 give
  // 35 and a rest of 1, sent as multiplexer 35 with status 2; 96 leave no rest.
  const int full = groups / 3, rest = groups % 3;
  for (int m = 0; m < full; ++m) {
    decodeTeslaBMSFrameLocked(frame401(m, 42, {rawOf(3 * m), rawOf(3 * m + 1), rawOf(3 * m + 2)}, t), rig.ctx());
    t += milliseconds(10);
  }
  if (rest == 1) decodeTeslaBMSFrameLocked(frame401(full, 2, {rawOf(3 * full)}, t), rig.ctx());
  if (rest == 2) decodeTeslaBMSFrameLocked(frame401(full, 10, {rawOf(3 * full), rawOf(3 * full + 1)}, t), rig.ctx());
  t += milliseconds(10);
}

// The multiplexer 0 that ends a pass of full frames.
void mux0(TeslaRig& rig, milliseconds& t) {
  decodeTeslaBMSFrameLocked(frame401(0, 42, {rawOf(0), rawOf(1), rawOf(2)}, t), rig.ctx());
  t += milliseconds(10);
}

TEST(CellGroups401, NinetySixGroupsCommitAtTheNextMultiplexerZero) {
  TeslaRig rig;
  milliseconds t{};
  pass401(rig, 96, t);
  // Multiplexer 31 is not the end yet, since a multiplexer 32 could still follow; brickCount
  // already shows the highest group seen.
  EXPECT_EQ(rig.bms.brickCommittedCount, 0);
  EXPECT_EQ(rig.bms.brickCount, 96);
  mux0(rig, t);
  EXPECT_EQ(rig.bms.brickCommittedCount, 96);
  EXPECT_EQ(rig.bms.brickStableCount, 96);
  ASSERT_NE(rig.hv("Liczba grup napięciowych"), nullptr);
  EXPECT_DOUBLE_EQ(rig.hv("Liczba grup napięciowych")->Value, 96.0);
  EXPECT_DOUBLE_EQ(rig.bms.brickCommittedVoltages[95], 3.7095);
  EXPECT_DOUBLE_EQ(rig.hv("Grupa G096")->Value, 3.7095);
  EXPECT_EQ(rig.hv("Grupa G096")->Unit, "V");
  EXPECT_EQ(rig.bms.platform, "3Y");
  EXPECT_EQ(rig.bms.platformSource, "0x401");
  EXPECT_EQ(rig.rx401.load(), 33u);
}

TEST(CellGroups401, ShortLastFrameEndsThePass) {
  struct Case {
    int groups;
  } cases[] = {{98}, {106}};
  for (const Case& c : cases) {
    TeslaRig rig;
    milliseconds t{};
    pass401(rig, c.groups, t);
    EXPECT_EQ(rig.bms.brickCommittedCount, c.groups);
    // The short frame closes the pass itself, so the sequence is idle again without a further
    // multiplexer 0.
    EXPECT_EQ(rig.bms.brickLastMux, -1);
    EXPECT_FALSE(rig.bms.brickSequenceStarted);
    EXPECT_DOUBLE_EQ(rig.hv("Liczba grup napięciowych")->Value, c.groups);
  }
}

TEST(CellGroups401, ChangedCountNeedsThreeOffersInARow) {
  TeslaRig rig;
  milliseconds t{};
  pass401(rig, 96, t);
  mux0(rig, t);
  ASSERT_EQ(rig.bms.brickCommittedCount, 96);
  // 98, 96, 98, 98: the 96 clears the candidate, so 98 is not committed.
  for (int groups : {98, 96, 98, 98}) {
    t = {};
    if (groups == 96) {
      pass401(rig, 96, t);
      mux0(rig, t);
    } else {
      pass401(rig, 98, t);
      mux0(rig, t);  // starts the next pass
    }
  }
  // The first 98 scored one hit and the 96 wiped it, so the last two passes make 2; the pass below
  // is the third and commits.
  EXPECT_EQ(rig.bms.brickCommittedCount, 96);
  EXPECT_EQ(rig.bms.brickCountCandidate, 98);
  EXPECT_EQ(rig.bms.brickCountCandidateHits, 2);
  t = {};
  pass401(rig, 98, t);
  EXPECT_EQ(rig.bms.brickCommittedCount, 98);
  EXPECT_EQ(rig.bms.brickCountCandidate, 0);
}

TEST(CellGroups401, NinetyThreeGroupsAreOfferedButNeverCommitted) {
  TeslaRig rig;
  milliseconds t{};
  // 96 was committed on its first offer and a changed count on its third, so four passes would
  // show a commit under either rule.
  for (int pass = 0; pass < 4; ++pass) {
    pass401(rig, 93, t);  // multiplexers 0..30, all status 42
    mux0(rig, t);
  }
  EXPECT_EQ(rig.bms.brickCommittedCount, 0);
  EXPECT_EQ(rig.bms.brickCount, 93);
}

TEST(CellGroups401, MissedMultiplexerDoesNotCommit) {
  TeslaRig rig;
  milliseconds t{};
  for (int m = 0; m < 32; ++m) {
    // Multiplexer 17 carries group indexes 51 to 53; leaving it out breaks the run although
    // multiplexer 31 still arrives.
    if (m == 17) continue;
    decodeTeslaBMSFrameLocked(frame401(m, 42, {rawOf(3 * m), rawOf(3 * m + 1), rawOf(3 * m + 2)}), rig.ctx());
  }
  mux0(rig, t);
  EXPECT_EQ(rig.bms.brickCommittedCount, 0);
}

TEST(CellGroups401, UnknownStatusOnlyStoresTheFlagByte) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(frame401(4, 7, {37000, 37000, 37000}), rig.ctx());
  EXPECT_EQ(rig.bms.brickFlags[4], 7);
  EXPECT_EQ(rig.bms.platform, "");
  // Neither the unknown status nor, below, multiplexer 37 counts as a 0x401 reception, while
  // idCounts goes up for both frames.
  EXPECT_EQ(rig.rx401.load(), 0u);
  EXPECT_EQ(rig.bms.brickVoltages[12], 0.0);
  decodeTeslaBMSFrameLocked(frame401(37, 42, {37000, 37000, 37000}), rig.ctx());
  EXPECT_EQ(rig.rx401.load(), 0u);
  EXPECT_EQ(rig.bms.idCounts[0x401], 2u);
}

TEST(CellGroups401, InvalidVoltageBlocksTheCommit) {
  // Group index 10 reads 1.4999 V: skipped, and it never had a valid value.
  TeslaRig fresh;
  milliseconds t{};
  for (int m = 0; m < 32; ++m) {
    std::vector<uint16_t> raw{rawOf(3 * m), rawOf(3 * m + 1), rawOf(3 * m + 2)};
    // Multiplexer 3 covers indexes 9 to 11, so raw[1] is index 10, published as G011.
    if (m == 3) raw[1] = 14999;
    decodeTeslaBMSFrameLocked(frame401(m, 42, raw, t), fresh.ctx());
  }
  mux0(fresh, t);
  EXPECT_EQ(fresh.bms.brickCommittedCount, 0);
  EXPECT_EQ(fresh.bms.brickVoltages[10], 0.0);
  EXPECT_EQ(fresh.hv("Grupa G011"), nullptr);
  // 5.0000 V is still valid.
  decodeTeslaBMSFrameLocked(frame401(3, 42, {rawOf(9), 50000, rawOf(11)}, t), fresh.ctx());
  EXPECT_DOUBLE_EQ(fresh.bms.brickVoltages[10], 5.0);
}

TEST(CellGroups401, CommittedSnapshotFollowsItsGroups) {
  TeslaRig rig;
  milliseconds t{};
  pass401(rig, 96, t);
  mux0(rig, t);
  ASSERT_EQ(rig.bms.brickCommittedCount, 96);
  // After the commit a single frame refreshes the committed copy at once, with its time; no new
  // pass is needed.
  decodeTeslaBMSFrameLocked(frame401(3, 42, {rawOf(9), 36000, rawOf(11)}, t), rig.ctx());
  EXPECT_DOUBLE_EQ(rig.bms.brickCommittedVoltages[10], 3.6);
  EXPECT_EQ(rig.bms.brickCommittedSeen[10], rigTime(t));
  decodeTeslaBMSFrameLocked(frame401(33, 42, {36000, 36000, 36000}, t), rig.ctx());  // groups 100..102
  // Index 99 lies past the 96 committed groups, so only the live array and brickCount take it.
  EXPECT_DOUBLE_EQ(rig.bms.brickVoltages[99], 3.6);
  EXPECT_EQ(rig.bms.brickCommittedVoltages[99], 0.0);
  EXPECT_EQ(rig.bms.brickCount, 102);
}

CANFrame frame6F2(int mux, std::array<int, 4> raw) {
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(mux));
  // Four 14-bit fields start at bits 8, 22, 36 and 50 and end exactly at bit 64.
  for (int j = 0; j < 4; ++j) p.bits(8 + 14 * j, 14, raw[static_cast<std::size_t>(j)]);
  return p.frame(0x6F2, rigTime());
}

TEST(CellGroups6F2, FullPassOffersNinetySix) {
  TeslaRig rig;
  for (int m = 0; m < 24; ++m) decodeTeslaBMSFrameLocked(frame6F2(m, {12000, 12001, 12002, 12003}), rig.ctx());
  EXPECT_EQ(rig.bms.brickCommittedCount, 96);
  // Multiplexer 23 completes 24 x 4 groups and commits without another multiplexer 0; raw 12001 x
  // 0.000305 is 3.660305 V.
  EXPECT_DOUBLE_EQ(rig.bms.brickCommittedVoltages[1], 3.660305);
  EXPECT_EQ(rig.bms.platform, "SX");
  EXPECT_EQ(rig.bms.platformSource, "0x6F2");
  EXPECT_EQ(rig.rx6F2.load(), 24u);
  EXPECT_FALSE(rig.bms.sxSequenceStarted);
}

TEST(CellGroups6F2, PassStartingLateOffersNothing) {
  TeslaRig rig;
  // Reaching multiplexer 23 is not enough: without a multiplexer 0 at the start the pass is not
  // offered. The complete pass after it is unaffected.
  for (int m = 5; m < 24; ++m) decodeTeslaBMSFrameLocked(frame6F2(m, {12000, 12000, 12000, 12000}), rig.ctx());
  EXPECT_EQ(rig.bms.brickCommittedCount, 0);
  for (int m = 0; m < 24; ++m) decodeTeslaBMSFrameLocked(frame6F2(m, {12000, 12000, 12000, 12000}), rig.ctx());
  EXPECT_EQ(rig.bms.brickCommittedCount, 96);
}

TEST(CellGroups6F2, PlatformOnlyFromAFrameWithGroups) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(frame6F2(24, {12000, 12000, 12000, 12000}), rig.ctx());
  EXPECT_EQ(rig.bms.platform, "");
  decodeTeslaBMSFrameLocked(frame6F2(3, {0, 100, 4000, 4918}), rig.ctx());  // 4918 x 0.000305 = 1.49999 V
  EXPECT_EQ(rig.bms.platform, "");
  // Unlike rx401, this counter also rises for frames that yield no group: multiplexer 24, and one
  // whose four readings are all too low.
  EXPECT_EQ(rig.rx6F2.load(), 2u);
  decodeTeslaBMSFrameLocked(frame6F2(3, {0, 100, 4000, 4919}), rig.ctx());  // 1.500295 V
  EXPECT_EQ(rig.bms.platform, "SX");
  EXPECT_DOUBLE_EQ(rig.bms.brickVoltages[15], 1.500295);
}

}  // namespace
}  // namespace twk
