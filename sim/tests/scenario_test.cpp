// Scenarios as data: the shipped Tesla frame mix, and clear errors for broken files.
#include "sim/scenario.h"

#include <gtest/gtest.h>

#include <map>

#include "sim/tests/j2534_tester.h"

namespace twk::sim {
namespace {

using testing::J2534Tester;

// Turns scenario text into running simulations and checks what comes out, either on a bus or
// through a J2534 channel. Shipped files are found under the source directory that the build
// passes in, and small cases stand inline as JSON. A simulation moves only when it is advanced, so
// a collector is attached to the bus first and misses nothing. Broken texts must yield an error
// that names the place of the mistake.
const std::filesystem::path kTeslaScenario = std::filesystem::path(TWK_SOURCE_DIR) / "sim/scenarios/tesla_model3y.json";

TEST(Scenario, TeslaModel3YBroadcastsItsFrameMixAtItsRates) {
  auto [text, readErr] = readScenarioFile(kTeslaScenario);
  ASSERT_FALSE(readErr) << readErr.text();
  auto [sim, err] = makeSimulation(text);
  ASSERT_FALSE(err) << err.text();
  FrameCollector tester(500000);
  sim->bus(BusPins::Obd6_14).attach(&tester);
  // Stops just short of a full second. A frame sent every 10 ms from 0 goes out at 0, 10 and so on
  // up to 990, which is 100 times; at 1000 ms a further one would be counted.
  sim->advanceTo(std::chrono::milliseconds(999));
  std::map<uint32_t, int> perSecond;
  std::map<uint32_t, std::set<uint8_t>> multiplexers;
  for (const auto& h : tester.frames) {
    ++perSecond[h.frame.ID];
    // The first data byte of 0x401 tells which cells a frame carries, and the set counts its
    // different values.
    multiplexers[h.frame.ID].insert(h.frame.Data[0]);
    EXPECT_EQ(h.frame.Data.size(), 8u) << h.frame.ID;
  }
  EXPECT_EQ(perSecond[0x132], 100);
  EXPECT_EQ(perSecond[0x401], 50);
  EXPECT_EQ(perSecond[0x292], 10);
  EXPECT_EQ(perSecond[0x352], 1);
  EXPECT_EQ(perSecond.size(), 26u);
  // Each frame covers three cell groups, so 96 groups take 32 frames. At 50 frames a second they
  // are 20 ms apart, and 32 * 20 ms is 640 ms, well within the time simulated.
  EXPECT_EQ(multiplexers[0x401].size(), 32u) << "one pass over 96 cell groups takes 640 ms";
  // Pack voltage 362.40 V in bytes 0-1 of 0x132.
  const auto& first = tester.frames.front().frame;
  ASSERT_EQ(first.ID, 0x132u);
  // The low byte comes first and one step is 0.01 V: 36240 is 0x8D90, so byte 0 is 90 and byte 1
  // is 8D.
  EXPECT_EQ(first.Data[0] | first.Data[1] << 8, 36240);
}

TEST(Scenario, TheTeslaMixReachesAProgramThroughTheInterface) {
  auto [text, readErr] = readScenarioFile(kTeslaScenario);
  ASSERT_FALSE(readErr);
  std::string virtualText = text;
  // Puts the clock key right behind the opening brace, so the many reads below need not wait in
  // real time. The comma is valid only because the file has further keys.
  virtualText.insert(virtualText.find('{') + 1, "\"clock\": \"virtual\",");
  auto [driver, err] = makeSimPassThru(virtualText);
  ASSERT_FALSE(err) << err.text();
  J2534Tester t(*driver);
  t.open();
  std::set<uint32_t> ids;
  // The slowest frames come about once a second among many fast ones, so it takes a long run of
  // reads to meet all 26 identifiers.
  for (int i = 0; i < 2000; ++i)
    if (auto r = t.read(100)) ids.insert(r->id);
  EXPECT_EQ(ids.size(), 26u);
  char fw[80], dll[80], api[80];
  ASSERT_EQ(driver->readVersion(t.device, fw, dll, api), 0);
  EXPECT_STREQ(api, "04.04");
}

TEST(Scenario, NamesTheExactTeslaModelsInsteadOfRawFrames) {
  auto [text, readErr] = readScenarioFile(std::filesystem::path(TWK_SOURCE_DIR) / "sim/scenarios/tesla_model3y_exact.json");
  ASSERT_FALSE(readErr);
  auto [sim, err] = makeSimulation(text);
  ASSERT_FALSE(err) << err.text();
  FrameCollector tester(500000);
  sim->bus(BusPins::Obd6_14).attach(&tester);
  sim->advanceTo(std::chrono::seconds(2));
  std::set<uint32_t> ids;
  for (const auto& h : tester.frames) ids.insert(h.frame.ID);
  // Checks presence only; the rates are counted for the raw frame mix above.
  for (uint32_t id : {0x132u, 0x292u, 0x352u, 0x401u, 0x405u}) EXPECT_TRUE(ids.count(id)) << id;

  auto [sx, sxErr] = makeSimulation(R"({"buses": [{"pins": "6/14", "nodes": [{"type": "tesla_legacy_sx"}]}]})");
  ASSERT_FALSE(sxErr) << sxErr.text();
  // The value 97 lies between two accepted sizes, so it shows that the number is checked against a
  // list and not a range.
  const auto bad = makeSimulation(R"({"buses": [{"pins": "6/14", "nodes": [{"type": "tesla_model3y", "groups": 97}]}]})");
  EXPECT_NE(bad.error.text().find("groups is 96, 98, 106 or 108"), std::string::npos) << bad.error.text();
}

TEST(Scenario, BrokenScenariosSayWhereAndWhy) {
  // Pairs of a scenario with one mistake and a part of the message it must give, including the
  // path from the bus down to the key. The time limit is 30 * 24 * 3600 * 1000 = 2592000000 ms,
  // and one case lies just 1 ms above it. Values such as 1e19 do not even fit a signed 64-bit
  // integer, so the range has to be checked before the conversion.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "scenario: invalid JSON"},
      {R"({"buses": [{"pins": "6/15"}]})", "buses[0]: pins is \"6/14\" or \"3/11\""},
      {R"({"buses": [{"pins": "6/14"}, {"pins": "6/14"}]})", "buses[1]: a second bus on pins 6/14"},
      {R"({"buses": [{"pins": "6/14", "bitrate": 12345}]})", "buses[0]: bitrate 12345 is not one"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "tesla_model_t"}]}]})",
       "buses[0].nodes[0]: no node type \"tesla_model_t\""},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "data": "ZZ"}]}]}]})",
       "buses[0].nodes[0].frames[0].data: not hex bytes"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "data": "00 01 02 03 04 05 06 07 08"}]}]}]})",
       "frames[0]: a CAN frame carries at most 8 data bytes"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "perod_ms": 10}]}]}]})",
       "frames[0].perod_ms: unknown key"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "diagnostic", "request_id": "0x7E4"}]}]})",
       "nodes[0]: request_id and response_id are needed"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "diagnostic", "request_id": "0x7E4", "response_id": "0x7EC", "services": [{"request": "22 01 01", "replies": [{"payload": "62", "delay": 5}]}]}]}]})",
       "services[0].replies[0].delay: unknown key"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "offset_ms": 1e300}]}]}]})",
       "frames[0].offset_ms: not a time in milliseconds from 0 to 2592000000 (30 days)"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "period_ms": 2592000001}]}]}]})",
       "frames[0].period_ms: not a time in milliseconds"},
      {R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "period_ms": -0.5}]}]}]})",
       "frames[0].period_ms: not a time in milliseconds"},
      {R"({"faults": {"unplug_at_ms": 1e19}})", "faults.unplug_at_ms: not a time in milliseconds"},
      {R"({"faults": {"buses": {"6/14": {"delay_ms": 1e300}}}})", "delay_ms: not a time in milliseconds"},
      {R"({"clock": "wall"})", "clock is \"real\" or \"virtual\""},
      {R"({"seed": -1})", "seed: not a whole number"},
      {R"({"devices": {}})", "devices: unknown key"},
  };
  for (const auto& [text, want] : cases) {
    const auto made = makeSimPassThru(text);
    // A refused scenario gives no driver at all, not one built from the parts that were valid.
    EXPECT_FALSE(made.value) << text;
    EXPECT_NE(made.error.text().find(want), std::string::npos) << text << "\n gave: " << made.error.text();
  }
}

TEST(Scenario, CommentsAndTheEmptyScenario) {
  // The comment key is accepted, although an unknown key like devices is an error.
  auto [sim, err] = makeSimulation(R"({"_comment": "two silent buses"})");
  ASSERT_FALSE(err) << err.text();
  // Both buses exist without being named, each at the default rate. With no nodes there is nothing
  // to schedule, so no next event is reported.
  EXPECT_EQ(sim->bus(BusPins::Obd6_14).bitRate(), 500000u);
  EXPECT_EQ(sim->bus(BusPins::Obd3_11).bitRate(), 500000u);
  EXPECT_FALSE(sim->nextEvent());
}

TEST(Scenario, TheLongestOffsetStillEndsItsFrames) {
  // Offset and period are both at the 30-day limit and the frame is sent twice, so the second
  // sending falls on day 60. Times inside the simulation must therefore hold more than the largest
  // value a scenario may state.
  auto [sim, err] = makeSimulation(
      R"({"buses": [{"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [{"id": "0x132", "offset_ms": 2592000000, "period_ms": 2592000000, "count": 2}]}]}]})");
  ASSERT_FALSE(err) << err.text();
  // The first sending comes after the offset alone: 24 * 30 = 720 hours, the same 2592000000 ms.
  EXPECT_EQ(sim->nextEvent(), SimTime(std::chrono::hours(24 * 30)));
}

TEST(Scenario, AMissingFileIsAClearError) {
  const auto [text, err] = readScenarioFile("/nonexistent/scenario.json");
  EXPECT_EQ(err.text(), "cannot read scenario file /nonexistent/scenario.json");
}

}  // namespace
}  // namespace twk::sim

namespace twk::sim {
namespace {

TEST(BrandScenarios, EveryShippedScenarioBuilds) {
  // The names are file names without their extension. A scenario added to the directory is built
  // here only once its name is in this list.
  for (const char* name : {"nissan_leaf", "kia_ev6", "porsche_taycan", "vw_meb", "bmw_i3", "bmw_foreign_0x112",
                           "tesla_legacy_sx", "tesla_model3y_request", "tesla_model3y_request_108",
                           "tesla_model3y_moving", "tesla_model3y_no333"}) {
    auto [text, readErr] =
        readScenarioFile(std::filesystem::path(TWK_SOURCE_DIR) / "sim/scenarios" / (std::string(name) + ".json"));
    ASSERT_FALSE(readErr) << name << ": " << readErr.text();
    auto [sim, err] = makeSimulation(text);
    // An EXPECT lets the loop go on after a scenario that does not build, so one run reports all
    // such names. An unreadable file ends the test at once.
    EXPECT_FALSE(err) << name << ": " << err.text();
  }
  // An unknown script kind is refused while the scenario is built, not when the request it belongs
  // to arrives.
  auto [bad, err] = makeSimulation(R"({"buses": [{"pins": "6/14", "nodes": [{"type": "kia_ev6", "scripts": [{"request": "22", "kind": "boom"}]}]}]})");
  EXPECT_TRUE(err);
}

}  // namespace
}  // namespace twk::sim
