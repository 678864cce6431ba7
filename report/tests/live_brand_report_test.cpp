// The report of each non-Tesla make from the live brand decoders, filled by
// the make's own reader from the simulated controller through the program's
// J2534 connection and frame road: the data wait, the capture, and (with
// Chromium on the machine) the A4 PDF of each.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/file_write.h"
#include "common/path_text.h"
#include "platform/process.h"
#include "report/report_command.h"
#include "report/report_html.h"
#include "report/report_live_capture.h"
#include "report/report_printer.h"
#include "services/status.h"
#include "services/workspace.h"
#include "testsupport/frame_drain.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/report_fixtures.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/frame_queue.h"
#include "vehicle/renault_readers.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BrandSimRig;

struct LiveMake {
  const char* name;  // also the PDF's name
  const char* node;  // the simulated controller
  int profile;
  const char* brand;    // the report's make
  const char* vehicle;  // the report's vehicle
  int groups;           // cell entries the make's reader maps
  int (*fullRead)(const std::shared_ptr<J2534Connection>&);  // none: the Renault identification and reader
};

const LiveMake kMakes[] = {
    {"renault_zoe", "renault_zoe_ph1", 3, "Renault", "Renault Zoe", 96, nullptr},
    {"nissan_leaf", "nissan_leaf", 4, "NISSAN", "Nissan Leaf", 96, fullReadNissanLeaf},
    {"vw_meb", "vw_meb", 5, "VOLKSWAGEN", "Volkswagen ID", 108, fullReadVolkswagenMEB},
    {"bmw_i3", "bmw_i3", 6, "BMW", "BMW i3", 96, fullReadBMWi3},
    {"kia_ev6", "kia_ev6", 7, "KIA/HYUNDAI", "KIA / HYUNDAI E-GMP", 20, fullReadKiaEV6},
    {"porsche_taycan", "porsche_taycan", 8, "PORSCHE", "Porsche Taycan", 198, fullReadPorscheTaycan},
};

class LiveBrandReport : public testing::VehicleRuntimeTest {
 protected:
  void TearDown() override {
    stopRenaultZoeIdentification();
    stopRenaultZoeLBC();
    stopAllBrandReaders();
    (void)takePendingStatus();
    testing::VehicleRuntimeTest::TearDown();
  }

  // Reads the make's controller into its live decoder, in its workspace and profile.
  ::testing::AssertionResult readCar(const LiveMake& m, BrandSimRig& rig) {
    if (!rig.connection()) return ::testing::AssertionFailure() << rig.error();
    workspaceBrand.store(m.profile);
    setProfile(m.profile);
    if (m.fullRead) {
      if (m.fullRead(rig.connection()) <= 0) return ::testing::AssertionFailure() << "no reply applied";
      return ::testing::AssertionSuccess();
    }
    // The Zoe: identified, adopted by the drain, then read by its battery-controller reader.
    startRenaultZoeIdentification(rig.connection());
    const std::string done = "Renault Zoe LBC: odczyt aktywny • " + std::to_string(m.groups) + " cel";
    if (testing::drainFramesUntil([&done] { return pendingStatusText() == done; }, 90s)) {
      stopRenaultZoeLBC();
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "status: " << pendingStatusText();
  }
};

// A steady clock that only the wait's pauses move.
struct CountingClock {
  std::chrono::steady_clock::time_point t{};
  int pauses = 0;
  ReportWaitClock clock() {
    return {[this] { return t; }, [this](std::chrono::milliseconds d) {
              t += d;
              ++pauses;
            }};
  }
};

TEST_F(LiveBrandReport, EachMakeFromItsLiveDecoder) {
  for (const LiveMake& m : kMakes) {
    SCOPED_TRACE(m.name);
    BrandSimRig rig(BrandSimRig::scenario(m.node, R"("latency_ms": 1)"));
    ASSERT_TRUE(readCar(m, rig));
    ASSERT_EQ(currentVehicleProfileMode(), m.profile);

    CountingClock c;
    waitForBatteryReportData(25s, c.clock());
    EXPECT_EQ(c.pauses, 0) << "the data was there: no pause";

    testing::MemoryBOLStore store;
    const BatteryReportSnapshot s = captureBatteryReportSnapshot(store);
    const multibrand::BatterySnapshot live = reportBrandSnapshot(m.profile);
    EXPECT_EQ(s.Brand, m.brand);
    EXPECT_EQ(s.Vehicle, m.vehicle);
    EXPECT_FALSE(s.Platform.empty());
    EXPECT_TRUE(live.SOC.Valid);
    EXPECT_TRUE(s.HaveSOC);
    EXPECT_DOUBLE_EQ(s.SOC, live.SOC.Value);
    EXPECT_NEAR(s.SOC, 65.0, 1.0);  // the simulated pack: 64.5 %, shown as 66.0 % where the make has both
    EXPECT_EQ(s.GroupCount, m.groups);
    EXPECT_EQ(s.ValidGroupCount, m.groups);
    EXPECT_TRUE(reportHasBatteryData(s));
    EXPECT_EQ(store.stores, 0);  // no BOL rule for these makes
    EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
  }
}

TEST_F(LiveBrandReport, WithoutDataTheWaitEndsAfterTwoSeconds) {
  for (const LiveMake& m : kMakes) {
    SCOPED_TRACE(m.name);
    setProfile(m.profile);
    CountingClock c;
    waitForBatteryReportData(25s, c.clock());
    EXPECT_EQ(c.pauses, 20);  // every 100 ms up to 2 s
  }
}

#ifndef _WIN32
// With Chromium on the machine: each make's report as an A4 PDF, kept beside
// the test program (report_pdfs/<make>.pdf) for a person to look at.
TEST_F(LiveBrandReport, EachMakePrintsToA4) {
  const fs::path chromium = "/usr/bin/chromium";
  if (!fs::exists(chromium)) GTEST_SKIP() << "no Chromium on this machine";
  testing::TempDir dir("brand_pdf");
  const fs::path kept = platform::executablePath().parent_path() / "report_pdfs";
  std::error_code ec;
  fs::create_directories(kept, ec);
  ReportPrinterOptions options;
  options.profileParent = dir.path();
  if (geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
  options.extraSwitches.push_back("--disable-component-update");
  options.extraSwitches.push_back("--disable-sync");
  for (const LiveMake& m : kMakes) {
    SCOPED_TRACE(m.name);
    BrandSimRig rig(BrandSimRig::scenario(m.node, R"("latency_ms": 1)"));
    ASSERT_TRUE(readCar(m, rig));
    testing::MemoryBOLStore store;
    const BatteryReportSnapshot s = captureBatteryReportSnapshot(store);
    const fs::path html = dir.path() / (std::string(m.name) + ".html");
    const fs::path pdf = kept / (std::string(m.name) + ".pdf");
    ASSERT_FALSE(writeFileAtomic(html, batteryReportHTML(s)));
    ASSERT_FALSE(printBatteryReportHTML(chromium, html, pdf, s.Language, options));
    const std::string bytes = readWholeFile(pdf).value;
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    // A4 on every page: 210 x 297 mm are 595 x 842 points.
    const auto count = [&](std::string_view what) {
      std::size_t n = 0;
      for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_GE(count("/MediaBox [0 0 594.95996 841.91998]"), 3u);
    EXPECT_EQ(count("/MediaBox [0 0 594.95996 841.91998]"), count("/MediaBox"));
  }
}
#endif

}  // namespace
}  // namespace twk
