// The 0x333 request's payload rule and its interlocks, as tables.
#include <gtest/gtest.h>

#include "tesla/bms_request.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::rigTime;

struct PayloadCase {
  const char* name;
  std::array<uint8_t, 5> car;
  std::chrono::nanoseconds age;
  bool ok;
  bool momentary;
  std::array<uint8_t, 5> sent;
};

TEST(BMSRequestPayload, OnlyBit08DiffersAndTheBaseIsAtMostOneSecondOld) {
  const PayloadCase cases[] = {
      {"fresh", {0x00, 0x12, 0x34, 0x56, 0x78}, 200ms, true, false, {0x08, 0x12, 0x34, 0x56, 0x78}},
      {"bit already set", {0x08, 0xFF, 0x00, 0x01, 0x80}, 0ms, true, false, {0x08, 0xFF, 0x00, 0x01, 0x80}},
      {"upper bits kept", {0xF4, 0x00, 0x00, 0x00, 0x00}, 500ms, true, false, {0xFC, 0x00, 0x00, 0x00, 0x00}},
      {"exactly one second", {0x00, 0, 0, 0, 0}, 1s, true, false, {0x08, 0, 0, 0, 0}},
      {"one nanosecond too old", {0x00, 0, 0, 0, 0}, 1s + 1ns, false, false, {}},
      {"three seconds old", {0x00, 0, 0, 0, 0}, 3s, false, false, {}},
      {"from the future", {0x00, 0, 0, 0, 0}, -1ms, false, false, {}},
      {"momentary bit 0", {0x01, 0, 0, 0, 0}, 100ms, false, true, {}},
      {"momentary bit 1", {0x02, 0, 0, 0, 0}, 100ms, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TeslaBMSState bms;
    bms.last333 = c.car;
    bms.last333At = rigTime();
    const Tesla333Payload p = latestTesla333RequestPayload(bms, rigTime() + std::chrono::duration_cast<std::chrono::system_clock::duration>(c.age));
    EXPECT_EQ(p.ok, c.ok);
    EXPECT_EQ(p.momentary, c.momentary);
    EXPECT_EQ(p.bytes, c.sent);
  }
  TeslaBMSState none;
  const Tesla333Payload p = latestTesla333RequestPayload(none, rigTime());
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.age, 0ns);
  // A frame stamped centuries before now: its age stops at the end of 64 bits.
  TeslaBMSState ancient;
  ancient.last333At = TimePoint::min() + 1s;
  const Tesla333Payload far = latestTesla333RequestPayload(ancient, TimePoint::max());
  EXPECT_FALSE(far.ok);
  EXPECT_EQ(far.age, std::chrono::nanoseconds::max());
}

struct InterlockCase {
  const char* name;
  BMSInterlockInputs in;
  BMSInterlock want;
};

BMSInterlockInputs parked3(int profile = 0) {
  BMSInterlockInputs in;
  in.profile = profile;
  in.teslaAllowed = true;
  in.platform = "3Y";
  in.carType = "3";
  in.haveGear = true;
  in.gear = "P";
  in.haveSpeed = true;
  in.speedKph = 0;
  in.haveDriveRail = true;
  in.driveRail = false;
  return in;
}

template <class F>
BMSInterlockInputs with(BMSInterlockInputs in, F change) {
  change(in);
  return in;
}

TEST(BMSRequestInterlocks, PositiveModel3YEvidenceAStandingCarAndATeslaProfile) {
  const InterlockCase cases[] = {
      {"parked Model 3", parked3(), BMSInterlock::Ok},
      {"parked Model Y", with(parked3(), [](auto& i) { i.carType = "Y"; }), BMSInterlock::Ok},
      {"nothing known of the car yet", with(parked3(), [](auto& i) { i.haveGear = i.haveSpeed = i.haveDriveRail = false; }),
       BMSInterlock::Ok},
      {"manual 3/Y profile without a VIN", with(parked3(1), [](auto& i) { i.carType = ""; }), BMSInterlock::Ok},
      {"platform from 0x401 only", with(parked3(), [](auto& i) { i.carType = ""; }), BMSInterlock::No3YEvidence},
      {"platform unknown", with(parked3(), [](auto& i) { i.carType = "", i.platform = ""; }), BMSInterlock::No3YEvidence},
      {"7SA VIN without car type", with(parked3(0), [](auto& i) { i.carType = ""; }), BMSInterlock::No3YEvidence},
      {"legacy S/X platform", with(parked3(), [](auto& i) { i.platform = "SX", i.carType = ""; }), BMSInterlock::LegacySX},
      {"Model S VIN", with(parked3(1), [](auto& i) { i.carType = "S"; }), BMSInterlock::LegacySX},
      {"manual 3/Y profile but an S/X VIN", with(parked3(1), [](auto& i) { i.carType = "X"; }), BMSInterlock::LegacySX},
      {"Renault Zoe profile", with(parked3(3), [](auto& i) { i.teslaAllowed = false; }), BMSInterlock::RenaultProfile},
      {"Nissan profile", with(parked3(4), [](auto& i) { i.teslaAllowed = false; }), BMSInterlock::OtherMakeProfile},
      {"gear D", with(parked3(), [](auto& i) { i.gear = "D"; }), BMSInterlock::NotStanding},
      {"gear R", with(parked3(), [](auto& i) { i.gear = "R"; }), BMSInterlock::NotStanding},
      {"gear N", with(parked3(), [](auto& i) { i.gear = "N"; }), BMSInterlock::NotStanding},
      {"1 km/h still stands", with(parked3(), [](auto& i) { i.speedKph = 1.0; }), BMSInterlock::Ok},
      {"1.1 km/h rolls", with(parked3(), [](auto& i) { i.speedKph = 1.1; }), BMSInterlock::NotStanding},
      {"drive rail", with(parked3(), [](auto& i) { i.driveRail = true; }), BMSInterlock::NotStanding},
      {"gear not received", with(parked3(), [](auto& i) { i.haveGear = false, i.gear = "D"; }), BMSInterlock::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkBMSInterlocks(c.in), c.want);
  }
}

}  // namespace
}  // namespace twk
