// The 0x333 request's payload rule and its interlocks, as tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tesla/bms_request.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::rigTime;

// One call of latestTesla333RequestPayload: the car's last 0x333 bytes, how old they are at the
// call, and the result expected.
struct PayloadCase {
  const char* name;
  std::array<uint8_t, 5> car;
  // Added to the frame's own stamp to give the time of the call, so a negative age puts the stamp
  // after now.
  std::chrono::nanoseconds age;
  bool ok;
  // True where bit 0x01 or 0x02 of the first byte refuses the payload. A base refused for its age
  // leaves it false, so the two reasons stay apart.
  bool momentary;
  // Compared for refused cases too, where {} means five zero bytes: a refused payload must not
  // carry the car's bytes.
  std::array<uint8_t, 5> sent;
};

// The payload is the car's own frame with 0x08 ORed into the first byte, so 0xF4 becomes 0xFC and
// the other four bytes pass through. The age limit includes exactly 1 s.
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
    // Stamp and call time both start from rigTime(), so the age seen is the case's own and the 1 s
    // limit can be tested at its edge.
    bms.last333At = rigTime();
    const Tesla333Payload p = latestTesla333RequestPayload(bms, rigTime() + std::chrono::duration_cast<std::chrono::system_clock::duration>(c.age));
    EXPECT_EQ(p.ok, c.ok);
    EXPECT_EQ(p.momentary, c.momentary);
    EXPECT_EQ(p.bytes, c.sent);
  }
  // No 0x333 has been received: the payload is refused, and its age reads 0 instead of a distance
  // from an unset stamp.
  TeslaBMSState none;
  const Tesla333Payload p = latestTesla333RequestPayload(none, rigTime());
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.age, 0ns);
  // A frame stamped centuries before now: its age stops at the end of 64 bits.
  TeslaBMSState ancient;
  ancient.last333At = TimePoint::min() + 1s;
  // The distance between these two times does not fit a signed 64-bit nanosecond count. A plain
  // subtraction would overflow and could come out negative, so the age has to be clamped.
  const Tesla333Payload far = latestTesla333RequestPayload(ancient, TimePoint::max());
  EXPECT_FALSE(far.ok);
  EXPECT_EQ(far.age, std::chrono::nanoseconds::max());
}

// One request on simulated time: a step every 500 ms from the start, each
// finding what the car's last 0x333 allowed.
enum class Found { Sent, Held, Stale };

// The finding depends only on the time since the start, which lets a case change from one kind to
// another partway.
struct TimelineCase {
  const char* name;
  std::function<Found(std::chrono::milliseconds sinceStart)> found;
  std::chrono::milliseconds endsAt;  // the step that ends the request
  // Empty for a request that is still running when the simulated 300 s are over.
  std::string endText;
};

// The limits are passed only when exceeded, and only a step can notice it. With no send, the step
// at 15000 ms goes on and the one at 15500 ms ends the request. With sends before 4 s, the last is
// at 3500 ms, so 13500 ms is exactly 10 s later and still goes on, and 14000 ms ends it. Held
// steps do not count as sends.
TEST(BMSRequestTimeline, NothingSentFor15sOrMoreThan10sAfterASendEndsTheRequestSayingWhy) {
  const std::string held15 =
      "Przerwano żądanie BMS — nic nie wysłano przez 15 s: ramki 0x333 z samochodu zawierały żądanie portu ładowania.";
  const std::string held10 =
      "Przerwano żądanie BMS — nic nie wysłano przez 10 s: ramki 0x333 z samochodu zawierały żądanie portu ładowania.";
  const std::string stale15 =
      "Nie odebrano świeżej ramki 0x333 przez 15 s. Przełącz profil OBD 6/14 ↔ 3/11 i sprawdź właściwe złącze "
      "diagnostyczne.";
  const std::string stale10 = "Przerwano żądanie BMS — przez 10 s nie odebrano świeżej ramki 0x333.";
  const TimelineCase cases[] = {
      {"the car asks for the charge port throughout", [](auto) { return Found::Held; }, 15500ms, held15},
      {"no fresh frame at all", [](auto) { return Found::Stale; }, 15500ms, stale15},
      {"fresh frames, then only asking ones", [](auto t) { return t < 4s ? Found::Sent : Found::Held; }, 14000ms,
       held10},
      {"fresh frames, then stale ones", [](auto t) { return t < 4s ? Found::Sent : Found::Stale; }, 14000ms, stale10},
      {"asking for 14.5 s, then fresh frames", [](auto t) { return t < 14500ms ? Found::Held : Found::Sent; }, 300s,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Carries the request's history from step to step, so each case needs its own, with the start
    // set before the first step.
    BMSRequestProgress progress;
    progress.start = rigTime();
    std::chrono::milliseconds t{0};
    BMSStepDecision d;
    for (; t < 300s; t += 500ms) {
      // A stale step leaves both flags false; that is how it differs from a held one.
      BMSSendResult r;
      const Found f = c.found(t);
      r.sent = f == Found::Sent;
      r.momentary = f == Found::Held;
      d = bmsRequestAfterSend(progress, rigTime(t), r);
      // Leaving here skips the increment, so t stays at the step that ended the request; without a
      // break it reaches 300 s.
      if (!d.goOn) break;
    }
    EXPECT_EQ(t, c.endsAt);
    EXPECT_EQ(d.endText, c.endText);
  }
}

// What the status line says while a request waits: why it holds, and that it
// goes on once the car stops asking.
TEST(BMSRequestTimeline, TheStatusFollowsTheCarsRequest) {
  // The steps below share this progress and must run in order, since a status text is returned
  // only when it differs from the one before.
  BMSRequestProgress progress;
  progress.start = rigTime();
  BMSSendResult held;
  held.momentary = true;
  BMSSendResult sent;
  sent.sent = true;
  EXPECT_EQ(bmsRequestAfterSend(progress, rigTime(), held).status, bmsRequestHeldStatusText());
  EXPECT_EQ(bmsRequestAfterSend(progress, rigTime(500ms), held).status, "");  // said once
  EXPECT_EQ(bmsRequestAfterSend(progress, rigTime(1000ms), sent).status,
            "Aktywny odczyt BMS — oczekiwanie na świeżą ramkę RX 0x333 z samochodu.");
  EXPECT_EQ(bmsRequestAfterSend(progress, rigTime(1500ms), sent).status, "");
  BMSSendResult failed;
  // A write error ends the request at once, here 500 ms after a good send and far inside the time
  // limits, and its text goes into the end text.
  failed.error = Error("ERR_TIMEOUT");
  const BMSStepDecision d = bmsRequestAfterSend(progress, rigTime(2000ms), failed);
  EXPECT_FALSE(d.goOn);
  EXPECT_EQ(d.endText, "Błąd żądania BMS: ERR_TIMEOUT");
}

struct InterlockCase {
  const char* name;
  BMSInterlockInputs in;
  BMSInterlock want;
};

// Inputs that pass every interlock, so a case that changes one of them shows what that input alone
// does.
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

// Takes the inputs by value and hands the copy to the change by reference, so a case can be
// written as one expression.
template <class F>
BMSInterlockInputs with(BMSInterlockInputs in, F change) {
  change(in);
  return in;
}

// Gear, speed and drive rail block only when received: gear "D" with haveGear false still passes.
// Speed passes up to and including 1 km/h.
TEST(BMSRequestInterlocks, PositiveModel3YEvidenceAStandingCarAndATeslaProfile) {
  // Platform "3Y" alone is not enough; it takes car type 3 or Y, or profile 1. Signs of an S/X win
  // over both: profile 1 with car type "S" gives LegacySX even though the platform still says
  // "3Y".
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
