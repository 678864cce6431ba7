// The report from the live records, filled by the real decoders from the
// simulated Model 3/Y, as the report button sees them.
#include <gtest/gtest.h>

#include <mutex>

#include "common/path_text.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "report/bol_references.h"
#include "report/report_command.h"
#include "report/report_live_capture.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/bms_decoder.h"
#include "tesla/vehicle_decoder.h"
#include "testsupport/environment.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// Three seconds of the car's traffic through the Tesla decoders into the process-wide records.
sim::Model3YTruth driveSimulatedModel3Y() {
  sim::Model3YTruth truth = sim::sampleModel3Y(96);
  sim::Model3YVehicle car(truth);
  for (sim::SimTime now{0}; now <= sim::SimTime(std::chrono::seconds(3)); now += std::chrono::milliseconds(10)) {
    std::vector<CANFrame> batch;
    car.poll(now, batch);
    std::lock_guard lock(framesMu);
    for (const CANFrame& f : batch) {
      decodeTeslaBMSFrameLocked(f);
      decodeTeslaVehicleVitalsFrameLocked(f);
    }
  }
  return truth;
}

TEST(LiveReport, CapturesTheSimulatedModel3Y) {
  const sim::Model3YTruth truth = driveSimulatedModel3Y();
  waitForBatteryReportData(std::chrono::seconds(25));  // complete data: returns at the first poll
  testing::MemoryBOLStore store;
  const BatteryReportSnapshot s = captureBatteryReportSnapshot(store);
  EXPECT_EQ(s.Brand, "Tesla");
  EXPECT_EQ(s.VIN, truth.vin);
  EXPECT_EQ(s.Platform, "3Y");
  EXPECT_EQ(s.GroupCount, 96);
  EXPECT_EQ(s.ValidGroupCount, 96);
  EXPECT_TRUE(s.HaveEnergy && s.HaveSOC && s.HaveOdometer && s.HavePackVA);
  EXPECT_NEAR(s.OdometerKM, truth.odometerKm, 1.0);
  EXPECT_NEAR(s.NominalFull, truth.energy.nominalFull, 0.1);
  EXPECT_TRUE(s.Interface.empty());  // no connection is open
  // The car's BMS reports 78.8 kWh for configuration 18, whose verified value is
  // 60.5 kWh: the read value is dropped, and the verified one lies below the
  // Nominal Full of 75.3 kWh, so no BOL is left (the report asks for a test).
  EXPECT_FALSE(s.HaveBeginningOfLife);
  EXPECT_EQ(store.stores, 0);
}

TEST(LiveReport, ReportButtonMakesThePDF) {
  driveSimulatedModel3Y();
  testing::TempDir dir("livereport");
  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "print");
  std::vector<std::string> opened;
  ReportCommandSetup setup;
  setup.reportsFolder = dir.path();
  // No box is shown: after a window test of this program the live one would wait for a person.
  std::vector<std::string> boxes;
  setup.shell.message = [&](std::string_view, std::string_view text, uint32_t) { boxes.emplace_back(text); };
  setup.shell.openFile = [&](std::string_view p) { opened.emplace_back(p); };
  setup.findBrowser = [] { return testing::standInBrowserPath(); };
  setup.printer.profileParent = dir.path();
  setup.mail = [](BatteryReportSnapshot, std::string) {};
  generateBatteryReportPDF(setup);
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(opened[0]), std::string::npos);
  EXPECT_EQ(fs::path(pathFromUtf8(opened[0])).extension(), ".pdf");
  EXPECT_TRUE(fs::exists(pathFromUtf8(opened[0])));
  // Nothing is remembered from a BMS value that failed its check.
  EXPECT_TRUE(BOLFileStore(dir.path() / kBOLReferenceFile).load().empty());
  EXPECT_TRUE(fs::exists(dir.path() / kBOLReferenceGuideFile));
}

}  // namespace
}  // namespace twk
