// A reply that a make's decoder takes as the current picture of its sensors,
// and that measured nothing, leaves no lowest or highest temperature behind:
// the battery page, the VITALS rows and the report show none alike, where they
// showed the earlier reply's.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "multibrand/tests/reply_bytes.h"
#include "report/report_live_capture.h"
#include "report/vitals_items.h"
#include "testsupport/report_fixtures.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/brand_battery_model.h"

namespace twk {
namespace {

using multibrand::testing::group;
using multibrand::testing::replyTime;

struct ShownTemperatures {
  std::string card, vitalsMin, vitalsMax;
  std::optional<double> reportMin, reportMax;
};

ShownTemperatures shownTemperatures() {
  ShownTemperatures t;
  BrandBatteryInputs in;
  in.snapshot = currentUniversalSnapshot();
  in.profile = currentVehicleProfileMode();
  t.card = buildBrandBatteryPage(in).cardValues[7];
  for (const VitalItem& r : currentVitalItems(0)) {
    if (r.Name == "Temperatura minimalna") t.vitalsMin = r.Value;
    if (r.Name == "Temperatura maksymalna") t.vitalsMax = r.Value;
  }
  testing::MemoryBOLStore store;
  const BatteryReportSnapshot report = captureBatteryReportSnapshot(store);
  if (report.HaveMinTemp) t.reportMin = report.MinTemp;
  if (report.HaveMaxTemp) t.reportMax = report.MaxTemp;
  return t;
}

class StaleTemperatures : public testing::VehicleRuntimeTest {};

TEST_F(StaleTemperatures, AReplyThatMeasuredNothingLeavesNoExtremes) {
  const struct {
    const char* make;
    int profile;
    std::function<void(int secondsLater, bool measured)> reply;
  } cases[] = {
      // Group 0x04: four sensors at about 25 and 30 °C, then every slot FF FF.
      {"nissan_leaf", kProfileNissanLeaf,
       [](int later, bool measured) {
         auto r = group(0x04, 16);
         for (int sensor = 0; sensor < 4; ++sensor) r.be16(2 + 3 * sensor, measured ? (sensor < 2 ? 465 : 416) : 0xFFFF);
         (void)vehicleRuntime.nissanLeaf->ApplyLBC(0x04, r, replyTime(later));
       }},
      // 0x1FA: sensors 25, 27, 28, 30 °C, then every slot FF.
      {"bmw_i3", kProfileBMWi3,
       [](int later, bool measured) {
         const std::vector<uint8_t> sensors =
             measured ? std::vector<uint8_t>{75, 77, 78, 80} : std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF};
         std::vector<uint8_t> data{0, 0, 0, 0};
         data.insert(data.end(), sensors.begin(), sensors.end());
         vehicleRuntime.bmwI3->Observe(multibrand::Frame{.Time = replyTime(later), .ID = 0x1FA, .Data = data});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    setProfile(c.profile);
    c.reply(0, true);
    ShownTemperatures t = shownTemperatures();
    ASSERT_TRUE(t.reportMin && t.reportMax);
    EXPECT_NEAR(*t.reportMin, 25, 0.02);
    EXPECT_NEAR(*t.reportMax, 30, 0.02);
    EXPECT_EQ(t.card, "27.5 °C");

    c.reply(1, false);
    t = shownTemperatures();
    EXPECT_EQ(t.card, "— °C");
    EXPECT_EQ(t.vitalsMin, "n/a");
    EXPECT_EQ(t.vitalsMax, "n/a");
    EXPECT_FALSE(t.reportMin) << *t.reportMin;
    EXPECT_FALSE(t.reportMax) << *t.reportMax;

    // The next reply that measures shows its own figures again.
    c.reply(2, true);
    EXPECT_EQ(shownTemperatures().card, "27.5 °C");
  }
}

}  // namespace
}  // namespace twk
