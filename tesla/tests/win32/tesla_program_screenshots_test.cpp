// The built program as its own process, connected through the simulated
// pass-thru driver (registered as a maker's driver is) to the simulated
// Model 3/Y whose cell groups come only on the 0x333 request (96 and 108
// groups), then to the legacy S/X, and last with the battery simulator: the
// battery and VITALS pages, as pictures for a person to look at. What the
// program put on the bus is read from the log file the driver keeps.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/battery_controls.h"
#include "common/file_write.h"
#include "testsupport/sim_log_file.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/program_with_car.h"
#include "testsupport/win32/sim_driver.h"

namespace twk {
namespace {

using testing::childTextStartingWith;
using testing::DesktopSession;

constexpr DWORD kWait = 20000;
constexpr int kFirstTileID = kFirstCellTileId;  // tile t has the identifier kFirstCellTileId + t

std::string fileText(const std::filesystem::path& path) { return readWholeFile(path).value; }

std::string programTileText(HWND w, int index) { return DesktopSession::text(GetDlgItem(w, kFirstTileID + index)); }

// The page's visible list (the VITALS rows), by its class.
HWND visibleList(HWND w) {
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    if (IsWindowVisible(c) && GetClassNameW(c, name, 64) && std::wstring(name) == WC_LISTVIEWW) return c;
  }
  return nullptr;
}

// The VITALS page, once its rows are in the list.
bool vitalsShown(HWND w) {
  return testing::pumpUntil(
      [&] {
        const HWND list = visibleList(w);
        return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0;
      },
      kWait);
}

void command(HWND w, int id) { testing::pressButton(w, id); }

void shootProgramPage(HWND w, const std::string& name) { EXPECT_TRUE(testing::shootProgram(w, "tesla_program_" + name)) << name; }

// Connects with the button's flow and waits for the car's VIN on the badge.
bool connectAndReadVIN(HWND w, const std::string& vinStart) {
  command(w, 1501);
  return testing::pumpUntil([&] { return !childTextStartingWith(w, "VIN: " + vinStart).empty(); }, kWait);
}

// The request fills every group of the gated 3/Y car, with its badge and
// min/max cards; then the request is stopped again.
void requestFillsTheGroups(HWND w, int groups) {
  command(w, 1002);  // the 3/Y battery page
  EXPECT_EQ(programTileText(w, 0), "1\r\n—") << "no cell groups without the request";
  command(w, 1702);  // the request, confirmed by the answer Yes
  ASSERT_TRUE(testing::pumpUntil([&] { return programTileText(w, groups - 1).find("\r\n3.") != std::string::npos; }, kWait))
      << programTileText(w, groups - 1);
  EXPECT_EQ(childTextStartingWith(w, "Tesla Model 3"), "Tesla Model 3 • " + std::to_string(groups) + " grup");
  EXPECT_NE(childTextStartingWith(w, "Min  #"), "");
  EXPECT_NE(childTextStartingWith(w, "Max  #"), "");
}

// Message boxes answered Yes and written down.
std::map<std::wstring, std::wstring> dialogAnswers(const std::filesystem::path& folder) {
  return {{L"TWK_TEST_DIALOG_LOG", (folder / "dialogs.log").wstring()}, {L"TWK_TEST_DIALOG_ANSWER", L"yes"}};
}

TEST(TeslaProgramScreenshots, TheProgramShowsTheBatteryAndVitalsOfA3YAndAnSX) {
  testing::TempDir dir("tesla_program");
  const std::filesystem::path log = dir.path() / "dialogs.log";
  {
    testing::ProgramWithCar p(testing::simScenarioText("tesla_model3y_request"), L"program_3y.dll", dir.path(),
                              dialogAnswers(dir.path()));
    const HWND w = p.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(connectAndReadVIN(w, "5YJ3"));
    requestFillsTheGroups(w, 96);
    EXPECT_NE(fileText(log).find("Aktywny odczyt napięć BMS"), std::string::npos) << fileText(log);
    shootProgramPage(w, "battery_3y_96");

    command(w, 1702);  // stops it
    ASSERT_TRUE(testing::programCaughtUp(w));
    // The log as it stood when the stop was taken (at most a quarter second
    // older), a second later with every frame sent before the stop, and three
    // seconds after that: no 0x333 from the program in between.
    const auto atStop = p.simLogReaching(0);
    ASSERT_TRUE(atStop);
    const int64_t stoppedAt = testing::latestCallTime(*atStop);
    const auto settled = p.simLogReaching(stoppedAt + 1000000);
    ASSERT_TRUE(settled);
    const std::vector<std::string> sent = testing::sentFrames(*settled, 0x333);
    ASSERT_FALSE(sent.empty());
    for (const auto& d : sent) EXPECT_EQ(d, "48 00 20 00 00");
    const auto later = p.simLogReaching(stoppedAt + 4000000);
    ASSERT_TRUE(later);
    EXPECT_EQ(testing::sentFrames(*later, 0x333).size(), sent.size()) << "no 0x333 from the program after the stop";

    command(w, 1004);  // VITALS
    ASSERT_TRUE(vitalsShown(w));
    shootProgramPage(w, "vitals_3y");
    EXPECT_EQ(p.close().value_or(99), 0u);
  }
  {
    testing::ProgramWithCar p(testing::simScenarioText("tesla_model3y_request_108"), L"program_3y_108.dll", dir.path(),
                              dialogAnswers(dir.path()));
    const HWND w = p.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(connectAndReadVIN(w, "5YJ3"));
    requestFillsTheGroups(w, 108);
    shootProgramPage(w, "battery_3y_108");
    command(w, 1702);
    EXPECT_EQ(p.close().value_or(99), 0u);
  }
  {
    testing::ProgramWithCar p(testing::simScenarioText("tesla_legacy_sx"), L"program_sx.dll", dir.path(),
                              dialogAnswers(dir.path()));
    const HWND w = p.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(connectAndReadVIN(w, "5YJS"));
    command(w, 1003);  // the legacy S/X battery page
    const auto hasVoltage = [&](int t) {
      const std::string text = programTileText(w, t);
      return text.find("\r\n") != std::string::npos && text.find("—") == std::string::npos;
    };
    ASSERT_TRUE(testing::pumpUntil([&] { return hasVoltage(0) && hasVoltage(95); }, kWait)) << programTileText(w, 95);
    EXPECT_NE(childTextStartingWith(w, "Tesla Model S"), "");
    shootProgramPage(w, "battery_sx_96");
    command(w, 1004);
    ASSERT_TRUE(vitalsShown(w));
    shootProgramPage(w, "vitals_sx");
    EXPECT_EQ(p.close().value_or(99), 0u);
    const auto sxLog = testing::readSimLogFile(p.simLogFile());
    ASSERT_TRUE(sxLog);
    EXPECT_TRUE(testing::sentFrames(*sxLog, 0x333).empty());
  }
  {
    // No car connected: the simulator fills the page by itself.
    testing::ProgramWithCar p(testing::simScenarioText("tesla_model3y_request"), L"program_simulator.dll", dir.path(),
                              dialogAnswers(dir.path()));
    const HWND w = p.window();
    ASSERT_NE(w, nullptr);
    command(w, 1002);
    command(w, 1504);
    ASSERT_TRUE(testing::pumpUntil([&] { return programTileText(w, 0).find("\r\n4.0") != std::string::npos; }, kWait))
        << programTileText(w, 0);
    shootProgramPage(w, "battery_simulator");
    command(w, 1504);
    EXPECT_EQ(p.close().value_or(99), 0u);
  }
}

}  // namespace
}  // namespace twk
