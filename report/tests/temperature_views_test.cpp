// The lowest and the highest battery temperature of one brand snapshot as the
// battery page, the VITALS rows and the report show them: one pair, however
// the make's own extremes and its sensor entries lie.
#include <gtest/gtest.h>

#include <optional>

#include "common/errorf.h"
#include "report/report_capture.h"
#include "vehicle/brand_views.h"
#include "vehicle/view/brand_battery_model.h"

namespace twk {
namespace {

using multibrand::BatterySnapshot;
using multibrand::IndexedNumber;
using multibrand::NumberValue;

TimePoint at(int s) { return TimePoint(std::chrono::seconds(1'700'000'000 + s)); }

TEST(TemperatureViews, OnePairOnThePageTheVitalsAndTheReport) {
  const auto extreme = [](double v, int s) { return NumberValue{v, true, "°C", "BMS extreme", at(s)}; };
  const auto sensor = [](int index, double v, int s) { return IndexedNumber{index, v, true, "°C", "sensor", at(s)}; };
  const struct {
    const char* what;
    std::optional<NumberValue> min, max;
    std::vector<IndexedNumber> sensors;
    std::optional<double> lowest, highest;
    const char* minSource;
  } cases[] = {
      {"the make's extremes alone", extreme(22, 1), extreme(28, 1), {}, 22, 28, "BMS extreme"},
      {"sensors alone", {}, {}, {sensor(1, 24, 2), sensor(2, 21.5, 3), sensor(3, 26, 2)}, 21.5, 26, "sensor"},
      {"a sensor beyond each extreme", extreme(24, 1), extreme(27, 1), {sensor(1, 21, 2), sensor(2, 29, 3)}, 21, 29,
       "sensor"},
      {"sensors inside the extremes", extreme(22, 1), extreme(28, 1), {sensor(1, 22, 2), sensor(2, 25, 2)}, 22, 28,
       "BMS extreme"},
      {"the highest alone", {}, extreme(31.25, 1), {}, std::nullopt, 31.25, ""},
      {"no temperature", {}, {}, {IndexedNumber{1, 20, false, "°C"}}, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BatterySnapshot s;
    s.Brand = "KIA/HYUNDAI";
    if (c.min) s.MinTemperature = *c.min;
    if (c.max) s.MaxTemperature = *c.max;
    s.Temperatures = c.sensors;

    // VITALS: rows 12 and 13, with the source of the value shown.
    const std::vector<VitalItem> rows = brandVitalItems(s, 7, 0, at(9));
    ASSERT_EQ(rows[11].Name, "Temperatura minimalna");
    ASSERT_EQ(rows[12].Name, "Temperatura maksymalna");
    EXPECT_EQ(rows[11].Value, c.lowest ? fmt::format("{:.3f} °C", *c.lowest) : "n/a");
    EXPECT_EQ(rows[12].Value, c.highest ? fmt::format("{:.3f} °C", *c.highest) : "n/a");
    if (c.lowest) {
      EXPECT_EQ(rows[11].Description, std::string("Universal BatterySnapshot | ") + c.minSource);
    }

    // The battery page's temperature card: their mean, or the one there is.
    BrandBatteryInputs in;
    in.profile = 7;
    in.snapshot = s;
    const std::string card = buildBrandBatteryPage(in).cardValues[7];
    if (c.lowest && c.highest) {
      EXPECT_EQ(card, fmt::format("{:.1f} °C", (*c.lowest + *c.highest) / 2));
    } else if (c.lowest || c.highest) {
      EXPECT_EQ(card, fmt::format("{:.1f} °C", c.lowest ? *c.lowest : *c.highest));
    } else {
      EXPECT_EQ(card, "— °C");
    }

    // The report, of a brand and of the Renault Zoe.
    for (const BatteryReportSnapshot& r : {captureUniversalBatteryReportSnapshot(s, {at(9)}),
                                           captureRenaultBatteryReport(s, {at(9)})}) {
      EXPECT_EQ(r.HaveMinTemp, c.lowest.has_value());
      EXPECT_EQ(r.HaveMaxTemp, c.highest.has_value());
      if (c.lowest) {
        EXPECT_DOUBLE_EQ(r.MinTemp, *c.lowest);
      }
      if (c.highest) {
        EXPECT_DOUBLE_EQ(r.MaxTemp, *c.highest);
      }
      EXPECT_EQ(r.HaveTemps, c.lowest || c.highest);
    }
  }
}

}  // namespace
}  // namespace twk
