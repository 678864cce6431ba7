// The online transports under Windows: the J2534 transport through the
// registry and the simulated driver library, the Wi-Fi OBD transport over
// the system's sockets to the simulated device on the loopback network, and
// the Wi-Fi network name from the stand-in netsh at the system path.
#include <gtest/gtest.h>

#include "testsupport/sim_scenarios.h"

#include "online/technical_log.h"

#include "common/file_write.h"
#include "link/j2534_discovery.h"
#include "link/no_frame.h"
#include "online/commander_transport.h"
#include "online/j2534_transport.h"
#include "online/transport_probe.h"
#include "platform/win32/wide.h"
#include "sim/commander_device.h"
#include "sim/scenario.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/sim_driver.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

struct LogFolder {
  ~LogFolder() { closeOnlineStageFile(); }  // the held stage file would keep the folder
  testing::TempDir tmp{"online_win32"};
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text()};
  std::string log() const {
    return readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value;
  }
};

// A registered copy of the simulated driver with a scenario of its own. Other
// tests register drivers in the same prefix meanwhile: the registry's listing
// is kept to this one.
struct RegisteredSimDriver {
  RegisteredSimDriver(const std::wstring& key, const std::string& scenario)
      : copy(testing::simDriverPath(), key + L".dll", scenario),
        registration(key, {{L"Name", key}, {L"Vendor", L"Tarnwick Test"}, {L"FunctionLibrary", copy.path()}}) {
    const std::string name = platform::narrow(key);
    setOnlineJ2534DiscoveryForTests([name] {
      auto [all, err] = discoverJ2534Devices();
      std::vector<J2534Device> mine;
      for (auto& d : all) {
        if (d.Name == name) mine.push_back(d);
      }
      return Result<std::vector<J2534Device>>{mine, err};
    });
  }
  ~RegisteredSimDriver() { setOnlineJ2534DiscoveryForTests(nullptr); }
  testing::DriverCopy copy;
  testing::ScopedPassThruRegistration registration;
};

TEST(OnlineTransportsWin32, J2534TransportThroughTheRegisteredDriver) {
  LogFolder folder;
  RegisteredSimDriver driver(L"TWK Online Transport Sim", testing::simScenarioText("tesla_model3y"));
  ASSERT_TRUE(driver.copy.ok());
  ASSERT_EQ(driver.registration.status(), ERROR_SUCCESS);
  auto [t, err] = openOnlineTransport("j2534", 0, "win-1");
  ASSERT_FALSE(err) << err.text() << "\n" << folder.log();
  EXPECT_EQ(onlineTransportMetadata(*t), std::make_pair(std::string("Standard OBD 6/14"),
                                                        std::string("TWK Online Transport Sim")));
  auto [frame, readErr] = t->ReadFrame(200);
  EXPECT_FALSE(readErr) << readErr.text();
  EXPECT_TRUE(t->SupportsWrite());
  EXPECT_FALSE(t->Close());
}

TEST(OnlineTransportsWin32, J2534ProbeOfTheSimulatedModel3Y) {
  LogFolder folder;
  RegisteredSimDriver driver(L"TWK Online Probe Sim", testing::simScenarioText("tesla_model3y"));
  auto [json, err] = executeOnlineTransportProbeJSON("j2534", "");
  ASSERT_FALSE(err) << err.text();
  auto [r, decodeErr] = decodeOnlineTransportProbeResult(json);
  ASSERT_FALSE(decodeErr) << decodeErr.text();
  EXPECT_TRUE(r.OK && r.DecoderReady && r.ReportCapable) << json;
  EXPECT_EQ(r.Platform, "3Y");
  EXPECT_EQ(r.ValidGroups, 96);
  EXPECT_EQ(r.DeviceName, "TWK Online Probe Sim");
}

TEST(OnlineTransportsWin32, WiFiOBDTransportOverTheSystemsSockets) {
  LogFolder folder;
  auto [device, err] = sim::CommanderDeviceSim::start(
      R"({"name": "model 3/y", "buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [{"type": "tesla_model3y"}]}]})");
  ASSERT_FALSE(err) << err.text();
  ASSERT_TRUE(setOnlineCommanderAddressForTests("127.0.0.1", device->port()));
  setOnlineSSIDQueryForTests([] { return std::string("S3XY_OBD"); });
  {
    auto [t, openErr] = openOnlineCommanderTransport("win-2");
    ASSERT_FALSE(openErr) << openErr.text();
    ASSERT_TRUE(device->waitForHellos(1, seconds(10)));
    bool got = false;
    const auto end = std::chrono::steady_clock::now() + seconds(10);
    while (!got && std::chrono::steady_clock::now() < end) {
      auto [q, readErr] = t->ReadFrameWithBus(220);
      ASSERT_TRUE(!readErr || readErr.is(errNoFrame)) << readErr.text();
      got = !readErr && q.frame.ID == 0x132 && q.bus == 1;
    }
    EXPECT_TRUE(got);
    EXPECT_FALSE(t->Close());
  }
  // The device gone: Windows answers the next datagrams with "connection reset", which is silence.
  const uint16_t port = device->port();
  device.reset();
  ASSERT_TRUE(setOnlineCommanderAddressForTests("127.0.0.1", port));
  auto [t, openErr] = openOnlineCommanderTransport("win-3");
  ASSERT_FALSE(openErr) << openErr.text();
  for (int k = 0; k < 8; ++k) {
    auto [q, readErr] = t->ReadFrameWithBus(220);
    EXPECT_TRUE(readErr.is(errNoFrame)) << readErr.text();
  }
  setOnlineCommanderAddressForTests("", 0);
  setOnlineSSIDQueryForTests(nullptr);
}

TEST(OnlineTransportsWin32, NetworkNameFromNetshAtTheSystemPath) {
  struct Case {
    std::optional<std::string> mode;
    const char* ssid;
  };
  const Case cases[] = {{"ssid:S3XY_OBD", "S3XY_OBD"}, {"ssid:  Werkstatt 5G ", "Werkstatt 5G"}, {std::nullopt, ""},
                        {"3", ""}};
  for (const Case& c : cases) {
    testing::setEnvironmentVariable("TWK_STANDIN_NETSH", c.mode);
    setOnlineSSIDQueryForTests(nullptr);  // forgets the kept answer
    EXPECT_EQ(onlineCurrentSSID(), c.ssid) << c.mode.value_or("unset");
  }
  // The answer is kept for a while: a changed network shows only after that.
  testing::setEnvironmentVariable("TWK_STANDIN_NETSH", "ssid:First");
  setOnlineSSIDQueryForTests(nullptr);
  ASSERT_EQ(onlineCurrentSSID(), "First");
  testing::setEnvironmentVariable("TWK_STANDIN_NETSH", "ssid:Second");
  const auto end = std::chrono::steady_clock::now() + seconds(30);
  std::string now;
  while ((now = onlineCurrentSSID()) == "First" && std::chrono::steady_clock::now() < end) Sleep(50);
  EXPECT_EQ(now, "Second");
  testing::setEnvironmentVariable("TWK_STANDIN_NETSH", std::nullopt);
}

TEST(OnlineTransportsWin32, AHungNetshIsEndedAtItsLimit) {
  testing::setEnvironmentVariable("TWK_STANDIN_NETSH", "hang");
  setOnlineSSIDQueryForTests(nullptr);
  EXPECT_EQ(onlineCurrentSSID(), "");
  testing::setEnvironmentVariable("TWK_STANDIN_NETSH", std::nullopt);
}

}  // namespace
}  // namespace twk
