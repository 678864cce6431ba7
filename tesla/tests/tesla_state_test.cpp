/*
 * Checks how the record of the connected car learns its identity, and when that identity or the
 * measurements under it are thrown away. A frame or a VIN names a platform, a ranking of sources
 * decides which origin is remembered, and replacing a known platform clears what was gathered for
 * the old car. A changed VIN first has to pass through a candidate. Several tests work on a
 * private rig, but platformUIKey, batteryCellCount, teslaBMS, vehicleVitals and the frame counters
 * are process-wide, so a value left in them is visible to the next test in the same run.
 */
#include "tesla/tesla_state.h"

#include <gtest/gtest.h>

#include <chrono>

#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/view/battery_page.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using std::chrono::milliseconds;
using testing::rigTime;
using testing::TeslaRig;

// Fills a few fields of every kind so that a reset has something to clear.
void fillRecords(TeslaRig& rig) {
  // The id count and the last frame time survive a measurement reset, while the other bms fields
  // filled below must return to their defaults. One fill therefore serves both halves of that
  // rule.
  rig.bms.idCounts[0x132] = 5;
  rig.bms.lastKnownFrame = rigTime();
  rig.bms.packVoltage = 400;
  rig.bms.havePackVA = true;
  rig.bms.brickVoltages[10] = 3.9;
  rig.bms.brickCommittedCount = 96;
  rig.bms.brickLastMux = 12;
  rig.bms.energyFormatNew = true;
  rig.bms.energyNewMux0Candidate = true;
  rig.vitals.odometerKm = 12345;
  rig.vitals.haveOdometer = true;
  // Two values under different groups, so that an empty store after a platform change proves the
  // whole store was cleared and not just the decoder's own group.
  rig.values.set(rig.values.intern("Bateria HV", "SOC UI"), 50, "%", rigTime());
  rig.values.set(rig.values.intern("User", "signal"), 1, "", rigTime());
}

TEST(TeslaPlatform, KnownPlatformIsReplacedOnlyByVIN) {
  TeslaRig rig;
  // The return value tells whether a known platform was replaced. Filling an empty record replaces
  // nothing, so it returns false although the platform is taken.
  EXPECT_FALSE(setTeslaPlatformLocked("3Y", "0x401", rig.ctx()));
  EXPECT_EQ(rig.bms.platform, "3Y");
  EXPECT_EQ(rig.bms.platformSource, "0x401");
  fillRecords(rig);
  // This key is a global outside the rig. It has to be set by hand here, or the check for an empty
  // key further down would prove nothing.
  platformUIKey = "TESLA_3Y";

  // A frame that contradicts the known platform is refused as a whole: the platform stays and the
  // measurements are not reset. Otherwise one stray frame could wipe a running session.
  EXPECT_FALSE(setTeslaPlatformLocked("SX", "0x6F2", rig.ctx()));
  EXPECT_EQ(rig.bms.platform, "3Y");
  EXPECT_TRUE(rig.bms.havePackVA);

  EXPECT_TRUE(setTeslaPlatformLocked("SX", "VIN", rig.ctx()));
  EXPECT_EQ(rig.bms.platform, "SX");
  EXPECT_EQ(rig.bms.platformSource, "VIN");
  EXPECT_FALSE(rig.bms.havePackVA);
  EXPECT_EQ(rig.bms.brickVoltages[10], 0.0);
  // The cleared value is -1, not 0, so a reset that merely zeroes the record would fail here.
  EXPECT_EQ(rig.bms.brickLastMux, -1);
  EXPECT_FALSE(rig.bms.energyFormatNew);
  EXPECT_FALSE(rig.bms.energyNewMux0Candidate);
  EXPECT_FALSE(rig.vitals.haveOdometer);
  EXPECT_TRUE(rig.values.empty());  // signal-map values included
  EXPECT_TRUE(platformUIKey.empty());
  EXPECT_EQ(rig.bms.idCounts[0x132], 5u);  // the measurement reset keeps the counts
  EXPECT_EQ(rig.bms.lastKnownFrame, rigTime());
}

TEST(TeslaPlatform, SourcePriorities) {
  // Steps of one case run in order on the same record, and wantSource is what must be remembered
  // after that step. The platform text is matched exactly, so "3y" and "" change nothing even when
  // they come with the top source.
  struct Step {
    const char* platform;
    const char* source;
    const char* wantSource;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"VIN stays against a cell-group frame", {{"3Y", "VIN", "VIN"}, {"3Y", "0x401", "VIN"}}},
      {"after a manual profile the cell-group frame takes over",
       {{"3Y", "MANUAL PROFILE", "MANUAL PROFILE"}, {"3Y", "0x401", "0x401"}}},
      {"an empty source keeps the old one", {{"SX", "0x6F2", "0x6F2"}, {"SX", "", "0x6F2"}}},
      {"an empty source on an empty record", {{"3Y", "", ""}, {"3Y", "0x401", "0x401"}}},
      {"equal priority takes over", {{"3Y", "0x405", "0x405"}, {"3Y", "0x538", "0x538"}}},
      {"lower priority does not", {{"3Y", "0x405", "0x405"}, {"3Y", "0x401", "0x405"}}},
      {"VIN always takes over", {{"3Y", "0x401", "0x401"}, {"3Y", "VIN", "VIN"}}},
      {"other texts are ignored", {{"3Y", "0x401", "0x401"}, {"3y", "VIN", "0x401"}, {"", "VIN", "0x401"}}},
  };
  for (const Case& c : cases) {
    TeslaRig rig;
    for (const Step& s : c.steps) {
      // The result is ignored because no case moves from one known platform to another, so just
      // the remembered source is of interest.
      setTeslaPlatformLocked(s.platform, s.source, rig.ctx());
      EXPECT_EQ(rig.bms.platformSource, s.wantSource) << c.what;
    }
  }
  EXPECT_EQ(platformSourcePriority("VIN"), 100);
  EXPECT_EQ(platformSourcePriority("0x538"), 95);
  EXPECT_EQ(platformSourcePriority("0x6F2"), 90);
  // Source names are case-sensitive, and an unknown one ranks 0.
  EXPECT_EQ(platformSourcePriority("vin"), 0);
}

TEST(TeslaVIN, PlausibilityAndCarType) {
  struct Case {
    const char* text;
    bool plausible;
    const char* carType;
  } cases[] = {
      {"5YJ3E1EA7KF123456", true, "3"},
      {"  5yj3e1ea7kf123456 ", true, "3"},
      {"LRW3E7FA5LC123456", true, "3"},
      {"LRWYGCEK1NC123456", true, "Y"},
      {"XP7YGCEK1PB123456", true, "Y"},
      {"5YJYGDEE1MF123456", true, "Y"},
      {"5YJSA1E26HF123456", true, "S"},
      {"5YJXCAE26HF123456", true, "X"},
      {"7SAYGDEE1PF123456", true, ""},
      {"5YJ3E1EA7KF12345", false, "3"},    // 16 characters
      {"5YJ3E1EA7KFO23456", false, "3"},   // letter O
      {"5YJ3E1EA7KFI23456", false, "3"},   // letter I
      {"5YJ3E1EA7KF12345Q", false, "3"},   // letter Q
      {"1HGCM82633A123456", false, ""},    // not a Tesla prefix
      {"5YJ", false, ""},
  };
  // The two functions are independent. The car type comes from the start of the text without a
  // check of the whole VIN, so a 16-character text still yields "3". Surrounding blanks and lower
  // case are accepted by both. A prefix such as 7SA can be plausible and still give no type.
  for (const Case& c : cases) {
    EXPECT_EQ(isPlausibleTeslaVIN(c.text), c.plausible) << c.text;
    EXPECT_EQ(inferTeslaCarTypeFromVIN(c.text), c.carType) << c.text;
  }
  EXPECT_EQ(teslaPlatformOfCarType("S"), "SX");
  EXPECT_EQ(teslaPlatformOfCarType("Y"), "3Y");
  EXPECT_EQ(teslaPlatformOfCarType(""), "");
}

TEST(TeslaVIN, FirstVINIsAcceptedAtOnceAndSetsThePlatform) {
  TeslaRig rig;
  applyTeslaVINLocked(" lrw3e7fa5lc123456", rigTime(), rig.ctx());
  EXPECT_EQ(rig.vitals.vin, "LRW3E7FA5LC123456");
  EXPECT_EQ(rig.vitals.carType, "3");
  // The stored parts split the trimmed, upper-case VIN into 7, 7 and 3 characters, the same cut in
  // which the frames deliver it.
  EXPECT_EQ(rig.vitals.vinParts[0], "LRW3E7F");
  EXPECT_EQ(rig.vitals.vinParts[1], "A5LC123");
  EXPECT_EQ(rig.vitals.vinParts[2], "456");
  EXPECT_EQ(rig.vitals.vinAt, rigTime());
  EXPECT_EQ(rig.bms.platform, "3Y");
  EXPECT_EQ(rig.bms.platformSource, "VIN");

  // Receiving the accepted VIN again only moves its time stamp forward, here by 900 ms.
  applyTeslaVINLocked("LRW3E7FA5LC123456", rigTime(milliseconds(900)), rig.ctx());
  EXPECT_EQ(rig.vitals.vinAt, rigTime(milliseconds(900)));
}

TEST(TeslaVIN, VINWithoutCarTypeLeavesThePlatform) {
  TeslaRig rig;
  applyTeslaVINLocked("7SAYGDEE1PF123456", rigTime(), rig.ctx());
  EXPECT_EQ(rig.vitals.vin, "7SAYGDEE1PF123456");
  EXPECT_EQ(rig.vitals.carType, "");
  // An empty car type maps to no platform, so the record stays open for a later frame to fill.
  EXPECT_EQ(rig.bms.platform, "");
}

TEST(TeslaVIN, ChangedVINNeedsASecondReceptionWithinFiveSeconds) {
  const char* first = "5YJ3E1EA7KF123456";
  const char* other = "5YJSA1E26HF654321";
  {
    TeslaRig rig;
    applyTeslaVINLocked(first, rigTime(), rig.ctx());
    fillRecords(rig);
    applyTeslaVINLocked(other, rigTime(milliseconds(1000)), rig.ctx());
    EXPECT_EQ(rig.vitals.vin, first);
    EXPECT_EQ(rig.vitals.vinCandidate, other);
    EXPECT_EQ(rig.vitals.vinCandidateHits, 1);
    // The limit is inclusive: 6000 - 1000 is exactly 5000 ms, so this second sighting confirms the
    // candidate.
    applyTeslaVINLocked(other, rigTime(milliseconds(6000)), rig.ctx());  // exactly 5 s later
    EXPECT_EQ(rig.vitals.vin, other);
    EXPECT_EQ(rig.vitals.carType, "S");
    EXPECT_TRUE(rig.vitals.vinCandidate.empty());
    EXPECT_EQ(rig.bms.platform, "SX");
    EXPECT_EQ(rig.bms.platformSource, "VIN");
    EXPECT_FALSE(rig.bms.havePackVA);     // vehicle context cleared
    EXPECT_FALSE(rig.vitals.haveOdometer);
    EXPECT_TRUE(rig.values.empty());
  }
  {
    TeslaRig rig;
    applyTeslaVINLocked(first, rigTime(), rig.ctx());
    applyTeslaVINLocked(other, rigTime(milliseconds(1000)), rig.ctx());
    applyTeslaVINLocked(other, rigTime(milliseconds(6001)), rig.ctx());  // 5.001 s later
    EXPECT_EQ(rig.vitals.vin, first);
    // A late sighting is not discarded but starts a new candidate period, with one hit and its own
    // time stamp.
    EXPECT_EQ(rig.vitals.vinCandidateHits, 1);
    EXPECT_EQ(rig.vitals.vinCandidateAt, rigTime(milliseconds(6001)));
    // The accepted VIN again clears the candidate.
    applyTeslaVINLocked(first, rigTime(milliseconds(7000)), rig.ctx());
    EXPECT_TRUE(rig.vitals.vinCandidate.empty());
    EXPECT_EQ(rig.vitals.vinCandidateHits, 0);
    // This comes just 1999 ms after the sighting at 6001 ms and would have confirmed the other
    // VIN, had the accepted one not cleared the candidate in between.
    applyTeslaVINLocked(other, rigTime(milliseconds(8000)), rig.ctx());
    EXPECT_EQ(rig.vitals.vin, first);
  }
  {
    TeslaRig rig;  // two sightings centuries apart (stamps at both ends of the clock) are no confirmation
    applyTeslaVINLocked(first, rigTime(), rig.ctx());
    applyTeslaVINLocked(other, TimePoint::min() + std::chrono::seconds(1), rig.ctx());
    // The distance between these stamps does not fit a signed duration. A plain subtraction would
    // overflow, and with wraparound it would give about minus one second, which looks like less
    // than five.
    applyTeslaVINLocked(other, TimePoint::max(), rig.ctx());
    EXPECT_EQ(rig.vitals.vin, first);
    EXPECT_EQ(rig.vitals.vinCandidateHits, 1);
    EXPECT_EQ(rig.vitals.vinCandidateAt, TimePoint::max());
  }
  {
    TeslaRig rig;  // an implausible text changes nothing, not even the candidate
    applyTeslaVINLocked(first, rigTime(), rig.ctx());
    applyTeslaVINLocked("5YJSA1E26HF65432O", rigTime(milliseconds(10)), rig.ctx());
    EXPECT_TRUE(rig.vitals.vinCandidate.empty());
  }
}

TEST(TeslaResets, MeasurementResetKeepsIdentity) {
  TeslaRig rig;
  setTeslaPlatformLocked("3Y", "0x401", rig.ctx());
  fillRecords(rig);
  // The cell count is a global, yet resetting the rig's own record also puts it back to 96.
  batteryCellCount = 108;
  resetTeslaBMSMeasurementsLocked(rig.bms);
  EXPECT_EQ(rig.bms.platform, "3Y");
  EXPECT_EQ(rig.bms.platformSource, "0x401");
  EXPECT_EQ(rig.bms.idCounts.size(), 1u);
  EXPECT_EQ(rig.bms.lastKnownFrame, rigTime());
  EXPECT_FALSE(rig.bms.havePackVA);
  EXPECT_EQ(rig.bms.packVoltage, 0.0);
  EXPECT_EQ(rig.bms.brickCommittedCount, 0);
  EXPECT_EQ(rig.bms.brickLastMux, -1);
  EXPECT_EQ(batteryCellCount, 96);
}

TEST(TeslaResets, FullResetOfTheProcessRecords) {
  {
    // Functions ending in Locked expect the caller to hold the mutexes, taken in the order
    // framesMu, then teslaBMS.mu. The block ends before the plain functions are called, so this
    // thread holds neither lock by then.
    std::lock_guard lock(framesMu);
    std::lock_guard bmsLock(teslaBMS.mu);
    setTeslaPlatformLocked("SX", "0x6F2");
    teslaBMS.idCounts[0x6F2] = 3;
    teslaBMS.lastKnownFrame = rigTime();
    teslaBMS.haveSOC = true;
    teslaBMS.brickLastMux = 4;
    vehicleVitals.haveSpeed = true;
  }
  tesla333RxCount = 4;
  tesla401RxCount = 5;
  tesla6F2RxCount = 6;
  bmsRequestSentCount = 7;
  batteryCellCount = 111;
  // The result adds up receptions and does not count identifiers: one identifier with a count of 3
  // gives 3.
  EXPECT_EQ(teslaBMSKnownFrameCount(), 3u);
  EXPECT_EQ(currentTeslaPlatform(), "SX");

  resetTeslaBMSState();
  EXPECT_EQ(currentTeslaPlatform(), "");
  EXPECT_EQ(teslaBMSKnownFrameCount(), 0u);
  {
    std::lock_guard bmsLock(teslaBMS.mu);
    EXPECT_TRUE(teslaBMS.platformSource.empty());
    EXPECT_TRUE(isZeroTime(teslaBMS.lastKnownFrame));
    EXPECT_FALSE(teslaBMS.haveSOC);
    EXPECT_EQ(teslaBMS.brickLastMux, -1);
  }
  EXPECT_EQ(tesla333RxCount.load(), 0u);
  EXPECT_EQ(tesla401RxCount.load(), 0u);
  EXPECT_EQ(tesla6F2RxCount.load(), 0u);
  EXPECT_EQ(bmsRequestSentCount.load(), 0u);
  EXPECT_EQ(batteryCellCount, 96);
  {
    std::lock_guard lock(framesMu);
    EXPECT_TRUE(vehicleVitals.haveSpeed);  // left to the callers
  }
  resetVehicleVitalsState();
  std::lock_guard lock(framesMu);
  EXPECT_FALSE(vehicleVitals.haveSpeed);
}

TEST(TeslaResets, FrameCountMapIsReplaced) {
  {
    std::lock_guard bmsLock(teslaBMS.mu);
    teslaBMS.idCounts[0x401] = 9;
  }
  // Exactly 9 requires that the shared map held no other counts at the start, as it does after the
  // full reset in the preceding test.
  EXPECT_EQ(teslaBMSKnownFrameCount(), 9u);
  resetTeslaFrameCountMap();
  EXPECT_EQ(teslaBMSKnownFrameCount(), 0u);
}

}  // namespace
}  // namespace twk
