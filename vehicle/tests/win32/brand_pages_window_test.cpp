// Each brand workspace of the real window against that make's simulated
// controller behind the simulated pass-thru driver, found in the registry and
// opened by the program's own connection flow at real ISO-TP timing: the
// snapshot fills, the battery page and the VITALS list show it, every text of
// every page fits its box in every language, and the controller's read-only
// checker saw nothing else. Pictures of each battery page (also in the dark
// theme) are written under "screenshots" for a person to look at.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/battery_controls.h"
#include "app/controls.h"
#include "services/folders.h"
#include "link/active_connection.h"
#include "link/usb_monitor.h"
#include "platform/win32/wide.h"
#include "platform/window_system.h"
#include "sim/passthru_exports.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"
#include "testsupport/win32/text_fit.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/connection_flow.h"

namespace twk {
namespace {

using json = nlohmann::json;
using testing::DesktopSession;

struct BrandCase {
  const char* make;       // the file names' part
  int tile;               // the start screen's tile of the workspace
  const char* node;       // the simulated controller's node members
  multibrand::BatterySnapshot (*snapshot)();
  std::size_t cells;      // cell entries of a full read
  const char* badge;      // the platform badge's group count
  bool packVoltage = true;  // the controller tells it (the Zoe Phase 1's LBC does not)
};

const BrandCase kCases[] = {
    {"renault_zoe", 981, R"("type": "renault_zoe_ph2", "cells": 96)", renaultZoeSnapshot, 96, "96 grup"},
    {"renault_zoe_ph1", 981, R"("type": "renault_zoe_ph1")", renaultZoeSnapshot, 96, "96 grup", false},
    {"nissan_leaf", 983, R"("type": "nissan_leaf", "generation": "ze1")", nissanLeafSnapshot, 96, "96 grup"},
    {"kia_egmp", 986, R"("type": "kia_ev6")", kiaEV6Snapshot, 20, "20 grup"},
    {"porsche_taycan", 987, R"("type": "porsche_taycan")", porscheTaycanSnapshot, 198, "198 grup"},
    {"vw_meb", 984, R"("type": "vw_meb")", volkswagenMEBSnapshot, 108, "108 grup"},
    {"bmw_i3", 985, R"("type": "bmw_i3")", bmwI3Snapshot, 96, "96 grup"},
};

void PrintTo(const BrandCase& c, std::ostream* os) { *os << c.make; }

// The program opens the first-ranked interface it finds: while one of these
// tests has its driver registered and connects, the others (other processes) wait.
class OneRegisteredCar {
 public:
  OneRegisteredCar() : mutex_(CreateMutexW(nullptr, FALSE, L"TwkBrandPagesWindowTest")) {
    if (mutex_) held_ = WaitForSingleObject(mutex_, 10 * 60 * 1000) != WAIT_TIMEOUT;
  }
  ~OneRegisteredCar() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  OneRegisteredCar(const OneRegisteredCar&) = delete;
  OneRegisteredCar& operator=(const OneRegisteredCar&) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

std::string scenarioOf(const BrandCase& c) {
  return std::string(R"({"name": ")") + c.make + R"(", "seed": 1, "buses": [)" +
         R"({"pins": "6/14", "bitrate": 500000, "nodes": [{)" + c.node + "}]}, " +
         R"({"pins": "3/11", "bitrate": 500000, "nodes": []}]})";
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the condition, not timing the test
  }
  return true;
}

std::string controlText(platform::Handle h) { return DesktopSession::text(reinterpret_cast<HWND>(h)); }

// The VITALS list's rows: name and value.
std::vector<std::pair<std::string, std::string>> vitalsRows() {
  const HWND list = reinterpret_cast<HWND>(vitalsList);
  std::vector<std::pair<std::string, std::string>> rows;
  const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string cells[2];
    for (int sub = 0; sub < 2; ++sub) cells[sub] = platform::ws().listViewItemText(vitalsList, i, sub);
    rows.emplace_back(cells[0], cells[1]);
  }
  return rows;
}

std::wstring brandPageShotPath(const std::string& make) {
  const std::wstring folder = testing::besideTestProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\brand_battery_" + platform::wide(make) + L".png";
}

class BrandPagesWindow : public ::testing::TestWithParam<BrandCase> {};

TEST_P(BrandPagesWindow, AConnectedCarFillsTheBatteryPageAndTheVitals) {
  const BrandCase& c = GetParam();
  // The interface stays on USB for the program's life (tasks may outlive the test).
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Present, "MongoosePro JLR (sim)"}; });

  testing::DriverCopy copy(testing::simDriverPath(), L"brand_pages.dll", scenarioOf(c));
  ASSERT_TRUE(copy.ok());
  testing::DriverLibrary controls(copy.path());
  ASSERT_TRUE(controls.loaded());
  const auto readLog = controls.get<sim::TwkSimReadLogFn>("TwkSimReadLog");
  ASSERT_NE(readLog, nullptr);

  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  // Entering the workspace saves its profile: into a folder of the test's own,
  // not into the settings file that the other window tests start from.
  testing::TempDir programFolder("brand_pages");
  std::string savedAppDir;
  s.onWindowThread([&] {
    savedAppDir = appDir;
    appDir = programFolder.text();
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(c.tile, 0), 0);
  });
  {
    OneRegisteredCar alone;
    ASSERT_TRUE(alone.held());
    // Named as the interface the program ranks first, so that it is the one opened.
    const std::wstring key = L"TWK Brand Pages " + platform::wide(c.make);
    testing::ScopedPassThruRegistration registration(
        key, {{L"Name", L"MongoosePro JLR " + key}, {L"Vendor", L"Tarnwick Test"}, {L"FunctionLibrary", copy.path()}});
    ASSERT_EQ(registration.status(), ERROR_SUCCESS);
    autoConnectFlow(false);  // the connect button's task, here on the test's thread
  }
  ASSERT_NE(loadActiveConnection(), nullptr);

  // The make's reader fills the snapshot itself; the page calls the car
  // connected once the window's drain has seen its frames (canActive).
  ASSERT_TRUE(waitUntil([&] { return c.snapshot().CellVoltages.size() >= c.cells && canActive.load() == 1; },
                        std::chrono::seconds(90)))
      << c.snapshot().CellVoltages.size() << " cells, canActive " << canActive.load();
  const multibrand::BatterySnapshot snap = c.snapshot();
  EXPECT_EQ(snap.CellVoltages.size(), c.cells);
  EXPECT_EQ(snap.PackVoltage.Valid, c.packVoltage);
  EXPECT_TRUE(snap.SOC.Valid);

  s.command(1002);  // the battery page
  ASSERT_TRUE(s.waitForPostedMessages(5000));
  s.onWindowThread([] {});
  EXPECT_NE(controlText(batteryPlatformBadge).find(c.badge), std::string::npos) << controlText(batteryPlatformBadge);
  EXPECT_EQ(controlText(batteryTitle).rfind("Bateria HV — ", 0), 0u) << controlText(batteryTitle);
  for (std::size_t i = 0; i < c.cells; ++i) {
    const std::string tile = controlText(cellLabels[i]);
    EXPECT_EQ(tile.find("—"), std::string::npos) << "tile " << i + 1 << ": " << tile;
    EXPECT_TRUE(DesktopSession::visible(reinterpret_cast<HWND>(cellLabels[i]))) << "tile " << i + 1;
  }
  if (c.packVoltage) {
    EXPECT_NE(controlText(statCardValues[1]), "— V");
  }
  EXPECT_EQ(controlText(bmsStatusLines[0]), "● Połączono");
  // The make's reader (BMW: its decoder's broadcast frames too) counts what arrived and what it sent.
  EXPECT_EQ(controlText(bmsStatusLines[2]), "● CAN RX");
  const std::string status = controlText(batteryStatusText);
  const std::size_t tx = status.find("TX read-only: ");
  ASSERT_NE(tx, std::string::npos) << status;
  EXPECT_GT(std::atoll(status.c_str() + tx + 14), 0) << status;
  s.onWindowThread([&] {
    RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
  });
  EXPECT_TRUE(testing::saveScreenshot(brandPageShotPath(c.make)));

  s.command(1004);  // VITALS
  ASSERT_TRUE(s.waitForPostedMessages(5000));
  std::vector<std::pair<std::string, std::string>> rows;
  s.onWindowThread([&] { rows = vitalsRows(); });
  ASSERT_GE(rows.size(), 23u);
  EXPECT_EQ(rows[21].first, "Liczba grup napięciowych");
  EXPECT_EQ(rows[21].second, std::to_string(c.cells));
  EXPECT_EQ(rows[3].first, "SOC");
  EXPECT_NE(rows[3].second, "n/a");
  if (c.packVoltage) {
    EXPECT_NE(rows[5].second, "n/a");  // pack voltage
  }
  s.onWindowThread([&] {
    RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
  });
  EXPECT_TRUE(testing::saveScreenshot(brandPageShotPath(std::string(c.make) + "_vitals")));

  std::string misfits;
  for (const std::string& line : testing::textsThatDoNotFit(s, c.make)) misfits += "\n  " + line;
  EXPECT_TRUE(misfits.empty()) << "texts that do not fit their boxes:" << misfits;
  EXPECT_TRUE(testing::shootBatteryPageDark(s, "brand_battery_" + std::string(c.make) + "_dark"));
  EXPECT_TRUE(testing::shootBatteryPageIn(s, "brand_battery_" + std::string(c.make) + "_de", 2));
  EXPECT_TRUE(testing::shootBatteryPageIn(s, "brand_battery_" + std::string(c.make) + "_ru", 3));

  // Everything that runs on the connection stops before the window goes.
  s.onWindowThread([] { disconnectDevice(); });
  const json log = json::parse(controls.log(), nullptr, false);
  ASSERT_FALSE(log.is_discarded());
  EXPECT_TRUE(log["tx_violations"].empty()) << log["tx_violations"].dump();
  EXPECT_FALSE(log["requests"].empty());
  s.onWindowThread([&] { appDir = savedAppDir; });
  EXPECT_EQ(s.close(), 0);
}

// The pages that differ before any connection, as a person first sees them
// (the Renault battery page then explains its read mode in paragraphs where a
// read car's line stands): every text fits its box and no control lies
// outside the window or over another, in every language, at every size.
TEST_P(BrandPagesWindow, BeforeAConnectionEveryTextFits) {
  const BrandCase& c = GetParam();
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Present, "MongoosePro JLR (sim)"}; });
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  testing::TempDir programFolder("brand_pages_before");
  std::string savedAppDir;
  s.onWindowThread([&] {
    savedAppDir = appDir;
    appDir = programFolder.text();
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(c.tile, 0), 0);
  });
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  ASSERT_EQ(loadActiveConnection(), nullptr);
  std::string misfits;
  const std::vector<int> pages = {1000, 1001, 1002};  // the dashboard, the connection and the battery page
  for (const std::string& line : testing::textsThatDoNotFit(s, std::string(c.make) + "_before", {}, pages)) {
    misfits += "\n  " + line;
  }
  EXPECT_TRUE(misfits.empty()) << "texts that do not fit their boxes:" << misfits;
  EXPECT_TRUE(testing::shootBatteryPageIn(s, "brand_battery_" + std::string(c.make) + "_before_cs", 4));
  s.onWindowThread([&] { appDir = savedAppDir; });
  EXPECT_EQ(s.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachMake, BrandPagesWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrandCase>& info) { return std::string(info.param.make); });

}  // namespace
}  // namespace twk
