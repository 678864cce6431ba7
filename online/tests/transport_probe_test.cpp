// The J2534 probe against the simulated driver, and the probe result's texts.
#include "online/transport_probe.h"

#include <gtest/gtest.h>

#include "testsupport/sim_scenarios.h"

#include "online/technical_log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

#include "online/j2534_transport.h"
#include "online/online_messages.h"
#include "platform/dynamic_library.h"
#include "report/report_snapshot.h"
#include "sim/passthru_exports.h"
#include "sim/scenario.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::simScenarioText;

// Another make on three identifiers, one of them 29-bit, for `seconds` after the
// device was made, then silence. The transport's choice takes about 3.5 s of it.
std::string otherMakeFor(int seconds) {
  return R"({"name": "another make", "buses": [{"pins": "6/14", "bitrate": 500000,
  "nodes": [{"type": "broadcast", "frames": [
    {"id": "0x5A0", "period_ms": 5, "count": )" + std::to_string(seconds * 200) + R"(, "data": "01 02 03 04 05 06 07 08"},
    {"id": "0x18FF0017", "period_ms": 10, "count": )" + std::to_string(seconds * 100) + R"(, "data": "11 22"},
    {"id": "0x0B4", "period_ms": 10, "count": )" + std::to_string(seconds * 100) + R"(, "data": "33"}]}]}]})";
}

// Puts a simulated J2534 driver in place of a real one for the life of a test. The scenario, the
// library registration, the device discovery and the environment variable are process-wide, so two
// rigs must not live at the same time, and the destructor has to undo what the constructor set.
struct ProbeRig {
  explicit ProbeRig(const std::string& scenario) {
    std::ofstream(tmp.path() / "twk_passthru_sim.dll").put('\0');
    const Error e = sim::loadProcessSimScenario(scenario);
    // EXPECT rather than ASSERT: a fatal GoogleTest assertion returns from its function and can't
    // be used in a constructor.
    EXPECT_FALSE(e) << e.text();
    std::map<std::string, void*> procs;
    for (const char* name : {"PassThruOpen", "PassThruClose", "PassThruConnect", "PassThruDisconnect",
                             "PassThruReadMsgs", "PassThruWriteMsgs", "PassThruStartMsgFilter",
                             "PassThruStopMsgFilter", "PassThruIoctl", "PassThruReadVersion", "PassThruGetLastError"}) {
      procs[name] = sim::simPassThruEntryPoint(name);
    }
    // The entry points come from this table of in-process functions, under the same path that the
    // discovered device reports. The one-byte file written above holds no code.
    platform::registerInProcessLibrary(path, procs);
    J2534Device sim;
    sim.Name = "TWK Sim VCI";
    sim.DLLPath = path;
    sim.Compatible = true;
    // The lambda keeps its own copy of the device, since it is called after the constructor's
    // local is gone. The empty second member of the result means no error.
    setOnlineJ2534DiscoveryForTests([sim] { return Result<std::vector<J2534Device>>{{sim}, {}}; });
  }
  // The body of a destructor runs before the members are destroyed, so the stage file is closed
  // while the temporary folder still exists.
  ~ProbeRig() {
    closeOnlineStageFile();  // the held stage file would keep the folder
    setOnlineJ2534DiscoveryForTests(nullptr);
    platform::registerInProcessLibrary(path, {});
    sim::resetProcessSimDriver();
  }
  // Declared first because the two members below are initialised from it. Destruction runs the
  // other way, so the variable is restored before the folder object goes.
  testing::TempDir tmp{"transport_probe"};
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text()};
  std::string path = tmp.text("twk_passthru_sim.dll");
};

TEST(TransportProbe, AwakeModel3YIsReadyForAReport) {
  ProbeRig rig(simScenarioText("tesla_model3y"));
  // Taken before the probe starts, as the lower bound for the result's creation time.
  const TimePoint before = now();
  auto [r, err] = executeOnlineTransportProbe("j2534", "");
  ASSERT_FALSE(err) << err.text();
  EXPECT_TRUE(r.OK);
  EXPECT_TRUE(r.DecoderReady);
  EXPECT_TRUE(r.Message.empty()) << r.Message;
  EXPECT_TRUE(r.ReportCapable);
  EXPECT_FALSE(r.CommanderConnected);
  EXPECT_EQ(r.Platform, "3Y");
  EXPECT_EQ(r.VIN, "5YJ3E7EB2KF123456");
  EXPECT_EQ(r.ValidGroups, 96);
  EXPECT_TRUE(r.HavePackVoltage && r.HaveSOC);
  EXPECT_NEAR(r.PackVoltage, 362.4, 0.1);
  EXPECT_EQ(r.Interface, "TWK VUZI / J2534");
  EXPECT_EQ(r.DataSource, "Tarnwick Vodavarad / TWK VUZI / J2534 / Standard OBD 6/14");
  EXPECT_EQ(r.BusProfile, "Standard OBD 6/14");
  EXPECT_EQ(r.DeviceName, "TWK Sim VCI");
  // Ready data ends the read at the first frame after 7 s.
  EXPECT_GE(r.DurationMS, 7000);  // whole milliseconds: a frame at 7000.4 ms reads 7000
  EXPECT_GE(r.CreatedAt, before);
  EXPECT_TRUE(std::is_sorted(r.SeenIDs.begin(), r.SeenIDs.end()));
  // The list is complete here, with no cut-off: one text for each distinct identifier.
  EXPECT_EQ(static_cast<int>(r.SeenIDs.size()), r.UniqueIDs);
  EXPECT_NE(std::find(r.SeenIDs.begin(), r.SeenIDs.end(), "0x132"), r.SeenIDs.end());

  const json j = json::parse(onlineTransportProbeResultJSON(r));
  EXPECT_EQ(j["decoder_ready"], true);
  EXPECT_EQ(j["report_capable"], true);
  // Empty texts and false optional flags are left out of the JSON, so a reader must take a missing
  // key as its zero value.
  EXPECT_FALSE(j.contains("message"));
  EXPECT_FALSE(j.contains("commander_connected"));
  EXPECT_FALSE(j.contains("decoder_bus"));
  EXPECT_FALSE(j.contains("read_session_id"));
}

// Six seconds of frames less about 3.5 s for the choice of the bus leave some 2.5 s for the probe.
// With two seconds of silence after them it ends near 4.5 s, well below the 12 s that a bus
// without frames takes.
TEST(TransportProbe, AnotherMakeEndsAfterTwoSecondsOfSilenceWithThePlatformMessage) {
  ProbeRig rig(otherMakeFor(6));
  auto [r, err] = executeOnlineTransportProbe("TWK", "ignored");
  ASSERT_FALSE(err) << err.text();
  EXPECT_TRUE(r.OK);
  EXPECT_FALSE(r.DecoderReady);
  EXPECT_TRUE(r.Platform.empty());
  EXPECT_LT(r.DurationMS, 12000);
  // A 29-bit identifier has eight digits and sorts as text among the others.
  EXPECT_EQ(r.SeenIDs, (std::vector<std::string>{"0x0B4", "0x18FF0017", "0x5A0"}));
  EXPECT_EQ(r.UniqueIDs, 3);
  // The expected message is built from the probe's own frame count, because how many frames it
  // hears depends on timing.
  EXPECT_EQ(r.Message, onlinePlatformDiagnosticMessage(0, static_cast<int>(r.Frames), 3, "Standard OBD 6/14", r.SeenIDs));
  const json j = json::parse(onlineTransportProbeResultJSON(r));
  EXPECT_FALSE(j.contains("platform"));
  // Unlike the platform, this flag is written even when false.
  EXPECT_EQ(j["have_energy_soh"], false);
}

// Frames that end while the bus is still being chosen: the transport opens, and
// the probe hears nothing for its whole 12 s.
TEST(TransportProbe, NoFrameInTwelveSecondsNamesTheTransportAndItsBus) {
  // Two seconds of frames are over before the choice of the bus, about 3.5 s, is done.
  ProbeRig rig(otherMakeFor(2));
  auto [r, err] = executeOnlineTransportProbe("j2534", "");
  ASSERT_FALSE(err) << err.text();
  // Silence on an opened transport is a result with OK false and a message, not an error. The next
  // test has the other case, where the transport does not open and the error carries the text.
  EXPECT_FALSE(r.OK);
  EXPECT_EQ(r.Frames, 0);
  EXPECT_GE(r.DurationMS, 12000);
  EXPECT_EQ(r.Message, onlineNoCANFramesMessage(0, "TWK VUZI / J2534", "Standard OBD 6/14"));
  const json j = json::parse(onlineTransportProbeResultJSON(r));
  EXPECT_FALSE(j.contains("frames"));
  EXPECT_FALSE(j.contains("seen_ids"));
  EXPECT_EQ(j["ok"], false);
}

TEST(TransportProbe, AnUnopenedTransportIsTheProbesError) {
  // Without a bus no frame arrives even during the choice, so opening fails and the result stays
  // without an interface name.
  ProbeRig rig(R"({"name": "silent", "buses": []})");
  auto [r, err] = executeOnlineTransportProbe("", "");
  EXPECT_EQ(err.text(), onlineMsg(0, "j2534_no_frames"));
  EXPECT_FALSE(r.OK);
  EXPECT_TRUE(r.Interface.empty());
}

TEST(TransportProbe, EnergyStateOfHealth) {
  struct Case {
    double bol, nominal;
    bool haveBOL, haveNominal;
    bool have;
    double soh;
  };
  // The value is nominal / beginning of life * 100: 60 / 75 gives 80. Both limits are inclusive:
  // 30 / 75 = 40 and 82.5 / 75 = 110 pass, while 20 / 75 = 26.7 and 66.1 / 60 = 110.2 do not. The
  // pair 1 and 0.8 also gives 80 but is refused, so the capacity itself has a lower bound.
  const Case cases[] = {{75, 60, true, true, true, 80},  {75, 20, true, true, false, 0}, {75, 82.5, true, true, true, 110},
                        {75, 30, true, true, true, 40},  {1, 0.8, true, true, false, 0}, {75, 60, false, true, false, 0},
                        {75, 60, true, false, false, 0}, {60, 66.1, true, true, false, 0}};
  for (const Case& c : cases) {
    BatteryReportSnapshot s;
    s.BeginningOfLife = c.bol;
    s.NominalFull = c.nominal;
    s.HaveBeginningOfLife = c.haveBOL;
    s.HaveNominalFull = c.haveNominal;
    // Starts at a value no case expects, so a refusal has to write 0 and not merely leave the
    // output alone.
    double soh = -1;
    EXPECT_EQ(onlineEnergySOH(s, soh), c.have) << c.bol << " " << c.nominal;
    EXPECT_NEAR(soh, c.soh, 1e-9) << c.bol << " " << c.nominal;
  }
}

TEST(TransportProbe, ResultJSONLeavesOutZeroKeysAndReadsBack) {
  onlineTransportProbeResult r;
  r.Interface = "Enhance Zariridaz";
  r.DataSource = "a <b> & c";
  r.SeenIDs = {"CAN1:0x132"};
  r.GroupVoltages = {3.75, 3.76};
  r.Reconnects = 2;
  // A fixed time in whole seconds keeps the text the same on each run and loses nothing when it is
  // read back.
  r.CreatedAt = TimePoint(std::chrono::seconds(1'760'000'000));
  const std::string text = onlineTransportProbeResultJSON(r);
  EXPECT_NE(text.find(R"("data_source":"a \u003cb\u003e \u0026 c")"), std::string::npos) << text;
  // ordered_json keeps the keys as written; plain json would sort them and hide a change of order.
  const auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "decoder_ready", "seen_ids", "interface", "data_source", "have_soc",
                                            "have_pack_voltage", "have_energy_soh", "valid_group_count",
                                            "group_voltages_v", "have_odometer", "duration_ms", "created_at",
                                            "report_capable", "reconnects"}));
  auto [back, err] = decodeOnlineTransportProbeResult(text);
  ASSERT_FALSE(err) << err.text();
  // Comparing the two texts checks the written fields together, including those whose zero value
  // is left out.
  EXPECT_EQ(onlineTransportProbeResultJSON(back), text);

  // Keys match without regard to case, and an unknown key is skipped rather than refused.
  auto [mixed, mixedErr] = decodeOnlineTransportProbeResult(R"({"OK": true, "Frames": 12, "unknown": 1})");
  ASSERT_FALSE(mixedErr);
  EXPECT_TRUE(mixed.OK);
  EXPECT_EQ(mixed.Frames, 12);
  // In turn: a root that is no object, a number for a flag, text for a number, a number in a list
  // of texts, an unreadable time and a cut-off document.
  for (const char* bad : {"[]", "{\"ok\": 1}", "{\"frames\": \"12\"}", "{\"seen_ids\": [1]}", "{\"created_at\": \"x\"}", "{"}) {
    EXPECT_TRUE(decodeOnlineTransportProbeResult(bad).error) << bad;
  }
}

}  // namespace
}  // namespace twk
