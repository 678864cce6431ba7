// The J2534 transport natively: the process's simulated pass-thru driver as an
// in-process library, listed by the discovery seam, read in real time.
#include "online/j2534_transport.h"

#include <gtest/gtest.h>

#include "testsupport/sim_scenarios.h"

#include "online/technical_log.h"

#include <fstream>
#include <map>

#include "common/file_write.h"
#include "online/online_messages.h"
#include "platform/dynamic_library.h"
#include "sim/passthru_exports.h"
#include "sim/scenario.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

using testing::simScenarioText;

// The Model 3/Y of the scenario file on the other pin pair.
std::string onPins3_11(std::string s) {
  // Swaps the two pin pairs through the placeholder "x". Without it the second replacement would
  // also catch what the first had just written. A scenario with buses 6/14 and 3/11 passes through
  // x and 3/11, then x and 6/14, and ends as 3/11 and 6/14. The quotes are part of the search
  // text, so only whole values match.
  for (auto [from, to] : {std::pair{"\"6/14\"", "\"x\""}, {"\"3/11\"", "\"6/14\""}, {"\"x\"", "\"3/11\""}}) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
  }
  return s;
}

// Live traffic with no Tesla node in it. The second identifier is above 0x7FF and therefore needs
// the extended 29-bit format.
constexpr const char* kOtherMake = R"({"name": "another make", "buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [
  {"type": "broadcast", "frames": [{"id": "0x5A0", "period_ms": 10, "data": "01 02 03 04 05 06 07 08"},
                                   {"id": "0x18FF0017", "period_ms": 20, "data": "11 22"}]}]}]})";
// Without any bus, both pin pairs stay silent although the driver itself opens.
constexpr const char* kSilent = R"({"name": "silent", "buses": []})";

// Devices of the test: the first is the simulated driver, the others libraries that never load.
struct J2534Rig {
  explicit J2534Rig(const std::string& scenario, std::vector<J2534Device> more = {}) {
    // Puts a one-byte file at the driver's path so that something exists there. It holds no code;
    // the entry points come from the in-process registration below.
    std::ofstream(tmp.path() / "twk_passthru_sim.dll").put('\0');
    const Error e = sim::loadProcessSimScenario(scenario);
    EXPECT_FALSE(e) << e.text();
    // Maps each exported name to the simulated function, in place of the symbol lookup a real
    // library would answer.
    std::map<std::string, void*> procs;
    for (const char* name : {"PassThruOpen", "PassThruClose", "PassThruConnect", "PassThruDisconnect",
                             "PassThruReadMsgs", "PassThruWriteMsgs", "PassThruStartMsgFilter",
                             "PassThruStopMsgFilter", "PassThruIoctl", "PassThruReadVersion", "PassThruGetLastError"}) {
      procs[name] = sim::simPassThruEntryPoint(name);
    }
    platform::registerInProcessLibrary(path, procs);
    J2534Device sim;
    sim.Name = "TWK Sim VCI";
    sim.DLLPath = path;
    sim.Compatible = true;
    devices.push_back(sim);
    for (auto& d : more) devices.push_back(d);
    // Captures the rig itself, so the list is read at the time of the call and a test may change
    // devices after construction. For the same reason the rig must stay where it is while the hook
    // is set.
    setOnlineJ2534DiscoveryForTests([this] { return Result<std::vector<J2534Device>>{devices, {}}; });
  }
  ~J2534Rig() {
    closeOnlineStageFile();  // the held stage file would keep the folder
    // The hook refers to this rig, so it has to be removed before the members go. The driver and
    // its registration belong to the whole process and are reset too, so the next rig starts
    // afresh.
    setOnlineJ2534DiscoveryForTests(nullptr);
    platform::registerInProcessLibrary(path, {});
    sim::resetProcessSimDriver();
  }
  std::string log() const {
    return readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value;
  }
  std::string stage() const {
    return readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "last_stage.txt").value;
  }

  // The environment variable and the driver path are both derived from this folder, and the
  // constructor body already uses the path, so the folder has to stay first.
  testing::TempDir tmp{"j2534_transport"};
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text()};
  std::string path = tmp.text("twk_passthru_sim.dll");
  std::vector<J2534Device> devices;
};

// The path does not exist, so loading fails without needing a broken library. With compatible set
// to false the device counts as no usable interface, which gives a different message from a failed
// open.
J2534Device neverLoads(const char* name, bool compatible = true) {
  J2534Device d;
  d.Name = name;
  d.DLLPath = "/nonexistent/twk-never-loads.dll";
  d.Compatible = compatible;
  return d;
}

TEST(J2534Transport, StrongTeslaOnTheStandardPinsIsTakenAtOnceAndItsSamplesComeFirst) {
  J2534Rig rig(simScenarioText("tesla_model3y"), {neverLoads("Second VCI")});
  auto [t, err] = openOnlineJ2534Transport(1, "run-1");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(t->Name(), "TWK VUZI / J2534");
  EXPECT_EQ(t->DataSource(), "Tarnwick Vodavarad / TWK VUZI / J2534 / Standard OBD 6/14");
  EXPECT_EQ(onlineTransportMetadata(*t), std::make_pair(std::string("Standard OBD 6/14"), std::string("TWK Sim VCI")));
  // The first frames are the sampled ones: older than the moment the transport was handed back.
  const TimePoint opened = now();
  auto [first, readErr] = t->ReadFrame(100);
  ASSERT_FALSE(readErr) << readErr.text();
  // A frame read live would be stamped after the transport was returned. An earlier time proves
  // that the frames collected while judging the bus are handed on and not thrown away.
  EXPECT_LT(first.Time, opened);
  EXPECT_FALSE(t->Close());
  const std::string log = rig.log();
  EXPECT_NE(log.find("session \"run-1\": transport selected: TWK VUZI / J2534 device=\"TWK Sim VCI\" bus=\"Standard OBD 6/14\""),
            std::string::npos)
      << log;
  // The second device would fail to load and leave a trace, so its absence from the log shows that
  // the search stopped at the first strong match.
  EXPECT_EQ(log.find("Second VCI"), std::string::npos) << log;
  EXPECT_NE(rig.stage().find("J2534_OPEN_OK"), std::string::npos);
}

TEST(J2534Transport, TeslaOnTheAlternativePinsAfterASilentStandardBus) {
  J2534Rig rig(onPins3_11(simScenarioText("tesla_model3y")));
  auto [t, err] = openOnlineJ2534Transport(0, "run-2");
  ASSERT_FALSE(err) << err.text();
  // The standard pair is sampled first and found empty, as the log line checked below confirms,
  // and only then is the alternative pair taken.
  EXPECT_EQ(onlineTransportMetadata(*t).first, "Alternatywny OBD 3/11");
  const std::string log = rig.log();
  EXPECT_NE(log.find("J2534 sample device=\"TWK Sim VCI\" bus=\"Standard OBD 6/14\" frames=0 unique=0"), std::string::npos)
      << log;
  EXPECT_NE(log.find("transport selected: TWK VUZI / J2534 device=\"TWK Sim VCI\" bus=\"Alternatywny OBD 3/11\""),
            std::string::npos)
      << log;
}

TEST(J2534Transport, WithoutStrongEvidenceTheBusWithFramesIsReopened) {
  // Frames do arrive on 6/14, but nothing in them points to a Tesla. The transport must still open
  // there, as a bus with traffic is better than none.
  J2534Rig rig(kOtherMake);
  auto [t, err] = openOnlineJ2534Transport(0, "run-3");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(onlineTransportMetadata(*t).first, "Standard OBD 6/14");
  EXPECT_NE(rig.log().find("J2534 best available bus selected device=\"TWK Sim VCI\" bus=\"Standard OBD 6/14\""),
            std::string::npos)
      << rig.log();
  auto [frame, readErr] = t->ReadFrame(1000);
  ASSERT_FALSE(readErr) << readErr.text();
  // Both identifiers are broadcast, every 10 and every 20 ms, so which comes first depends on
  // timing and either is accepted.
  EXPECT_TRUE(frame.ID == 0x5A0 || frame.ID == 0x18FF0017) << frame.ID;
}

TEST(J2534Transport, FailuresGiveTheirMessagesInTheJobsLanguage) {
  // An empty device list keeps the simulated driver, and a null logged text skips the log check.
  // key names the message, which is looked up in the same language the job was opened with.
  struct Case {
    const char* name;
    std::string scenario;
    std::vector<J2534Device> devices;  // replaces the simulated driver when given
    const char* key;
    const char* logged;
  };
  // The last case needs a list with no devices, but an empty list already means the simulated
  // driver. A single device without a name therefore marks it, and the loop turns that into an
  // empty list.
  const Case cases[] = {
      {"silence on both pin pairs", kSilent, {}, "j2534_no_frames", nullptr},
      {"no compatible interface", kSilent, {neverLoads("x86 VCI", false)}, "j2534_not_found", nullptr},
      {"nothing opens", kSilent, {neverLoads("Broken VCI")}, "j2534_open", "J2534 attempts failed: \"Broken VCI / Standard OBD 6/14: "},
      {"nothing listed", kSilent, {J2534Device{}}, "j2534_not_found", nullptr},
  };
  for (const Case& c : cases) {
    // A new rig for each case gives it its own folder, so the log that is searched cannot contain
    // lines from the case before.
    J2534Rig rig(c.scenario);
    if (!c.devices.empty()) {
      // Replaces the list after construction, which works because the discovery hook reads it only
      // when the transport is opened.
      rig.devices = c.devices;
      if (c.devices[0].Name.empty()) rig.devices.clear();
    }
    auto [t, err] = openOnlineJ2534Transport(1, "run-4");
    EXPECT_FALSE(t) << c.name;
    EXPECT_EQ(err.text(), onlineMsg(1, c.key)) << c.name;
    if (c.logged) {
      EXPECT_NE(rig.log().find(c.logged), std::string::npos) << c.name << "\n" << rig.log();
    }
  }
}

TEST(J2534Transport, AutoPreferenceIsJ2534WithItsLogLine) {
  J2534Rig rig(simScenarioText("tesla_model3y"));
  // An unknown preference is not an error: it ends at J2534 just as the automatic choice does, and
  // the log records it.
  auto [t, err] = openOnlineTransport("something else", 0, "run-5");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(t->Name(), "TWK VUZI / J2534");
  EXPECT_NE(rig.log().find("session \"run-5\": transport default locked to j2534"), std::string::npos) << rig.log();
}

}  // namespace
}  // namespace twk
