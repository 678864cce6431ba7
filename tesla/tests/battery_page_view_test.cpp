// The Tesla battery page on the recording window system: the small cards name
// the lowest and highest group, their captions take a smaller font rather
// than being cut, and the platform badge's box holds its text.
#include "tesla/view/battery_page.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/battery_controls.h"
#include "app/desktop.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "services/language.h"
#include "app/theme.h"
#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "link/usb_monitor.h"
#include "platform/win_messages.h"
#include "tesla/tesla_state.h"
#include "testsupport/fake_j2534_driver.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/window_state.h"

namespace twk {
namespace {

using platform::Handle;

constexpr Handle kHeading = 0x7101, kBold = 0x7102, kBody = 0x7103, kSmall = 0x7104;

class BatteryPageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow = 0;
    uiLanguage = 0;
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
    ASSERT_EQ(runDesktop({"tesla"}), 0);
    // The worked example's window: the small cards are 57, 57 and 62 wide.
    ws.fake.windows[mainWindow.load()].width = 1264;
    ws.fake.windows[mainWindow.load()].height = 861;
    layoutControls(mainWindow.load());
    saved_ = {headingFont, boldFont, bodyFont, smallFont};
    headingFont = kHeading;
    boldFont = kBold;
    bodyFont = kBody;
    smallFont = kSmall;
    ws.fake.charWidth = 7;
  }
  void TearDown() override {
    headingFont = saved_[0];
    boldFont = saved_[1];
    bodyFont = saved_[2];
    smallFont = saved_[3];
    closeActiveConnection();
    canActive = 0;
    resetTeslaBMSState();
    resetVehicleVitalsState();
    {
      std::lock_guard lock(usbState.mu);
      if (usbState.monitorStop) usbState.monitorStop->close();
      usbState.monitorStop.reset();
    }
    mainWindow = 0;
    uiLanguage = 0;
  }

  // A car connected through the fake driver whose committed groups are these.
  void connectWithGroups(const std::vector<double>& volts) {
    J2534Device d;
    d.DLLPath = driver_.path();
    d.Compatible = true;
    auto [c, err] = openJ2534Device(d, 500000, "Standard OBD 6/14");
    ASSERT_FALSE(err) << err.text();
    storeActiveConnection(c);
    canActive = 1;
    {
      std::lock_guard lock(framesMu);
      vehicleVitals.carType = "3";
    }
    std::lock_guard lock(teslaBMS.mu);
    for (std::size_t i = 0; i < volts.size(); ++i) teslaBMS.brickCommittedVoltages[i] = volts[i];
    teslaBMS.brickCommittedCount = static_cast<int>(volts.size());
    teslaBMS.platform = "3Y";
  }

  const std::string& text(Handle h) { return ws.fake.windows.at(h).text; }
  Handle lastFont(Handle h) {
    Handle font = 0;
    for (const auto& m : ws.fake.sent) {
      if (m.window == h && m.message == win::WM_SETFONT) font = static_cast<Handle>(m.wParam);
    }
    return font;
  }

  // The whole window leaves its state behind; the tests after this one start without it
  // and read no settings file it saved.
  testing::ScopedWindowState windowState_;
  testing::ScopedProgramFolder programFolder_;
  testing::ScopedFakeWindowSystem ws;
  testing::FakeJ2534Driver driver_;
  std::array<Handle, 4> saved_{};
};

std::vector<double> groups(double base, std::initializer_list<std::pair<int, double>> set) {
  std::vector<double> v(96, base);
  for (const auto& [number, volts] : set) v[static_cast<std::size_t>(number - 1)] = volts;
  return v;
}

// Caption boxes are 49, 49 and 54 px; the fake measures 7 px per byte.
TEST_F(BatteryPageViewTest, TheSmallCardsNameTheirGroupsInAFontThatFits) {
  struct Case {
    int language;
    std::vector<double> volts;
    const char *lowest, *highest, *spread;
    Handle lowestFont, highestFont, spreadFont;
  };
  const Case cases[] = {
      // "Min  #41" is 56 px: the small font; "Max  #7" is 49 px: the body font.
      {0, groups(3.901, {{41, 3.850}, {7, 3.950}}), "Min  #41", "Max  #7", "Delta", kSmall, kBody, kBody},
      // Two groups share the lowest voltage: the first one is named.
      {3, groups(3.900, {{60, 3.800}, {3, 3.800}}), "Мин.  #3", "Макс.  #1", "Дельта", kSmall, kSmall, kSmall},
      {4, groups(3.900, {{96, 3.990}}), "Min  #1", "Max  #96", "Delta", kBody, kSmall, kBody},
      // No valid group: the plain captions.
      {1, {}, "Min", "Max", "Delta", kBody, kBody, kBody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowest);
    resetTeslaBMSState();
    closeActiveConnection();
    if (!c.volts.empty()) connectWithGroups(c.volts);
    uiLanguage = c.language;
    populateBatteryModules();
    const Handle captions[3] = {statCardTitles[4], statCardTitles[5], statCardTitles[6]};
    EXPECT_EQ(text(captions[0]), c.lowest);
    EXPECT_EQ(text(captions[1]), c.highest);
    EXPECT_EQ(text(captions[2]), c.spread);
    EXPECT_EQ(lastFont(captions[0]), c.lowestFont);
    EXPECT_EQ(lastFont(captions[1]), c.highestFont);
    EXPECT_EQ(lastFont(captions[2]), c.spreadFont);
  }
}

// The badge keeps the heading font: its box grows to hold the text beside
// the title, or goes under the title when the row has no room for it.
TEST_F(BatteryPageViewTest, TheBadgeBoxHoldsItsTextBesideOrUnderTheTitle) {
  connectWithGroups(groups(3.900, {}));
  const struct {
    int charWidth;
    testing::FakeWindow box;
  } cases[] = {
      // "Tesla Model 3 • 96 grup" is 25 bytes: 175 pixels and its margins.
      {7, {.x = 476, .y = 78, .width = 195, .height = 28}},
      // 300 pixels: beside the title it would reach past the refresh button.
      {12, {.x = 236, .y = 114, .width = 320, .height = 28}},
      {0, {.x = 476, .y = 78, .width = 180, .height = 28}},  // not measured: the standing box
  };
  for (const auto& c : cases) {
    ws.fake.charWidth = c.charWidth;
    populateBatteryModules();
    const testing::FakeWindow& badge = ws.fake.windows.at(batteryPlatformBadge);
    EXPECT_EQ(badge.text, "Tesla Model 3 • 96 grup");
    EXPECT_EQ(lastFont(batteryPlatformBadge), kHeading) << c.charWidth;
    EXPECT_EQ((std::array<int, 4>{badge.x, badge.y, badge.width, badge.height}),
              (std::array<int, 4>{c.box.x, c.box.y, c.box.width, c.box.height}))
        << c.charWidth;
  }
}

// The page is redrawn every 650 ms while a car is connected: a tile is
// rewritten only when its voltage changed, repainted only when its colour did.
TEST_F(BatteryPageViewTest, ARedrawTouchesOnlyTheTilesThatChanged) {
  connectWithGroups(groups(3.901, {}));
  populateBatteryModules();
  ASSERT_EQ(text(cellLabels[4]), "5\r\n3.901");
  const auto touched = [&](Handle tile) {
    int n = 0;
    for (Handle h : ws.fake.invalidated) n += h == tile;
    return n;
  };
  ws.fake.invalidated.clear();
  const int writes = ws.fake.textWrites;
  populateBatteryModules();
  EXPECT_EQ(ws.fake.textWrites, writes) << "nothing changed";
  for (int t = 0; t < 96; ++t) EXPECT_EQ(touched(cellLabels[t]), 0) << t;

  connectWithGroups(groups(3.901, {{5, 3.902}}));
  const std::string before = text(cellLabels[0]);
  populateBatteryModules();
  EXPECT_EQ(text(cellLabels[4]), "5\r\n3.902");
  EXPECT_EQ(text(cellLabels[0]), before);
  for (int t : {0, 50, 95}) EXPECT_EQ(touched(cellLabels[t]), 0) << t;
}

}  // namespace
}  // namespace twk
