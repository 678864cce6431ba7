// The real window against simulated cars: the start screen's detection tile
// ends in the right workspace with its texts and progress, a Renault Zoe
// Phase 2 is identified and read in the Renault workspace and its discovery
// bundle is saved. Pictures of the progress and of two results are written
// beside the test program under "screenshots" for a person to look at.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/controls.h"
#include "app/navigation.h"
#include "services/brand_auto_detection.h"
#include "services/folders.h"
#include "services/workspace.h"
#include "common/path_text.h"
#include "link/active_connection.h"
#include "link/usb_monitor.h"
#include "platform/win32/wide.h"
#include "sim/passthru_exports.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"
#include "vehicle/brand_auto_detect.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/connection_flow.h"
#include "vehicle/discovery_bundle_save.h"

namespace twk {
namespace {

using json = nlohmann::json;
using testing::DesktopSession;

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::wstring detectionShotPath(const std::string& name) {
  const std::wstring folder = testing::besideTestProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\detection_" + platform::wide(name) + L".png";
}

void shootDetection(DesktopSession& s, const std::string& name) {
  s.onWindowThread([&] {
    RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
  });
  EXPECT_TRUE(testing::saveScreenshot(detectionShotPath(name))) << name;
}

using testing::hwnd;

// One simulated car: the driver library with its scenario, registered as an installed driver.
struct SimCar {
  explicit SimCar(const std::string& scenarioFile)
      : copy(testing::simDriverPath(), platform::wide("detect_" + scenarioFile.substr(0, scenarioFile.size() - 5)) + L".dll",
             readText(std::filesystem::path(TWK_SOURCE_DIR) / "sim/scenarios" / scenarioFile)),
        registration(L"TWK Brand Detection", {{L"Name", L"TWK Brand Detection"},
                                               {L"Vendor", L"Tarnwick Test"},
                                               {L"FunctionLibrary", copy.path()}}),
        controls(copy.path()) {}
  json log() {
    return json::parse(controls.log());
  }
  std::vector<std::string> violations() {
    std::vector<std::string> out;
    const json all = log();
    for (const auto& v : all["tx_violations"]) out.push_back(v.dump());
    return out;
  }
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    const json all = log();
    for (const auto& r : all["requests"]) out.push_back(r["request"].get<std::string>());
    return out;
  }

  testing::DriverCopy copy;
  testing::ScopedPassThruRegistration registration;
  testing::DriverLibrary controls;
};

struct Scenario {
  const char* file;
  int workspace;
  const char* text;
  const char* picture;  // the result's picture, or none
};

constexpr const char* kNotDetected =
    "Nie wykryto obsługiwanego pojazdu. Sprawdź zapłon/READY i połączenie OBD albo wybierz markę ręcznie.";

// Waits (pumping nothing: the window thread runs by itself) until the detection posted and applied its result.
bool detectionApplied(DWORD ms, const std::function<void()>& whileRunning = {}) {
  return testing::pumpUntil(
      [&] {
        if (whileRunning) whileRunning();
        return brandAutoDetection.running.load() == 0;
      },
      ms);
}

void backToStart(DesktopSession& s) {
  s.onWindowThread([] { returnToBrandStartScreen(); });
}

TEST(BrandDetectionScreenshots, EveryScenarioEndsInItsWorkspaceAndAZoeIsReadAndSaved) {
  // The USB query is answered for the life of the program (its tasks may outlive the test).
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Present, "TWK simulated interface"}; });
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);

  const Scenario scenarios[] = {
      {"tesla_model3y.json", 2, "Wykryto: Tesla Model 3/Y. Uruchamianie profilu Tesla…", nullptr},
      {"bmw_i3.json", 6, "Wykryto: BMW i3 / SME. Uruchamianie profilu BMW…", nullptr},
      {"renault_zoe_ph1.json", 3, "Wykryto: Renault Zoe Phase 1 — ZE20/ZE40. Uruchamianie profilu Renault…", nullptr},
      {"nissan_leaf.json", 4, "Wykryto: Nissan Leaf / LBC. Uruchamianie profilu Nissan…", nullptr},
      {"vw_meb.json", 5, "Wykryto: Volkswagen ID / MEB. Uruchamianie profilu Volkswagen…", nullptr},
      {"kia_porsche_only.json", -1, kNotDetected, "result_not_detected"},
      {"silent_car.json", -1, kNotDetected, nullptr},
      {"renault_zoe_ph2.json", 3, "Wykryto: Renault Zoe Phase 2 — ZE50. Uruchamianie profilu Renault…",
       "result_renault_zoe_ph2"},
  };
  const HWND textLine = hwnd(startAutoStatusLabels[0]);
  const HWND barLine = hwnd(startAutoStatusLabels[1]);
  for (const Scenario& c : scenarios) {
    SCOPED_TRACE(c.file);
    SimCar car(c.file);
    ASSERT_TRUE(car.copy.ok());
    ASSERT_EQ(car.registration.status(), ERROR_SUCCESS);

    std::set<std::string> bars;
    bool progressShot = false;
    s.command(982);
    ASSERT_TRUE(s.waitForPostedMessages(20000));
    EXPECT_TRUE(detectionApplied(60000, [&] {
      const std::string bar = DesktopSession::text(barLine);
      bars.insert(bar);
      // The progress picture: a car that goes through every stage, at the Volkswagen stage.
      if (!progressShot && std::string(c.file) == "silent_car.json" && bar.find("86%") != std::string::npos) {
        progressShot = true;
        shootDetection(s, "progress_86");
      }
    }));
    ASSERT_TRUE(s.waitForPostedMessages(20000));
    EXPECT_EQ(workspaceBrand.load(), c.workspace);
    EXPECT_EQ(DesktopSession::text(textLine), c.text);
    EXPECT_EQ(DesktopSession::text(barLine), brandProgressBar(100));
    if (std::string(c.file) == "silent_car.json") {
      // Every stage showed its step of the bar.
      for (int p : {18, 34, 48, 68, 86}) EXPECT_TRUE(bars.count(brandProgressBar(p))) << p;
      EXPECT_TRUE(progressShot);
    }
    if (c.picture) shootDetection(s, c.picture);

    if (std::string(c.file) == "renault_zoe_ph2.json") {
      // In the Renault workspace the identification is confirmed and the reader sweeps the cells.
      EXPECT_TRUE(testing::pumpUntil([] { return renaultZoeSnapshot().CellVoltages.size() == 96; }, 60000));
      EXPECT_TRUE(testing::pumpUntil(
          [&] {
            const std::vector<std::string> r = car.requests();
            return std::find(r.begin(), r.end(), "22 90 8B") != r.end();
          },
          30000));
      const std::vector<std::string> r = car.requests();
      EXPECT_EQ(std::find(r.begin(), r.end(), "22 90 8C"), r.end());  // the sweep stopped at 0x908B
      EXPECT_EQ(renaultZoeSnapshot().Platform, "Renault Zoe Phase 2 — ZE50");
      shootDetection(s, "renault_zoe_ph2_read");
      bool saved = false;
      s.onWindowThread([&] { saved = saveRenaultDiscoveryBundle(false); });
      EXPECT_TRUE(saved);
      const std::filesystem::path root = pathFromUtf8(sessionsDir) / "Renault_Zoe_Discovery";
      bool manifest = false;
      std::error_code ec;
      for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 13 && name.substr(name.size() - 13) == "_MANIFEST.txt") {
          const std::string m = readText(e.path());
          manifest = m.find("Zoe detection: Renault Zoe Phase 2 — ZE50 • RX 0x18DAF1DB • DID 0x9001, 0x9005") !=
                     std::string::npos;
        }
      }
      EXPECT_TRUE(manifest);
      std::filesystem::remove_all(root, ec);
    }
    backToStart(s);
    EXPECT_EQ(car.violations(), std::vector<std::string>{});
  }

  // The 40-cell car in the Renault workspace: the sweep goes on to the last identifier.
  {
    SimCar car("renault_zoe_ph2_40_cells.json");
    s.command(981);
    ASSERT_TRUE(s.waitForPostedMessages(20000));
    startAutoConnectFlow(false);
    EXPECT_TRUE(testing::pumpUntil(
        [&] {
          const std::vector<std::string> r = car.requests();
          return std::find(r.begin(), r.end(), "22 91 02") != r.end();
        },
        180000));
    EXPECT_EQ(renaultZoeSnapshot().CellVoltages.size(), 40u);
    backToStart(s);
    EXPECT_EQ(car.violations(), std::vector<std::string>{});
  }
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
