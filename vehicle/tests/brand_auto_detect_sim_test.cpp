// Automatic brand detection against simulated cars, through the program's own
// connection and frame road; the test thread drains frames as the timer would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "services/brand_auto_detection.h"
#include "services/workspace.h"
#include "link/usb_monitor.h"
#include "testsupport/brand_sim_rig.h"
#include "vehicle/brand_auto_detect.h"
#include "vehicle/frame_queue.h"
#include "vehicle/renault_readers.h"
#include "vehicle/tests/runtime_fixture.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;

// Each test starts with no brand chosen and a USB query that reports an interface, so the outcome
// does not depend on the hardware of the machine running it.
class BrandAutoDetectSimTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    testing::VehicleRuntimeTest::SetUp();
    workspaceBrand.store(-1);
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Present, "TWK sim interface"}; });
  }
  // The USB replacement is taken out and the detection state cleared before the base fixture ends,
  // so no later test finds a result or a running flag left here.
  void TearDown() override {
    setUSBQueryForTests(nullptr);
    brandAutoDetection.running.store(0);
    {
      std::lock_guard lock(brandAutoDetection.mu);
      brandAutoDetection.resultReady = false;
    }
    testing::VehicleRuntimeTest::TearDown();
  }

  // Runs one detection as the tile does and drains until its result is ready.
  static void detectOnce() {
    {
      std::lock_guard lock(brandAutoDetection.mu);
      brandAutoDetection.resultReady = false;
    }
    brandAutoDetection.running.store(1);
    std::atomic<bool> done{false};
    std::thread task([&] {
      runBrandAutoDetection();
      done.store(true);
    });
    // Drained as long as the detection runs: a stage that found no frames
    // drained would move on to the next make.
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!done.load() && std::chrono::steady_clock::now() < until) {
      drainPendingFrames();
      std::this_thread::sleep_for(10ms);
    }
    // Expected, not asserted: a return from here would destroy a thread still joinable, which
    // terminates the program. The join also keeps done alive for as long as the task refers to it.
    EXPECT_TRUE(done.load()) << "the detection did not end within 120 s";
    task.join();
    brandAutoDetection.running.store(0);
  }
};

// The simulator scenario and the result it must lead to; brand -1 means that no make was
// recognised.
struct DetectCase {
  const char* type;
  int brand;
  int teslaProfile;
  const char* text;
};

TEST_F(BrandAutoDetectSimTest, EachCarEndsInItsMake) {
  // Both Zoe phases end in brand 3 and differ only in the text. The Kia and the Taycan must end
  // without a make rather than be taken for one of the others.
  const DetectCase cases[] = {
      {"tesla_model3y", 2, 1, "Wykryto: Tesla Model 3/Y. Uruchamianie profilu Tesla…"},
      {"bmw_i3", 6, 0, "Wykryto: BMW i3 / SME. Uruchamianie profilu BMW…"},
      {"renault_zoe_ph1", 3, 0, "Wykryto: Renault Zoe Phase 1 — ZE20/ZE40. Uruchamianie profilu Renault…"},
      {"renault_zoe_ph2", 3, 0, "Wykryto: Renault Zoe Phase 2 — ZE50. Uruchamianie profilu Renault…"},
      {"nissan_leaf", 4, 0, "Wykryto: Nissan Leaf / LBC. Uruchamianie profilu Nissan…"},
      {"vw_meb", 5, 0, "Wykryto: Volkswagen ID / MEB. Uruchamianie profilu Volkswagen…"},
      {"kia_ev6", -1, 0,
       "Nie wykryto obsługiwanego pojazdu. Sprawdź zapłon/READY i połączenie OBD albo wybierz markę ręcznie."},
      {"porsche_taycan", -1, 0,
       "Nie wykryto obsługiwanego pojazdu. Sprawdź zapłon/READY i połączenie OBD albo wybierz markę ręcznie."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Done before the rig connects, so that what the decoders and the detector learned from the
    // last car cannot decide this one.
    prepareVehicleRuntimeForConnection();
    // A new car, as after a disconnect: the last car's frames still queued
    // would teach the Tesla decoding again.
    clearFrames();
    BrandSimRig rig(BrandSimRig::scenario(c.type));
    ASSERT_TRUE(rig.connection()) << rig.error();
    detectOnce();
    // Declared after the rig, so the lock is released before the rig is torn down at the end of
    // the turn.
    std::lock_guard lock(brandAutoDetection.mu);
    EXPECT_EQ(brandAutoDetection.resultBrand, c.brand);
    EXPECT_EQ(brandAutoDetection.resultTeslaProfile, c.teslaProfile);
    EXPECT_EQ(brandAutoDetection.progressText, c.text);
    // A search that recognised nothing also ends at 100.
    EXPECT_EQ(brandAutoDetection.progressPercent, 100);
    EXPECT_TRUE(brandAutoDetection.resultReady);
    EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
  }
}

// Replaces the query installed by SetUp, and no simulated car is connected: the result must be
// brand -1 with the text about the USB port, not the one about the ignition.
TEST_F(BrandAutoDetectSimTest, NoInterfaceOnUSB) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Absent, kNoUSBDeviceText}; });
  detectOnce();
  std::lock_guard lock(brandAutoDetection.mu);
  EXPECT_EQ(brandAutoDetection.resultBrand, -1);
  EXPECT_EQ(brandAutoDetection.progressText,
            "Nie wykryto interfejsu w porcie USB. Podłącz interfejs i uruchom wyszukiwanie ponownie.");
}

TEST(BrandProgressBar, CellsFollowThePercentage) {
  // Counts occurrences by bytes. Stepping one byte on lands inside the UTF-8 character just found,
  // where no new match can begin, so each cell counts once.
  auto cells = [](const std::string& bar, const char* cell) {
    std::size_t n = 0;
    for (std::size_t at = bar.find(cell); at != std::string::npos; at = bar.find(cell, at + 1)) ++n;
    return n;
  };
  // The bar has 28 cells and rounds down: 40% of 28 is 11.2, so 11 are full. Values outside 0 to
  // 100 are clamped in both the cells and the number.
  const struct {
    int percent;
    std::size_t full;
    const char* tail;
  } cases[] = {{40, 11, "]  40%"}, {0, 0, "]  0%"}, {100, 28, "]  100%"}, {-5, 0, "]  0%"}, {250, 28, "]  100%"}};
  for (const auto& c : cases) {
    const std::string bar = brandProgressBar(c.percent);
    EXPECT_EQ(cells(bar, "█"), c.full) << c.percent;
    EXPECT_EQ(cells(bar, "░"), 28 - c.full) << c.percent;
    EXPECT_EQ(bar.substr(bar.size() - std::string(c.tail).size()), c.tail);
  }
}

}  // namespace
}  // namespace twk
