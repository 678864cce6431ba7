// The traffic line and counters of the non-Tesla battery page while a make's
// reader polls the simulated controller through the program's connection:
// the live page on the recording window system.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/battery_controls.h"
#include "link/active_connection.h"
#include "tesla/tesla_state.h"
#include "testsupport/frame_drain.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/sim_scenarios.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/runtime.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/brand_battery_view.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;

class BrandPageTrafficTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    for (auto& h : bmsStatusLines) h = ws.fake.createWindow(0, "STATIC", "", 0, 0, 0, 10, 10, 0, 0);
    batteryStatusText = ws.fake.createWindow(0, "STATIC", "", 0, 0, 0, 10, 10, 0, 0);
    canActive = 1;
    savedCellCount_ = batteryCellCount;
  }
  void TearDown() override {
    stopAllBrandReaders();
    canActive = 0;
    bmsStatusLines = {};
    bmsStatusLineStates = {};
    batteryStatusText = 0;
    batteryCellCount = savedCellCount_;
    VehicleRuntimeTest::TearDown();
  }
  std::string text(platform::Handle h) { return ws.fake.windows.at(h).text; }

  testing::ScopedFakeWindowSystem ws;
  int savedCellCount_ = 0;
};

// "Status: odczyt OBD • <frames> ramek • <ids> ID • TX read-only: <sent>"
struct Counters {
  long long frames = -1, sent = -1;
};
Counters countersOf(const std::string& status) {
  Counters c;
  const std::string head = "Status: odczyt OBD • ", tx = "TX read-only: ";
  if (status.rfind(head, 0) == 0) c.frames = std::atoll(status.c_str() + head.size());
  if (const std::size_t at = status.find(tx); at != std::string::npos) c.sent = std::atoll(status.c_str() + at + tx.size());
  return c;
}

TEST_F(BrandPageTrafficTest, RepliesOfTheMakesReaderShowAsCANRX) {
  const struct {
    const char* node;
    int profile;
    multibrand::BatterySnapshot (*snapshot)();
    BrandReader& (*reader)();
  } cases[] = {
      {"nissan_leaf", 4, nissanLeafSnapshot, nissanLeafReader},
      {"vw_meb", 5, volkswagenMEBSnapshot, volkswagenMEBReader},
      {"kia_ev6", 7, kiaEV6Snapshot, kiaEV6Reader},
      {"porsche_taycan", 8, porscheTaycanSnapshot, porscheTaycanReader},
      // Its broadcast frames fill the snapshot before the reader asks for a cell.
      {"bmw_i3", 6, bmwI3Snapshot, bmwI3Reader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    setProfile(c.profile);
    {
      std::unique_lock lock(vehicleRuntime.runtimeMu);
      vehicleRuntime.resetDecodersLocked(true);
    }
    BrandSimRig rig(BrandSimRig::scenario(c.node, R"("latency_ms": 1)"));
    ASSERT_TRUE(rig.connection()) << rig.error();
    startBrandReaderForProfile(c.profile, rig.connection());
    // The page counts the requests the make's reader sent, whichever make it is.
    testing::drainFramesUntil(
        [&c] { return snapshotHasBatteryData(c.snapshot()) && c.reader().traffic().sentRequests > 0; }, 60s);
    ASSERT_TRUE(snapshotHasBatteryData(c.snapshot()));
    const int64_t requests = c.reader().traffic().sentRequests;
    ASSERT_GT(requests, 0);
    populateRenaultBatteryView();
    stopAllBrandReaders();

    EXPECT_EQ(text(bmsStatusLines[2]), "● CAN RX");
    EXPECT_EQ(bmsStatusLineStates[2], 1);
    const Counters shown = countersOf(text(batteryStatusText));
    // Frames are the car's replies alone; the requests are the TX count.
    EXPECT_GT(shown.frames, 0) << text(batteryStatusText);
    EXPECT_GE(shown.sent, requests) << text(batteryStatusText);
    EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
  }
}

TEST_F(BrandPageTrafficTest, SentRequestsWithoutRepliesAndAClearedSession) {
  setProfile(4);
  BrandSimRig rig(testing::simScenarioText("silent_car"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  startBrandReaderForProfile(4, rig.connection());
  testing::drainFramesUntil([] { return nissanLeafReader().traffic().sentRequests > 0; }, 30s);
  stopAllBrandReaders();
  ASSERT_GT(nissanLeafReader().traffic().sentRequests, 0);
  EXPECT_EQ(nissanLeafReader().traffic().receivedFrames, 0);
  populateRenaultBatteryView();
  EXPECT_EQ(text(bmsStatusLines[2]), "● OBD TX — brak odpowiedzi");
  EXPECT_EQ(bmsStatusLineStates[2], 2);

  resetVehicleDecoder();  // what clearing the session does first
  populateRenaultBatteryView();
  EXPECT_EQ(text(bmsStatusLines[2]), "● CAN nieaktywny");
  EXPECT_EQ(text(batteryStatusText), "Status: odczyt OBD • 0 ramek • 0 ID • TX read-only: 0");
}

}  // namespace
}  // namespace twk
