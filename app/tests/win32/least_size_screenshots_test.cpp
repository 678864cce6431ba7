// Pictures of every page at the least size the window can be dragged to, in
// English and Russian, for a person to look at (beside the test program under
// "screenshots", least_<language>_<workspace>_<page>.png); the test checks that
// each was written and that the window holds its least size.
#include <gtest/gtest.h>

#include <string>

#include "app/battery_texts.h"
#include "app/controls.h"
#include "app/language_switch.h"
#include "app/layout_geometry.h"
#include "common/errorf.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/text_fit.h"

namespace twk {
namespace {

using testing::DesktopSession;
using testing::hwnd;

void pressAndWait(DesktopSession& s, int id) {
  s.command(id);
  ASSERT_TRUE(s.waitForPostedMessages(10000)) << id;
}

TEST(LeastSizeScreenshots, EveryPageInEnglishAndRussian) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SIZE least{};
  s.onWindowThread([&] { least = testing::dragToLeastSize(s.window()); });
  ASSERT_EQ(least.cx, kMinClientWidth);
  ASSERT_EQ(least.cy, kMinClientHeight);
  struct Page {
    int command;
    const char* name;
  };
  constexpr Page kTeslaPages[] = {
      {1000, "dashboard"}, {1001, "connection"}, {1002, "battery_3y"}, {1003, "battery_sx"},
      {1004, "vitals"},    {1005, "procedures"}, {1006, "alerts"},     {1007, "live_data"},
      {1008, "can"},       {1009, "sessions"},   {1010, "info"},       {1011, "settings"},
  };
  struct Workspace {
    int tile;
    const char* name;
  };
  constexpr Workspace kOtherMakes[] = {{981, "renault"}, {983, "nissan"}, {984, "vw"},     {985, "bmw"},
                                       {986, "kia"},     {987, "porsche"}};
  for (const auto& [language, code] : {std::pair{1, "en"}, std::pair{3, "ru"}}) {
    s.onWindowThread([&] {
      SendMessageW(hwnd(languageCombo), CB_SETCURSEL, static_cast<WPARAM>(language), 0);
      setLanguageFromCombo();
    });
    auto shot = [&](const std::string& what) {
      EXPECT_TRUE(testing::shootWindow(s, fmt::format("least_{}_{}", code, what))) << what;
    };
    pressAndWait(s, 990);  // the start screen
    shot("start_screen");
    pressAndWait(s, 980);  // TESLA
    for (const Page& p : kTeslaPages) {
      pressAndWait(s, p.command);
      shot(std::string("tesla_") + p.name);
    }
    pressAndWait(s, 1801);
    shot("tesla_settings_brightness");
    pressAndWait(s, 1803);
    pressAndWait(s, 1802);
    shot("tesla_settings_admin_login");
    pressAndWait(s, 1803);
    for (const Workspace& w : kOtherMakes) {
      pressAndWait(s, 990);
      pressAndWait(s, w.tile);
      for (const Page& p : {Page{1000, "dashboard"}, Page{1001, "connection"}, Page{1002, "battery"}}) {
        pressAndWait(s, p.command);
        shot(std::string(w.name) + "_" + p.name);
      }
      if (w.tile == 981) {  // the longest title, a Zoe's, as the page shows it with a car read
        s.onWindowThread([&] {
          showBatteryTitle(language == 1 ? "HV Battery — Renault Zoe Phase 1 — ZE20/ZE40"
                                         : "HV-батарея — Renault Zoe Phase 1 — ZE20/ZE40");
        });
        shot("renault_battery_long_title");
      }
    }
    pressAndWait(s, 990);
  }
  s.onWindowThread([&] {
    SendMessageW(hwnd(languageCombo), CB_SETCURSEL, 0, 0);
    setLanguageFromCombo();
  });
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
