// The connection flow with the registry, the USB query and the driver
// libraries of a test: a second click while a flow runs, the first of two
// compatible drivers failing, both failing, and only drivers of another
// machine type. The drivers are the scriptable fake and the simulated one,
// served from this process; the flow itself is the program's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/path_text.h"
#include "link/active_connection.h"
#include "link/j2534_connection.h"
#include "link/usb_monitor.h"
#include "platform/dynamic_library.h"
#include "services/status.h"
#include "services/workspace.h"
#include "sim/passthru_exports.h"
#include "testsupport/environment.h"
#include "testsupport/fake_j2534_driver.h"
#include "testsupport/fake_registry.h"
#include "testsupport/pe_stub.h"
#include "testsupport/scoped_language.h"
#include "testsupport/temp_dir.h"
#include "vehicle/can_reader.h"
#include "vehicle/connection_flow.h"
#include "vehicle/connection_view.h"
#include "vehicle/tests/runtime_fixture.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRoot = "SOFTWARE\\PassThruSupport.04.04";
constexpr const char* kUSBText = "TWK Sim USB Interface | OK | TWK 1.0";

// The connection page and the lamp as the flow sets them, from its task.
class RecordingConnectionView final : public ConnectionView {
 public:
  void setLamp(std::string_view colour, std::string_view text) override {
    std::lock_guard lock(mu);
    lamps.push_back(std::string(colour) + ": " + std::string(text));
  }
  void setStateText(std::string_view text) override {
    std::lock_guard lock(mu);
    stateTexts.emplace_back(text);
  }
  void setDashLine(std::string_view text) override {
    std::lock_guard lock(mu);
    dashLines.emplace_back(text);
  }
  void setDeviceEdit(std::string_view text) override {
    std::lock_guard lock(mu);
    deviceEdits.emplace_back(text);
  }
  void showDevices(const std::vector<std::string>& entries, int selected) override {
    std::lock_guard lock(mu);
    devices = entries;
    selectedDevice = selected;
  }
  BusSelection busSelection() override { return {"500000", "Standard OBD 6/14"}; }
  void showVIN(std::string_view) override {}
  void showDisconnectedVehicle() override {}
  void showProcedureAvailability() override {}

  std::mutex mu;
  std::vector<std::string> lamps, stateTexts, dashLines, deviceEdits, devices;  // guarded by mu
  int selectedDevice = -1;                              // guarded by mu
};

class ConnectionFlowTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    workspaceBrand.store(2);  // the Tesla workspace starts no brand reader on connect
    setConnectionView(&view_);
    setUSBQueryForTests([this] { return usbAnswer(); });
    (void)takePendingStatus();
    std::lock_guard lock(usbState.mu);
    savedUSB_ = {usbState.present, usbState.description, usbState.known};
  }
  void TearDown() override {
    if (loadActiveConnection()) disconnectDevice();
    setUSBQueryForTests(nullptr);
    {
      std::lock_guard lock(usbState.mu);
      std::tie(usbState.present, usbState.description, usbState.known) = savedUSB_;
    }
    setConnectionView(nullptr);
    for (const std::string& path : registered_) platform::registerInProcessLibrary(path, {});
    sim::resetProcessSimDriver();
    (void)takePendingStatus();
    VehicleRuntimeTest::TearDown();
  }

  // A registered driver key, its library at path with a PE header of machine.
  void registerDriver(const std::string& name, const std::string& path, uint16_t machine) {
    testing::writePEStub(pathFromUtf8(path), machine);
    registry_.fake.setString(platform::kRegistryViewDefault, std::string(kRoot) + "\\" + name, "Name", name);
    registry_.fake.setString(platform::kRegistryViewDefault, std::string(kRoot) + "\\" + name, "FunctionLibrary", path);
  }
  // The simulated driver of this process with a scenario, as a library at a path of its own.
  std::string simulatedDriver(const std::string& scenario) {
    EXPECT_FALSE(sim::loadProcessSimScenario(scenario));
    std::map<std::string, void*> procs;
    for (const char* name : {"PassThruOpen", "PassThruClose", "PassThruConnect", "PassThruDisconnect",
                             "PassThruReadMsgs", "PassThruWriteMsgs", "PassThruStartMsgFilter",
                             "PassThruStopMsgFilter", "PassThruIoctl", "PassThruReadVersion",
                             "PassThruGetLastError"}) {
      procs[name] = sim::simPassThruEntryPoint(name);
    }
    const std::string path = dir_.text("sim_driver.dll");
    platform::registerInProcessLibrary(path, procs);
    registered_.push_back(path);
    return path;
  }

  // The USB query: present, after the gate lets the first query through.
  USBQueryResult usbAnswer() {
    const int n = ++usbQueries_;
    std::unique_lock lock(gateMu_);
    if (n == 1) {
      firstQueryWaiting_ = true;
      gateChanged_.notify_all();
      gateChanged_.wait(lock, [this] { return !gateClosed_; });
    }
    if (!usbPresent_.load()) return {USBQueryResult::Outcome::Absent, kNoUSBDeviceText};
    return {USBQueryResult::Outcome::Present, kUSBText};
  }
  // The monitor's result as a USB event hands it to the window, and the query's answer.
  void plugged(bool present) {
    usbPresent_.store(present);
    recordUSBResult(present ? USBQueryResult{USBQueryResult::Outcome::Present, kUSBText}
                            : USBQueryResult{USBQueryResult::Outcome::Absent, kNoUSBDeviceText});
  }
  void closeGate() {
    std::lock_guard lock(gateMu_);
    gateClosed_ = true;
  }
  bool waitForFirstQuery() {
    std::unique_lock lock(gateMu_);
    return gateChanged_.wait_for(lock, 10s, [this] { return firstQueryWaiting_; });
  }
  void openGate() {
    std::lock_guard lock(gateMu_);
    gateClosed_ = false;
    gateChanged_.notify_all();
  }

  std::vector<std::string> lamps() {
    std::lock_guard lock(view_.mu);
    return view_.lamps;
  }
  std::string lastStateText() {
    std::lock_guard lock(view_.mu);
    return view_.stateTexts.empty() ? std::string() : view_.stateTexts.back();
  }
  std::string lastDashLine() {
    std::lock_guard lock(view_.mu);
    return view_.dashLines.empty() ? std::string() : view_.dashLines.back();
  }
  void forgetShownTexts() {
    std::lock_guard lock(view_.mu);
    view_.stateTexts.clear();
    view_.dashLines.clear();
  }

  testing::TempDir dir_{"connection_flow"};
  // Nothing found in the makers' folders.
  testing::ScopedEnvironmentVariable programFiles_{"ProgramFiles", dir_.text("pf")};
  testing::ScopedEnvironmentVariable programFilesX86_{"ProgramFiles(x86)", dir_.text("pf86")};
  testing::ScopedFakeRegistry registry_;
  RecordingConnectionView view_;
  std::vector<std::string> registered_;
  std::atomic<int> usbQueries_{0};
  std::atomic<bool> usbPresent_{true};
  std::tuple<bool, std::string, bool> savedUSB_;  // the monitor's record before the test
  std::mutex gateMu_;
  std::condition_variable gateChanged_;
  bool gateClosed_ = false;         // guarded by gateMu_
  bool firstQueryWaiting_ = false;  // guarded by gateMu_
};

constexpr const char* kCar = R"({"buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [{"type": "broadcast",
  "frames": [{"id": "0x132", "period_ms": 10, "data": "01 02 03 04"}]}]}]})";
constexpr const char* kCarThatNeverOpens = R"({"buses": [], "faults": {"calls": [
  {"function": "PassThruOpen", "status": 8, "times": 0, "description": ""}]}})";
constexpr const char* kOpened = "yellow: Interfejs jest w USB i został otwarty przez program. Oczekiwanie na auto.";
constexpr const char* kNotOpened = "yellow: Interfejs jest w USB, ale połączenie z programem i autem nie zostało nawiązane.";
constexpr const char* kNotOpenedState =
    "INTERFEJS USB: WYKRYTY\r\nPROGRAM: NIEPOŁĄCZONY\r\nAUTO: NIEPOŁĄCZONE\r\n\r\nSprawdź, czy JLR SDD i inne programy "
    "diagnostyczne są zamknięte.";

TEST_F(ConnectionFlowTest, ASecondClickWhileAFlowRunsReturnsAtOnceAndTheFirstRunsToItsEnd) {
  registerDriver("B Works", simulatedDriver(kCar), testing::ownPEMachine());
  closeGate();
  std::thread first([] { autoConnectFlow(false); });
  ASSERT_TRUE(waitForFirstQuery());

  // The second click, as the window thread would make it: back at once, nothing done.
  const auto before = lamps();
  autoConnectFlow(false);
  connectRegisteredDevice();
  EXPECT_EQ(usbQueries_.load(), 1);
  EXPECT_EQ(lamps(), before);
  EXPECT_EQ(loadActiveConnection(), nullptr);

  openGate();
  first.join();
  ASSERT_NE(loadActiveConnection(), nullptr);
  EXPECT_EQ(loadActiveConnection()->deviceName(), "B Works");
  EXPECT_EQ(lamps().back(), kOpened);
  EXPECT_EQ(usbQueries_.load(), 2);  // the flow's own two queries
  // While connected another flow changes nothing, not even the lamp.
  const auto connected = lamps();
  autoConnectFlow(false);
  EXPECT_EQ(lamps(), connected);
  EXPECT_EQ(usbQueries_.load(), 2);
}

TEST_F(ConnectionFlowTest, TheFirstOfTwoCompatibleDriversFailsAndTheSecondIsOpened) {
  testing::FakeJ2534Script refusing;
  refusing.acceptedNames = {};  // PassThruOpen fails under every name
  testing::FakeJ2534Driver fails(refusing);
  registerDriver("A Fails", fails.path(), testing::ownPEMachine());
  registerDriver("B Works", simulatedDriver(kCar), testing::ownPEMachine());

  autoConnectFlow(false);
  {
    std::lock_guard lock(view_.mu);
    ASSERT_EQ(view_.devices.size(), 2u);
    EXPECT_EQ(view_.devices[0].rfind("A Fails | ", 0), 0u) << view_.devices[0];
    EXPECT_EQ(view_.devices[1].rfind("B Works | ", 0), 0u) << view_.devices[1];
  }
  EXPECT_FALSE(fails.calls().empty());
  EXPECT_EQ(fails.calls().front().rfind("PassThruOpen(", 0), 0u);
  ASSERT_NE(loadActiveConnection(), nullptr);
  EXPECT_EQ(loadActiveConnection()->deviceName(), "B Works");
  EXPECT_EQ(lamps().back(), kOpened);
  const std::string status = pendingStatusText();
  EXPECT_EQ(status.find("nie powiodło"), std::string::npos) << status;
  EXPECT_EQ(status.find("A Fails"), std::string::npos) << status;
}

TEST_F(ConnectionFlowTest, TwoCompatibleDriversThatBothFailAreNamedInOrder) {
  testing::FakeJ2534Script refusing;
  refusing.acceptedNames = {};
  testing::FakeJ2534Driver fails(refusing);
  registerDriver("A Fails", fails.path(), testing::ownPEMachine());
  registerDriver("B Never Opens", simulatedDriver(kCarThatNeverOpens), testing::ownPEMachine());

  autoConnectFlow(false);
  EXPECT_EQ(loadActiveConnection(), nullptr);
  EXPECT_EQ(lamps().back(), kNotOpened);
  EXPECT_EQ(lastStateText(), kNotOpenedState);
  const std::string status = pendingStatusText();
  EXPECT_EQ(status.rfind("Automatyczne połączenie nie powiodło się: A Fails: ", 0), 0u) << status;
  const auto second = status.find(" | B Never Opens: ");
  ASSERT_NE(second, std::string::npos) << status;
  EXPECT_NE(status.find("PassThruOpen", second), std::string::npos) << status;
}

TEST_F(ConnectionFlowTest, OnlyDriversOfAnotherMachineTypeAreNeverOpened) {
  testing::FakeJ2534Driver foreign;
  registerDriver("A Foreign", foreign.path(), testing::foreignPEMachine());

  autoConnectFlow(false);
  {
    std::lock_guard lock(view_.mu);
    ASSERT_EQ(view_.devices.size(), 1u);  // listed, so no driver preparation
    EXPECT_EQ(view_.devices[0].rfind("A Foreign | ", 0), 0u) << view_.devices[0];
  }
  EXPECT_EQ(foreign.calls(), std::vector<std::string>{});
  EXPECT_EQ(loadActiveConnection(), nullptr);
  EXPECT_EQ(lamps().back(), kNotOpened);
  EXPECT_EQ(lastStateText(), kNotOpenedState);
  EXPECT_EQ(pendingStatusText(), "Automatyczne połączenie nie powiodło się.");
}

// Whatever tells the interface is on USB or not while no connection is open
// (the detection, a USB event, a disconnect) shows the connection texts of
// that state in the language in force, so that a language change chooses them
// again, but for the dashboard line of a disconnect, which has its own words
// in each language; the texts that name the connect button name the one there is.
TEST_F(ConnectionFlowTest, EachStepWithoutAConnectionShowsTheConnectionTextsOfTheLanguage) {
  struct Step {
    const char* name;
    bool present;
    void (*run)();
    bool setsDashLine;
    bool ownDashLine = false;  // its own line, not the state's
  };
  const Step steps[] = {
      {"USB event, interface present", true, applyUSBState, true},
      {"disconnect, interface present", true, disconnectDevice, true, true},
      {"detection, interface present", true, detectDevices, false},
      {"USB event, no interface", false, applyUSBState, true},
      {"disconnect, no interface", false, disconnectDevice, true},
      {"detection, no interface", false, detectDevices, false},
  };
  for (int language = 0; language <= 4; ++language) {
    testing::ScopedUILanguage inForce(language);
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + ", language " + std::to_string(language));
      plugged(step.present);
      forgetShownTexts();
      step.run();
      const ConnectionTexts want = connectionStateTexts(step.present ? ConnectionState::C : ConnectionState::D,
                                                        language, step.present ? kUSBText : kNoUSBDeviceText);
      EXPECT_EQ(lastStateText(), want.stateText);
      EXPECT_EQ(lastDashLine(), step.ownDashLine   ? disconnectedDashLine().in(language)
                                : step.setsDashLine ? want.dashLine
                                                    : std::string());
    }
  }
  std::lock_guard lock(view_.mu);
  for (const auto* texts : {&view_.lamps, &view_.deviceEdits}) {
    for (const std::string& text : *texts) EXPECT_EQ(text.find("Połącz z autem"), std::string::npos) << text;
  }
  EXPECT_NE(std::find(view_.lamps.begin(), view_.lamps.end(),
                      "yellow: Interfejs został wykryty w porcie USB. Kliknij „Połącz automatycznie”."),
            view_.lamps.end());
}

// A USB event while connected and waiting for frames keeps its own page text
// (Polish in every language) and gives the dashboard line of that state in
// the language in force.
TEST_F(ConnectionFlowTest, AUSBEventWhileWaitingForFramesGivesTheDashboardLineOfTheLanguage) {
  registerDriver("B Works", simulatedDriver(kCar), testing::ownPEMachine());
  autoConnectFlow(false);
  ASSERT_NE(loadActiveConnection(), nullptr);
  for (int language = 0; language <= 4; ++language) {
    testing::ScopedUILanguage inForce(language);
    plugged(true);
    applyUSBState();
    EXPECT_EQ(lastDashLine(), connectionStateTexts(ConnectionState::B, language, "").dashLine) << language;
    EXPECT_EQ(lastStateText().rfind("URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\n", 0), 0u);
  }
}

}  // namespace
}  // namespace twk
