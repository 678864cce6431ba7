// The real window connects to the simulated Model 3/Y: the interface found on
// USB by the stand-in PowerShell, the simulated driver registered as a maker's
// driver is, the lamp from red through yellow to green, the pages filled from
// the car, a saved session, and the interface pulled out again. Pictures of
// each state go to "screenshots" beside the test program for a person to look at.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/controls.h"
#include "app/desktop_views.h"
#include "services/folders.h"
#include "common/path_text.h"
#include "link/active_connection.h"
#include "link/connection_texts.h"
#include "link/frame_text.h"
#include "link/j2534_connection.h"
#include "link/view/frame_list.h"
#include "platform/win32/wide.h"
#include "sim/passthru_exports.h"
#include "sim/scenario.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/page_texts.h"
#include "testsupport/win32/sim_driver.h"
#include "vehicle/can_reader.h"
#include "vehicle/connection_flow.h"
#include "vehicle/frame_queue.h"
#include "vehicle/session_csv.h"

namespace twk {
namespace {

using json = nlohmann::json;
using namespace testing;

constexpr DWORD kWait = 20000;

// The Model 3/Y of the simulator, silent until the test lets it speak, so
// that the state "connected, waiting for frames" can be seen.
std::string silentModel3YScenario() {
  auto [text, err] = sim::readScenarioFile(std::filesystem::path(TWK_SOURCE_DIR) / "sim/scenarios/tesla_model3y_exact.json");
  EXPECT_FALSE(err) << err.text();
  json scenario = json::parse(text);
  scenario["faults"] = {{"buses", {{"6/14", {{"silent", true}}}}}};
  return scenario.dump();
}

std::vector<std::string> callNames(const DriverLibrary& driver) {
  std::vector<std::string> names;
  const json log = json::parse(driver.log());
  for (const auto& c : log["calls"]) names.push_back(c["function"].get<std::string>());
  return names;
}

// The section and name part of a live row: its key, whatever the value shows.
std::string rowKey(const std::string& row) {
  const std::wstring w = platform::wide(row);
  return platform::narrow(w.substr(0, std::min<std::size_t>(w.size(), 68)));
}

std::set<std::string> csvFilesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pathFromUtf8(folder), ec)) {
    const std::string name = utf8FromPath(e.path().filename());
    if (name.rfind("CAN_", 0) == 0 && name.ends_with(".csv")) names.insert(name);
  }
  return names;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void page(DesktopSession& s, int command) { SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(command, 0), 0); }

TEST(ConnectionScreenshots, TheWindowConnectsToTheSimulatedModel3YAndLetsGoWhenUnplugged) {
  setStandInUSBAnswer(nullptr);  // no interface at first
  DriverCopy driver(simDriverPath(), L"window_sim.dll", silentModel3YScenario());
  ASSERT_TRUE(driver.ok());
  ScopedPassThruRegistration registration(
      L"TWK Window Sim", {{L"Name", L"TWK Window Sim"}, {L"Vendor", L"Tarnwick Test"}, {L"FunctionLibrary", driver.path()}});
  ASSERT_EQ(registration.status(), ERROR_SUCCESS);
  DriverLibrary controls(driver.path());  // the same library the program opens
  ASSERT_TRUE(controls.loaded());
  const auto inject = controls.get<sim::TwkSimInjectFaultsFn>("TwkSimInjectFaults");
  const auto clearLog = controls.get<sim::TwkSimClearLogFn>("TwkSimClearLog");

  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  ResponsiveWait wait{s.window()};
  const auto stateText = [&] { return controlText(s, connectionStateText); };
  const auto dashLine = [&] { return controlText(s, dashStatusLine); };

  // D: the monitor's first query finds nothing.
  wait.stage = "D";
  page(s, 1001);
  ASSERT_TRUE(wait.until([&] { return lampOf(s).text == "Nie wykryto interfejsu w porcie USB."; }, kWait)) << lampOf(s).text;
  EXPECT_EQ(lampOf(s).colour, "red");
  EXPECT_EQ(stateText(), connectionStateTexts(ConnectionState::D, 0, "").stateText);
  EXPECT_EQ(dashLine(), "Stan: brak urządzenia USB");
  EXPECT_TRUE(shootWindow(s, "connection_D"));

  // C: the interface is plugged in.
  wait.stage = "C";
  setStandInUSBAnswer(kStandInPresent);
  ASSERT_TRUE(wait.until([&] { return lampOf(s).colour == "yellow"; }, kWait));
  EXPECT_EQ(lampOf(s).text, "Interfejs został wykryty w porcie USB.");
  // The connection texts of state C, which name the connect button there is.
  EXPECT_EQ(stateText(), std::string("URZĄDZENIE USB: WYKRYTE\r\nPOŁĄCZENIE Z PROGRAMEM I AUTEM: NIEAKTYWNE\r\n\r\n") +
                             kStandInInterfaceLine + "\r\n\r\nKliknij „Połącz automatycznie“.");
  EXPECT_EQ(dashLine(), "Stan: interfejs wykryty w USB — połączenie nieuruchomione");
  s.onWindowThread([] { updateConnectionUI(); });
  EXPECT_EQ(stateText(), connectionStateTexts(ConnectionState::C, 0, kStandInInterfaceLine).stateText);
  EXPECT_EQ(dashLine(), "Stan: interfejs wykryty w USB — połączenie nieuruchomione");
  EXPECT_TRUE(shootWindow(s, "connection_C"));

  // C in English and in Czech: a language change shows the USB event's texts
  // in the new language, and a USB event (another driver version) gives them
  // in the language in force.
  struct InLanguage {
    int language;
    const char* answer;  // the stand-in's answer of the next USB event
    const char* line;
    const char* shot;
  };
  const InLanguage languages[] = {
      {1, "0:TWK Sim USB Interface | OK | Tarnwick (simulated) 1.1", "TWK Sim USB Interface | OK | Tarnwick (simulated) 1.1",
       "connection_C_en"},
      {4, "0:TWK Sim USB Interface | OK | Tarnwick (simulated) 1.2", "TWK Sim USB Interface | OK | Tarnwick (simulated) 1.2",
       "connection_C_cs"},
  };
  std::string shownLine = kStandInInterfaceLine;
  for (const InLanguage& l : languages) {
    wait.stage = std::string("C, ") + l.shot;
    selectLanguage(s, l.language);
    EXPECT_EQ(stateText(), connectionStateTexts(ConnectionState::C, l.language, shownLine).stateText);
    EXPECT_EQ(dashLine(), connectionStateTexts(ConnectionState::C, l.language, shownLine).dashLine);
    setStandInUSBAnswer(l.answer);
    const ConnectionTexts want = connectionStateTexts(ConnectionState::C, l.language, l.line);
    EXPECT_TRUE(wait.until([&] { return stateText() == want.stateText; }, kWait)) << stateText();
    EXPECT_EQ(dashLine(), want.dashLine);
    shownLine = l.line;
    page(s, 1001);
    EXPECT_TRUE(shootWindow(s, l.shot));
  }
  wait.stage = "C, Polish again";
  selectLanguage(s, 0);
  setStandInUSBAnswer(kStandInPresent);
  EXPECT_TRUE(wait.until(
      [&] { return stateText() == connectionStateTexts(ConnectionState::C, 0, kStandInInterfaceLine).stateText; }, kWait))
      << stateText();

  // B: the connect button's flow opens the driver; the car is still silent.
  wait.stage = "B";
  s.onWindowThread([] { startAutoConnectFlow(false); });
  ASSERT_TRUE(wait.until([&] { return loadActiveConnection() != nullptr && readerRunning.load() == 1; }, kWait));
  ASSERT_TRUE(wait.until([&] { return stateText() == connectionStateTexts(ConnectionState::B, 0, "").stateText; }, kWait))
      << stateText();
  EXPECT_EQ(lampOf(s).colour, "yellow");
  EXPECT_EQ(lampOf(s).text, "Interfejs jest w USB i został otwarty przez program. Oczekiwanie na auto.");
  EXPECT_EQ(dashLine(), connectionStateTexts(ConnectionState::B, 0, "").dashLine);
  EXPECT_EQ(loadActiveConnection()->deviceName(), "TWK Window Sim");
  EXPECT_EQ(loadActiveConnection()->connectFlags(), 0x800u);
  EXPECT_TRUE(shootWindow(s, "connection_B"));

  // A: the car speaks, the lamp turns green.
  wait.stage = "A";
  char error[256] = {};
  ASSERT_EQ(inject(R"({"buses":{"6/14":{"silent":false}}})", error, sizeof error), 0) << error;
  ASSERT_TRUE(wait.until([&] { return lampOf(s).colour == "green"; }, kWait)) << lampOf(s).text;
  EXPECT_EQ(lampOf(s).text, "Program jest połączony z interfejsem i autem — odbierane są ramki CAN.");
  EXPECT_EQ(dashLine(), "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN");
  EXPECT_EQ(stateText().rfind("URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: "
                              "AKTYWNE\r\nPROFIL: ",
                              0),
            0u)
      << stateText();
  s.onWindowThread([] { updateConnectionUI(); });
  EXPECT_EQ(stateText(), connectionStateTexts(ConnectionState::A, 0, "").stateText);
  EXPECT_EQ(dashLine(), connectionStateTexts(ConnectionState::A, 0, "").dashLine);
  EXPECT_TRUE(shootWindow(s, "connection_A"));
  page(s, 1000);
  EXPECT_EQ(dashLine(), connectionStateTexts(ConnectionState::A, 0, "").dashLine);
  EXPECT_TRUE(shootWindow(s, "dashboard_A"));

  // Live data: rows keep the place they first got across redraws.
  wait.stage = "live data";
  page(s, 1007);
  ASSERT_TRUE(wait.until([&] { return listRows(s, liveList).size() >= 20; }, kWait)) << listRows(s, liveList).size();
  std::vector<std::string> keys;
  for (const auto& r : listRows(s, liveList)) keys.push_back(rowKey(r));
  for (int redraw = 0; redraw < 2; ++redraw) {
    const std::size_t stored = snapshotStoredFrames().size();
    ASSERT_TRUE(wait.until([&] { return snapshotStoredFrames().size() > stored; }, kWait));
    s.onWindowThread([] { redrawDecodedListsNow(); });
    const auto rows = listRows(s, liveList);
    ASSERT_GE(rows.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(rowKey(rows[i]), keys[i]) << "redraw " << redraw << " row " << i;
  }
  EXPECT_TRUE(shootWindow(s, "live_data"));

  // Alerts: the car's active service alerts.
  wait.stage = "alerts";
  page(s, 1006);
  const auto hasAlert = [&](const std::string& name) {
    for (const auto& r : listRows(s, alertsList)) {
      if (r.find(name) != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(wait.until([&] { return hasAlert("BMS_a017_SW_Brick_OV"); }, kWait));
  EXPECT_TRUE(hasAlert("VCFRONT_a259_12vVoltageDropOnHighLoadCurrent"));
  EXPECT_TRUE(shootWindow(s, "alerts"));

  // CAN frames, then narrowed to one identifier by the filter.
  wait.stage = "CAN page";
  page(s, 1008);
  ASSERT_TRUE(wait.until([&] { return listRows(s, canFrameList).size() >= 100; }, kWait));
  std::set<std::string> ids;
  for (const auto& r : listRows(s, canFrameList)) ids.insert(r.substr(r.find("ID="), r.find("  DLC") - r.find("ID=")));
  EXPECT_GT(ids.size(), 3u);
  EXPECT_TRUE(shootWindow(s, "can"));
  const std::string one = *ids.begin();  // "ID=..."
  s.onWindowThread([&] {
    SetWindowTextW(reinterpret_cast<HWND>(canFilterEdit), platform::wide(one.substr(3)).c_str());
    refreshFrameListFromStored();
  });
  const std::size_t stored = snapshotStoredFrames().size();
  ASSERT_TRUE(wait.until([&] { return snapshotStoredFrames().size() > stored; }, kWait));  // a drain appended more
  const auto filtered = listRows(s, canFrameList);
  ASSERT_FALSE(filtered.empty());
  for (const auto& r : filtered) EXPECT_NE(r.find(one + "  DLC"), std::string::npos) << r;
  EXPECT_TRUE(shootWindow(s, "can_filtered"));

  // A saved session holds exactly the stored frames and is listed.
  wait.stage = "session";
  const std::set<std::string> before = csvFilesIn(sessionsDir);
  std::vector<CANFrame> frames;
  s.onWindowThread([&] {
    frames = snapshotStoredFrames();
    saveFramesCSV(false);
  });
  std::set<std::string> after = csvFilesIn(sessionsDir);
  for (const auto& b : before) after.erase(b);
  ASSERT_EQ(after.size(), 1u);
  const std::string saved = *after.begin();
  EXPECT_EQ(fileText(pathFromUtf8(sessionsDir) / pathFromUtf8(saved)), framesCSV(frames));
  page(s, 1009);
  const auto sessions = listRows(s, sessionList);
  EXPECT_NE(std::find(sessions.begin(), sessions.end(), saved), sessions.end());
  EXPECT_TRUE(shootWindow(s, "sessions"));

  // Unplugged while connected: the reader stops before the driver is closed,
  // the lamp turns red, and frames left over never turn it green again.
  wait.stage = "unplug";
  page(s, 1001);
  clearLog();
  setStandInUSBAnswer(nullptr);
  ASSERT_TRUE(wait.until([&] { return lampOf(s).colour == "red"; }, kWait));
  EXPECT_EQ(lampOf(s).text, "Nie wykryto interfejsu w porcie USB.");
  EXPECT_EQ(stateText(), connectionStateTexts(ConnectionState::D, 0, "").stateText);
  EXPECT_EQ(dashLine(), "Stan: brak urządzenia USB");
  EXPECT_EQ(loadActiveConnection(), nullptr);
  EXPECT_EQ(readerRunning.load(), 0);
  EXPECT_EQ(canActive.load(), 0);
  const auto calls = callNames(controls);
  const auto disconnectAt = std::find(calls.begin(), calls.end(), "PassThruDisconnect");
  ASSERT_NE(disconnectAt, calls.end());
  EXPECT_EQ(std::find(disconnectAt, calls.end(), "PassThruReadMsgs"), calls.end()) << "a read after the disconnect";
  EXPECT_EQ(calls.back(), "PassThruClose");
  EXPECT_FALSE(wait.until([&] { return lampOf(s).colour == "green"; }, 2000)) << "green from leftover frames";
  EXPECT_TRUE(shootWindow(s, "connection_unplugged"));

  EXPECT_FALSE(wait.unresponsive) << "the window did not answer within 1 s: " << wait.stalledStage;
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
