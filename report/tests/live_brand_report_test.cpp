// The report of each non-Tesla make from the live brand decoders, filled by
// the make's own reader from the simulated controller through the program's
// J2534 connection and frame road: the data wait, the capture, and (with
// Chromium on the machine) the A4 PDFs of each: its report and its VITALS page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/file_write.h"
#include "common/path_text.h"
#include "report/current_view_pdf.h"
#include "report/report_command.h"
#include "report/report_html.h"
#include "report/report_live_capture.h"
#include "report/report_printer.h"
#include "report/report_texts.h"
#include "services/status.h"
#include "services/workspace.h"
#include "testsupport/frame_drain.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/printed_pages.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/scoped_language.h"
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
// With Chromium on the machine: each make's report and VITALS page as A4
// PDFs, in Polish and, for the BMW i3, Kia and Porsche, in German, kept
// beside the test program (report_pdfs/) for a person to look at. The make's
// own texts on page 2 stand whole on their lines, the report ID whole in
// every header, and the VITALS rows on one page.
TEST_F(LiveBrandReport, EachMakePrintsToA4) {
  if (!testing::canPrintAndReadPages()) GTEST_SKIP() << "needs Chromium and poppler";
  testing::TempDir dir("brand_pdf");
  const ReportPrinterOptions options = testing::hostChromiumOptions(dir.path());
  testing::ScopedUILanguage language(0);
  for (const LiveMake& m : kMakes) {
    SCOPED_TRACE(m.name);
    BrandSimRig rig(BrandSimRig::scenario(m.node, R"("latency_ms": 1)"));
    ASSERT_TRUE(readCar(m, rig));
    const bool german = m.profile >= 6;  // BMW, Kia, Porsche
    for (int l : german ? std::vector<int>{0, 2} : std::vector<int>{0}) {
      const std::string name = std::string(m.name) + (l == 2 ? "_de" : "");
      SCOPED_TRACE(name);
      language.set(l);
      testing::MemoryBOLStore store;
      const BatteryReportSnapshot s = captureBatteryReportSnapshot(store);
      ASSERT_EQ(s.Language, l);
      const fs::path html = dir.path() / (name + ".html");
      const fs::path pdf = dir.path() / (name + ".pdf");
      ASSERT_FALSE(writeFileAtomic(html, batteryReportHTML(s)));
      ASSERT_FALSE(printBatteryReportHTML(testing::kHostChromium, html, pdf, s.Language, options));
      testing::keepPrintedPDF(pdf, name + ".pdf");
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
      const int pages = testing::pdfPageCount(pdf);
      EXPECT_EQ(pages, reportPageTotal(s));
      for (int page = 1; page <= pages; ++page) {
        EXPECT_FALSE(testing::wordsOnOneLine(testing::pdfPageWords(pdf, page), batteryReportID(s)).empty()) << page;
      }
      const std::vector<testing::PageWord> page2 = testing::pdfPageWords(pdf, 2);
      std::vector<std::string> texts = {reportContactorText(s)};
      if (s.HaveHVStatus) texts.push_back(s.HVStatus);
      if (s.HaveHVIL) texts.push_back(s.HVIL);
      if (s.HaveBMSState) texts.push_back(s.BMSState);
      for (const std::string& text : texts) EXPECT_FALSE(testing::wordsOnOneLine(page2, text).empty()) << text;

      const CurrentViewPage vitals = currentViewPage(kViewVitals);
      ASSERT_FALSE(vitals.vitals.empty());
      std::string why;
      const fs::path vitalsPDF = testing::printViewPage(vitals, dir.path(), &why);
      ASSERT_FALSE(vitalsPDF.empty()) << why;
      testing::keepPrintedPDF(vitalsPDF, "vitals_" + name + ".pdf");
      EXPECT_EQ(testing::missingVitalsRow(vitals, vitalsPDF), "");
    }
  }
}
#endif

}  // namespace
}  // namespace twk
