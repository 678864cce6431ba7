// Pictures of every page for a person to look at (written beside the test
// program under "screenshots"); the test only checks that each was written.
#include <gtest/gtest.h>

#include <string>

#include "app/control_handles.h"
#include "app/language_switch.h"
#include "app/theme.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::DesktopSession;

std::wstring screenshotPath(const std::string& name) {
  const std::wstring folder = testing::besideTestProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\shell_" + std::wstring(name.begin(), name.end()) + L".png";
}

// Paints the whole window now, so that the picture shows the last change.
void paintNow(DesktopSession& s) {
  s.onWindowThread([&] {
    RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
  });
}

void shoot(DesktopSession& s, const std::string& name) {
  paintNow(s);
  EXPECT_TRUE(testing::saveScreenshot(screenshotPath(name))) << name;
}

// Other tests read the same settings file: a language change saves it with the
// theme in force, so the test ends by saving the light theme again.
void setLook(DesktopSession& s, int language, int theme) {
  s.onWindowThread([&] {
    uiTheme = theme;
    applyTheme();
    SendMessageW(reinterpret_cast<HWND>(languageCombo), CB_SETCURSEL, language, 0);
    setLanguageFromCombo();
  });
}

// One session for every picture: the window class stays registered for the
// life of the test program.
TEST(ShellScreenshots, StartScreenAndEveryTeslaPage) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  struct Look {
    int language, theme;
    const char* name;
  };
  struct Page {
    int command;
    const char* name;
  };
  const Page shots[] = {
      {1000, "dashboard"}, {1001, "connection"}, {1002, "battery_3y"}, {1003, "battery_sx"},
      {1004, "vitals"},    {1007, "live_data"},  {1006, "alerts"},     {1008, "can"},
      {1009, "sessions"},  {1005, "procedures"}, {1010, "info"},       {1011, "settings"},
  };
  for (const Look& look : {Look{0, 0, "pl_light"}, Look{1, 0, "en_light"}, Look{0, 1, "pl_dark"}, Look{1, 1, "en_dark"}}) {
    setLook(s, look.language, look.theme);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(990, 0), 0);  // back to the start screen
    shoot(s, std::string(look.name) + "_start_screen");
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(980, 0), 0);  // the TESLA tile
    for (const auto& p : shots) {
      SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(p.command, 0), 0);
      shoot(s, std::string(look.name) + "_" + p.name);
    }
  }
  setLook(s, 0, 0);
  s.onWindowThread([] { saveAppSettings(); });
  EXPECT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
