// One simulated car of each make read through the program's own connection,
// frame road and reader, then shown as a person sees it: the battery page
// (on the recording window system), the VITALS rows and the battery report
// (its snapshot and its page 2). A figure that several of them show is the
// same in each, and it is what the car's sensors measured.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/battery_controls.h"
#include "common/errorf.h"
#include "link/active_connection.h"
#include "report/report_html.h"
#include "report/report_live_capture.h"
#include "report/vitals_items.h"
#include "services/status.h"
#include "services/workspace.h"
#include "tesla/tesla_state.h"
#include "tesla/view/battery_page.h"
#include "testsupport/live_session.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/frame_drain.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/scoped_language.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/tesla_rig.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/frame_queue.h"
#include "vehicle/renault_readers.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;

enum class Road { Tesla, Zoe, Reader };

struct Range {
  double min, max;
};

struct FigureCar {
  const char* name;
  std::string scenario;
  int workspace, profile;
  Road road;
  int (*fullRead)(const std::shared_ptr<J2534Connection>&);
  int cells;                   // Tesla: committed groups; Zoe: the cells of the reader's closing status
  std::optional<Range> truth;  // what the simulated car's sensors read
};

void PrintTo(const FigureCar& c, std::ostream* os) { *os << c.name; }

std::string node(const char* type, const char* members = "") {
  return BrandSimRig::scenario(type, std::string(R"("latency_ms": 1)") + (*members ? ", " : "") + members);
}

// The simulated packs: brand controllers 22..28 °C (a single sensor reads 22),
// the scenario's parked Model 3/Y 22.0..24.5 °C; the legacy S/X sends no pack
// temperature.
const FigureCar kCars[] = {
    {"tesla_3y", testing::simScenarioText("tesla_model3y"), 2, kProfileAuto, Road::Tesla, nullptr, 96, Range{22.0, 24.5}},
    {"tesla_sx", testing::simScenarioText("tesla_legacy_sx"), 2, kProfileAuto, Road::Tesla, nullptr, 96, std::nullopt},
    {"kia_egmp", node("kia_ev6"), 7, kProfileKiaEV6, Road::Reader, fullReadKiaEV6, 0, Range{22, 28}},
    {"porsche_taycan", node("porsche_taycan"), 8, kProfilePorscheTaycan, Road::Reader, fullReadPorscheTaycan, 0,
     Range{22, 28}},
    {"vw_meb", node("vw_meb"), 5, kProfileVolkswagenMEB, Road::Reader, fullReadVolkswagenMEB, 0, Range{22, 22}},
    {"bmw_i3", node("bmw_i3"), 6, kProfileBMWi3, Road::Reader, fullReadBMWi3, 0, Range{22, 28}},
    {"nissan_leaf", node("nissan_leaf"), 4, kProfileNissanLeaf, Road::Reader, fullReadNissanLeaf, 0, Range{22, 28}},
    {"zoe_ph1", node("renault_zoe_ph1"), 3, kProfileRenaultZoe, Road::Zoe, nullptr, 96, Range{22, 28}},
    {"zoe_ph2", node("renault_zoe_ph2"), 3, kProfileRenaultZoe, Road::Zoe, nullptr, 96, Range{22, 28}},
};

// The number a shown text begins with ("22.000 °C", "25.0 °C"); none for "n/a" or "— °C".
std::optional<double> shownNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  return v;
}

const VitalItem* row(const std::vector<VitalItem>& rows, std::string_view name) {
  for (const VitalItem& r : rows) {
    if (r.Name == name) return &r;
  }
  return nullptr;
}

// The value of a metric row of the report's HTML, by its label.
std::string reportRow(const std::string& html, const std::string& label) {
  const std::string at = "<span class=\"l\">" + label + "</span>";
  const std::size_t row = html.find(at);
  if (row == std::string::npos) return "(no row " + label + ")";
  const std::size_t value = html.find('>', html.find("<span", row + at.size())) + 1;
  return html.substr(value, html.find('<', value) - value);
}

class LiveFigures : public testing::VehicleRuntimeTest, public ::testing::WithParamInterface<FigureCar> {
 protected:
  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    testing::clearLiveSession();
    for (auto& h : statCardValues) h = ws_.fake.createWindow(0, "STATIC", "", 0, 0, 0, 10, 10, 0, 0);
    for (auto& h : bmsStatusLines) h = ws_.fake.createWindow(0, "STATIC", "", 0, 0, 0, 10, 10, 0, 0);
    batteryStatusText = ws_.fake.createWindow(0, "STATIC", "", 0, 0, 0, 10, 10, 0, 0);
    savedCellCount_ = batteryCellCount;
    (void)takePendingStatus();
  }
  void TearDown() override {
    stopRenaultZoeIdentification();
    stopRenaultZoeLBC();
    stopAllBrandReaders();
    (void)takePendingStatus();
    statCardValues = {};
    bmsStatusLines = {};
    bmsStatusLineStates = {};
    batteryStatusText = 0;
    batteryCellCount = savedCellCount_;
    testing::clearLiveSession();
    VehicleRuntimeTest::TearDown();
  }

  // The car read by the make's own road into the live records.
  ::testing::AssertionResult readCar(const FigureCar& c, BrandSimRig& rig) {
    if (!rig.connection()) return ::testing::AssertionFailure() << rig.error();
    switch (c.road) {
      case Road::Tesla:
        if (testing::drainFramesUntil([&c] { return canActive.load() == 1 && testing::committedGroups() >= c.cells; },
                                      30s)) {
          return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "committed groups: " << testing::committedGroups();
      case Road::Zoe: {
        startRenaultZoeIdentification(rig.connection());
        const std::string done = "Renault Zoe LBC: odczyt aktywny • " + std::to_string(c.cells) + " cel";
        if (testing::drainFramesUntil([&done] { return pendingStatusText() == done; }, 90s)) {
          stopRenaultZoeLBC();
          return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "status: " << pendingStatusText();
      }
      case Road::Reader:
        if (c.fullRead(rig.connection()) <= 0) return ::testing::AssertionFailure() << "no reply applied";
        testing::drainFramesUntil([] { return false; }, 50ms);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure();
  }

  std::string shown(platform::Handle h) { return ws_.fake.windows.at(h).text; }

  testing::ScopedFakeWindowSystem ws_;
  testing::ScopedUILanguage language_{0};
  int savedCellCount_ = 0;
};

// "Status: odczyt OBD • <frames> ramek • <ids> ID • TX read-only: <sent>", and
// the VITALS row's "<frames> / <ids>".
struct Traffic {
  long long frames = -1, ids = -1;
  bool operator==(const Traffic&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Traffic& t) { return os << t.frames << " frames, " << t.ids << " IDs"; }
// Parsed by hand: the Windows C runtime's sscanf does not match the format's
// UTF-8 bullet.
Traffic trafficBetween(std::string_view text, std::string_view before, std::string_view middle,
                       std::string_view after) {
  Traffic t;
  auto number = [&text](long long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc{}) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
  };
  auto literal = [&text](std::string_view word) {
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
  };
  if (!literal(before) || !number(t.frames) || !literal(middle) || !number(t.ids) || !literal(after)) return {};
  return t;
}
Traffic pageTraffic(const std::string& status) {
  return trafficBetween(status, "Status: odczyt OBD • ", " ramek • ", " ID");
}
Traffic vitalsTraffic(const std::string& value) { return trafficBetween(value, "", " / ", ""); }
// The status text's "TX read-only: <sent>"; -1 without it.
long long sentRequestsShown(std::string_view status) {
  const std::string_view tx = "TX read-only: ";
  const std::size_t at = status.find(tx);
  long long sent = -1;
  if (at != std::string_view::npos) std::from_chars(status.data() + at + tx.size(), status.data() + status.size(), sent);
  return sent;
}

// Every figure that two views show, from one reading of the car: the lowest
// and the highest temperature (the battery page's temperature card shows their
// mean) on the battery page, the VITALS rows and the report; and the frames
// and identifiers of a make's traffic on the battery page and the VITALS row.
TEST_P(LiveFigures, EveryViewShowsTheSameFigures) {
  const FigureCar& c = GetParam();
  // The make is chosen before the car speaks: every frame it sends is the make's.
  workspaceBrand.store(c.workspace);
  setProfile(c.profile);
  std::optional<BrandSimRig> rig(std::in_place, c.scenario);
  ASSERT_TRUE(readCar(c, *rig));
  EXPECT_EQ(rig->txViolations(), std::vector<std::string>{});
  // A brand car is shown as it stands once the traffic has ended, so that every
  // view counts the same frames; the Tesla page needs its connection, and the
  // car's figures do not move.
  int64_t carSent = -1;
  if (c.road != Road::Tesla) {
    rig->stopReading();
    carSent = rig->receivedFrames();
    ASSERT_GT(carSent, 0);
    rig.reset();
    drainPendingFrames();
  }

  populateBatteryModules();
  const std::string card = shown(statCardValues[7]);
  const std::vector<VitalItem> vitals = currentVitalItems(0);
  testing::MemoryBOLStore store;
  const BatteryReportSnapshot report = captureBatteryReportSnapshot(store);
  const std::string html = batteryReportHTML(report);

  // The report: what its snapshot holds is what its page 2 prints.
  const std::optional<double> reportMin = report.HaveMinTemp ? std::optional(report.MinTemp) : std::nullopt;
  const std::optional<double> reportMax = report.HaveMaxTemp ? std::optional(report.MaxTemp) : std::nullopt;
  EXPECT_EQ(reportRow(html, "Temperatura minimalna"), reportMin ? fmt::format("{:.1f} °C", *reportMin) : "n/a");
  EXPECT_EQ(reportRow(html, "Temperatura maksymalna"), reportMax ? fmt::format("{:.1f} °C", *reportMax) : "n/a");

  // VITALS: the brands have both rows, a Tesla its minimum alone.
  const bool tesla = c.road == Road::Tesla;
  const VitalItem* minRow = row(vitals, tesla ? "BMS_minPackTemperature" : "Temperatura minimalna");
  ASSERT_NE(minRow, nullptr);
  const std::optional<double> vitalsMin = shownNumber(minRow->Value);
  ASSERT_EQ(vitalsMin.has_value(), reportMin.has_value()) << minRow->Value;
  if (vitalsMin) {
    EXPECT_NEAR(*vitalsMin, *reportMin, 0.0005) << minRow->Value;
  }
  if (!tesla) {
    const VitalItem* maxRow = row(vitals, "Temperatura maksymalna");
    ASSERT_NE(maxRow, nullptr);
    const std::optional<double> vitalsMax = shownNumber(maxRow->Value);
    ASSERT_EQ(vitalsMax.has_value(), reportMax.has_value()) << maxRow->Value;
    if (vitalsMax) {
      EXPECT_NEAR(*vitalsMax, *reportMax, 0.0005) << maxRow->Value;
    }
  }

  // The battery page's card: the mean of the two, or the one there is.
  if (reportMin && reportMax) {
    EXPECT_EQ(card, fmt::format("{:.1f} °C", (*reportMin + *reportMax) / 2));
  } else if (reportMin || reportMax) {
    EXPECT_EQ(card, fmt::format("{:.1f} °C", reportMin ? *reportMin : *reportMax));
  } else {
    EXPECT_EQ(card, "— °C");
  }

  // And the figures are the car's: no temperature that no sensor measured.
  ASSERT_EQ(reportMin.has_value(), c.truth.has_value());
  if (c.truth) {
    ASSERT_TRUE(reportMax);
    EXPECT_NEAR(*reportMin, c.truth->min, 0.5);
    EXPECT_NEAR(*reportMax, c.truth->max, 0.5);
  }

  // The traffic: the page's counters are the VITALS row's, and count what arrived.
  if (c.road == Road::Tesla) return;
  const Traffic page = pageTraffic(shown(batteryStatusText));
  const VitalItem* framesRow = row(vitals, "Ramki / unikalne ID");
  ASSERT_NE(framesRow, nullptr);
  EXPECT_EQ(vitalsTraffic(framesRow->Value), page) << shown(batteryStatusText) << " | " << framesRow->Value;
  EXPECT_GT(page.ids, 0) << shown(batteryStatusText);
  // Frames are what the car sent, as the simulated driver's own log counts
  // what it handed the program; the program's own requests are the TX count
  // alone (the Zoe's capture holds both).
  const long long sent = sentRequestsShown(shown(batteryStatusText));
  EXPECT_GT(sent, 0) << shown(batteryStatusText);
  EXPECT_EQ(c.road == Road::Zoe ? page.frames - sent : page.frames, carSent) << shown(batteryStatusText);
  // The CAN frame page's counter line names the same identifiers (the
  // Porsche's counts voltage groups alone).
  const std::string counter = currentDecoderCounterText();
  if (c.profile != kProfilePorscheTaycan) {
    EXPECT_NE(counter.find(fmt::format(" / {} ID", page.ids)), std::string::npos) << counter;
  }
}

INSTANTIATE_TEST_SUITE_P(EachMake, LiveFigures, ::testing::ValuesIn(kCars),
                         [](const ::testing::TestParamInfo<FigureCar>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace twk
