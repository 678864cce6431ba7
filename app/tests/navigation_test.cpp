// The control tree, navigation and layout on the recording window system.
#include "app/navigation.h"
#include "tesla/tesla_state.h"

#include <gtest/gtest.h>

#include "services/text_tables.h"

#include <algorithm>
#include <set>

#include "app/commands.h"
#include "app/desktop.h"
#include "services/language.h"
#include "app/layout.h"
#include "app/layout_geometry.h"
#include "app/localized_controls.h"
#include "app/main_window.h"
#include "app/settings_panels.h"
#include "app/ui_ops.h"
#include "services/workspace.h"
#include "app/theme.h"
#include "app/window_pictures.h"
#include "services/folders.h"
#include "link/usb_monitor.h"
#include "link/view/connection_page.h"
#include "platform/win_messages.h"
#include "testsupport/fake_painting.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"
#include "testsupport/window_state.h"

namespace twk {
namespace {

using platform::Handle;
using testing::ScopedFakeWindowSystem;

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow = 0;
    batteryView = 0;
    adminUnlocked = false;
    uiLanguage = 0;
    // The window's USB monitor must not start a real query from a unit test;
    // its task may outlive the test, so the answer stays for the program's life.
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
  }
  void TearDown() override {
    {
      std::lock_guard lock(usbState.mu);
      if (usbState.monitorStop) usbState.monitorStop->close();
      usbState.monitorStop.reset();
    }
    mainWindow = 0;
    uiLanguage = 0;
  }

  Handle start(std::vector<std::string> args = {}) {
    EXPECT_EQ(runDesktop(args), 0);
    return mainWindow.load();
  }

  std::set<Handle> visibleControls() {
    std::set<Handle> out;
    for (const auto& [h, w] : ws.fake.windows) {
      if (w.parent == mainWindow.load() && w.visible) out.insert(h);
    }
    return out;
  }

  // The sidebar and top bar of a workspace.
  std::set<Handle> frame(bool tesla) {
    std::set<Handle> out(navButtons.begin(), navButtons.end());
    if (tesla) out.insert(navBatterySXButton);
    for (Handle h : {backButton, languageCombo, statusLine, lampLabels[0], lampLabels[1], lampLabels[2],
                     lampTextLabel, vinBadge, sidebarLogoImage, sidebarNoticeLabel}) {
      out.insert(h);
    }
    return out;
  }

  std::set<Handle> pageControls(int page) {
    const auto& list = pages[static_cast<std::size_t>(page)];
    return {list.begin(), list.end()};
  }

  const testing::FakeWindow& window(Handle h) { return ws.fake.windows.at(h); }
  Box rectOf(Handle h) {
    const auto& w = window(h);
    return {w.x, w.y, w.width, w.height};
  }

  // The whole window leaves its state behind; the tests after this one start without it
  // and read no settings file it saved.
  testing::ScopedWindowState windowState_;
  testing::ScopedProgramFolder programFolder_;
  ScopedFakeWindowSystem ws;
};

TEST_F(NavigationTest, TheTreeHasEveryPageAndList) {
  start();
  const std::size_t sizes[kPageCount] = {14, 12, 290, 7, 4, 3, 10, 7, 4, 31, 10};
  for (int p = 0; p < kPageCount; ++p) {
    EXPECT_EQ(pages[static_cast<std::size_t>(p)].size(), sizes[p]) << p;
    for (Handle h : pages[static_cast<std::size_t>(p)]) EXPECT_NE(h, 0u) << p;
  }
  EXPECT_EQ(startScreenControls.size(), 17u);
  EXPECT_EQ(window(startScreenControls[4]).id, 982);  // the AUTO tile
  EXPECT_EQ(startScreenControls[16], languageCombo);
  EXPECT_EQ(navButtons.size(), 11u);
  EXPECT_EQ(window(navButtons[2]).id, 1002);
  EXPECT_EQ((std::array{brightnessPanel.size(), adminLoginPanel.size(), adminResetPanel.size(), adminPanel.size()}),
            (std::array<std::size_t, 4>{2, 4, 5, 16}));
  for (int t = 0; t < kCellTileCount; ++t) {
    EXPECT_EQ(window(cellLabels[t]).id, kFirstCellTileId + t);
    EXPECT_EQ(window(cellLabels[t]).text, std::to_string(t + 1) + "\r\n—");
  }
  EXPECT_EQ(window(languageCombo).items,
            (std::vector<std::string>{"Polski", "English", "Deutsch", "Русский", "Čeština"}));
  EXPECT_EQ(window(canSpeedCombo).selection, 2);
  EXPECT_EQ(localizedControls().at(navButtons[0]), "navDashboard");
  EXPECT_EQ(localizedControls().at(lampLabels[1]), "lampYellow");
  EXPECT_EQ(window(lampLabels[1]).id, 1506);
  EXPECT_EQ(window(connectionStateText).text,
            "URZĄDZENIE USB: SPRAWDZANIE\r\nPOŁĄCZENIE Z PROGRAMEM I AUTEM: NIEAKTYWNE");
  // The holders are never shown.
  for (Handle h : {deviceCombo, deviceEdit, signalMapStatusLabel}) EXPECT_FALSE(window(h).visible);
}

TEST_F(NavigationTest, WithoutABrandOnlyTheStartScreenIsVisible) {
  const Handle w = start();
  EXPECT_EQ(visibleControls(), std::set<Handle>(startScreenControls.begin(), startScreenControls.end()));
  EXPECT_EQ(currentPage, -1);
  EXPECT_EQ(window(w).text, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
}

TEST_F(NavigationTest, EachPageCommandShowsOnlyThatPage) {
  start({"--brand=TESLA"});
  struct Case {
    int command, page;
  };
  const Case cases[] = {
      {1001, 1}, {1002, 2}, {1004, 3}, {1005, 10}, {1006, 4}, {1007, 5}, {1008, 6}, {1009, 7}, {1010, 8},
      {1011, 9}, {1000, 0}, {1103, 2}, {1101, 1}, {1109, 7}, {1106, 4}, {1108, 6}, {1105, 10}, {1104, 3},
      {1107, 5}, {1102, 2}, {1003, 2},
  };
  for (const auto& c : cases) {
    handleCommand(c.command, 0);
    EXPECT_EQ(currentPage, c.page) << c.command;
    std::set<Handle> want = frame(true);
    for (Handle h : pageControls(c.page)) want.insert(h);
    if (c.page == kPageSettings) {
      // The menu alone until a sub-panel is chosen.
      for (const ControlList* panel : {&brightnessPanel, &adminLoginPanel, &adminResetPanel, &adminPanel}) {
        for (Handle h : *panel) want.erase(h);
      }
      want.erase(settingsBackButton);
    }
    if (c.page == kPageBattery) {
      // The tiles a 96-group pack does not use have no size and stay hidden.
      int unused = 0;
      for (Handle h : cellLabels) {
        if (window(h).width == 0 || window(h).height == 0) want.erase(h), ++unused;
      }
      EXPECT_EQ(unused, 198 - 96) << c.command;
    }
    EXPECT_EQ(visibleControls(), want) << c.command;
  }
}

TEST_F(NavigationTest, EnteringAndLeavingEveryWorkspace) {
  const Handle w = start();
  struct Case {
    int tile, brand;
    std::string_view title, name;
  };
  const Case cases[] = {
      {980, 2, "Tarnwick Diagnostics v0.7.1 — TESLA", "TESLA"},
      {981, 3, "Tarnwick Diagnostics v0.7.1 — RENAULT", "RENAULT"},
      {983, 4, "Tarnwick Diagnostics v0.7.1 — NISSAN", "NISSAN"},
      {984, 5, "Tarnwick Diagnostics v0.7.1 — VOLKSWAGEN", "VOLKSWAGEN"},
      {985, 6, "Tarnwick Diagnostics v0.7.1 — BMW", "BMW"},
      {986, 7, "Tarnwick Diagnostics v0.7.1 — KIA / HYUNDAI", "KIA / HYUNDAI"},
      {987, 8, "Tarnwick Diagnostics v0.7.1 — PORSCHE", "PORSCHE"},
  };
  for (const auto& c : cases) {
    handleCommand(c.tile, 0);
    EXPECT_EQ(workspaceBrand.load(), c.brand);
    EXPECT_EQ(window(w).text, c.title);
    EXPECT_EQ(window(dashTitleLabel).text, "Tarnwick Diagnostics — " + std::string(c.name));
    EXPECT_EQ(currentPage, kPageDashboard);
    std::set<Handle> want = frame(c.brand == 2);
    for (Handle h : pageControls(kPageDashboard)) want.insert(h);
    if (c.brand != 2) want.erase(dashBatterySXTile);
    EXPECT_EQ(visibleControls(), want) << c.brand;
    EXPECT_EQ(window(dashBattery3YTile).width, c.brand == 2 ? 260 : 540);

    handleCommand(1008, 0);  // the CAN recorder, then back to the brands
    handleCommand(990, 0);
    EXPECT_EQ(workspaceBrand.load(), -1);
    EXPECT_EQ(currentPage, -1);
    EXPECT_EQ(window(w).text, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
    EXPECT_EQ(visibleControls(), std::set<Handle>(startScreenControls.begin(), startScreenControls.end()))
        << c.brand;
  }
  handleCommand(1, 0);      // an identifier without an action
  enterWorkspace(0);        // not a brand
  enterWorkspace(9);
  EXPECT_EQ(workspaceBrand.load(), -1);
}

TEST_F(NavigationTest, TheTeslaWorkspaceFromTheCommandLine) {
  start({"--brand=TESLA"});
  EXPECT_EQ(workspaceBrand.load(), 2);
  EXPECT_TRUE(window(navBatterySXButton).visible);
  EXPECT_TRUE(window(dashBatterySXTile).visible);
  // The profile caption is its key's text from the start, as after a language change.
  EXPECT_EQ(window(vehicleProfileCaption).text, "Profil pojazdu:");
  EXPECT_EQ(localizedControls().at(vehicleProfileCaption), "vehicleProfile");
  EXPECT_EQ(window(navButtons[2]).text, "▣  Bateria HV 3/Y");
  uiLanguage = 1;
  applyBatteryEntryTexts();
  EXPECT_EQ(window(navButtons[2]).text, "▣  HV Battery 3/Y");
  EXPECT_EQ(window(dashBattery3YTile).text, "HV BATTERY 3/Y");
  // Every other entry keeps its key, which the language change re-texts.
  const std::string_view keys[] = {"navDashboard", "navConnection", "navBattery3Y", "navVitals",
                                   "navProcedures", "navAlerts",    "navLive",      "navCAN",
                                   "navSessions",  "navInfo",       "navSettings"};
  for (std::size_t i = 0; i < navButtons.size(); ++i) EXPECT_EQ(localizedControls().at(navButtons[i]), keys[i]);
  EXPECT_EQ(localizedControls().at(navBatterySXButton), "navBatterySX");
}

TEST_F(NavigationTest, OtherWorkspacesShowTheKeyTextsOfTheBatteryEntries) {
  start({"nissan"});
  uiLanguage = 1;
  applyBatteryEntryTexts();
  EXPECT_EQ(window(navButtons[2]).text, tr("navBattery3Y"));  // the key's own text, not the Tesla one
  EXPECT_FALSE(window(navBatterySXButton).visible);
  for (int id : {1002, 1004, 1006, 1000}) {
    handleCommand(id, 0);
    EXPECT_FALSE(window(dashBatterySXTile).visible) << id;
  }
}

TEST_F(NavigationTest, UtilityPagesFromTheStartScreen) {
  const Handle w = start();
  handleCommand(988, 0);
  EXPECT_EQ(workspaceBrand.load(), 1);
  EXPECT_EQ(window(w).text, "Tarnwick Diagnostics — Informacje");
  std::set<Handle> want = pageControls(kPageInformation);
  want.insert(backButton);
  want.insert(languageCombo);
  EXPECT_EQ(visibleControls(), want);

  handleCommand(990, 0);
  adminUnlocked = true;
  uiLanguage = 1;
  handleCommand(989, 0);
  EXPECT_FALSE(adminUnlocked);
  EXPECT_EQ(window(w).text, "Tarnwick Diagnostics — Settings");
  EXPECT_EQ(visibleControls(), (std::set<Handle>{pages[9][0], settingsBrightnessButton, settingsAdminButton,
                                                 backButton, languageCombo}));
}

TEST_F(NavigationTest, SettingsSubPanels) {
  start({"tesla"});
  handleCommand(1011, 0);
  auto visibleIn = [&](const ControlList& list) {
    return std::all_of(list.begin(), list.end(), [&](Handle h) { return window(h).visible; });
  };
  auto hiddenIn = [&](const ControlList& list) {
    return std::none_of(list.begin(), list.end(), [&](Handle h) { return window(h).visible; });
  };
  handleCommand(1801, 0);
  EXPECT_TRUE(visibleIn(brightnessPanel));
  EXPECT_TRUE(window(settingsBackButton).visible);
  EXPECT_FALSE(window(settingsBrightnessButton).visible);
  handleCommand(1803, 0);
  EXPECT_TRUE(hiddenIn(brightnessPanel));
  EXPECT_FALSE(window(settingsBackButton).visible);
  EXPECT_TRUE(window(settingsAdminButton).visible);

  handleCommand(1802, 0);  // locked: the login panel
  EXPECT_TRUE(visibleIn(adminLoginPanel));
  EXPECT_TRUE(hiddenIn(adminPanel));
  adminUnlocked = true;
  handleCommand(1802, 0);
  EXPECT_TRUE(visibleIn(adminPanel));
  EXPECT_TRUE(hiddenIn(adminLoginPanel));

  for (Handle h : {adminPasswordEdit, adminResetCodeEdit, adminResetPasswordEdit, adminNewPasswordEdit,
                   smtpPasswordEdit, reportRecipientEdit}) {
    setText(h, "typed");
  }
  handleCommand(1813, 0);
  EXPECT_FALSE(adminUnlocked);
  for (Handle h : {adminPasswordEdit, adminResetCodeEdit, adminResetPasswordEdit, adminNewPasswordEdit,
                   smtpPasswordEdit}) {
    EXPECT_EQ(window(h).text, "");
  }
  EXPECT_EQ(window(reportRecipientEdit).text, "typed");

  // Showing the page again shows no sub-panel by itself.
  showSettingsAdminReset();
  showPage(kPageSettings);
  EXPECT_TRUE(visibleIn(adminResetPanel));
  handleCommand(1000, 0);
  showPage(kPageSettings);
  EXPECT_TRUE(hiddenIn(adminResetPanel));
  EXPECT_FALSE(window(settingsBackButton).visible);

  setText(adminPasswordEdit, "wrong");
  refuseAdminLogin();
  EXPECT_EQ(window(adminPasswordEdit).text, "");
  ASSERT_EQ(ws.fake.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.fake.messageBoxes[0].text, "Nieprawidłowe hasło administratora.");
}

TEST_F(NavigationTest, OneRedrawBracketAroundAWholeSwitch) {
  const Handle w = start();
  ws.fake.sent.clear();
  handleCommand(980, 0);  // entering a workspace nests several switches
  std::vector<platform::WParam> redraws;
  for (const auto& m : ws.fake.sent) {
    if (m.window == w && m.message == 0x000B) redraws.push_back(m.wParam);
  }
  EXPECT_EQ(redraws, (std::vector<platform::WParam>{0, 1}));
}

TEST_F(NavigationTest, TheTitleSetInsideTheBracketIsRedrawnWithTheFrame) {
  const Handle w = start();
  const std::string before = ws.fake.windows[w].text;
  ws.fake.invalidatedWithFrame.clear();
  handleCommand(980, 0);
  EXPECT_NE(ws.fake.windows[w].text, before);
  // An invalidated client area leaves the title bar as it was drawn before.
  EXPECT_EQ(std::count(ws.fake.invalidatedWithFrame.begin(), ws.fake.invalidatedWithFrame.end(), w), 1);
}

// A workspace entry changes the profile, the group count and the page in
// turn: the window is laid out once, at the end, so no control is moved twice.
TEST_F(NavigationTest, AWorkspaceEntryMovesEachControlOnceAtMost) {
  const Handle w = start();
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  layoutControls(w);
  for (int tile : {980, 986, 983, 980, 987}) {
    handleCommand(990, 0);
    ws.fake.movesOf.clear();
    handleCommand(tile, 0);
    for (const auto& [control, moves] : ws.fake.movesOf) {
      EXPECT_LE(moves, 1) << "tile " << tile << ", control " << window(control).id << " " << window(control).text;
    }
  }
}

// Leaving a workspace for the start screen moves the start screen's controls
// alone: the hidden workspace is placed ahead only while the window is being
// made, not each time its redrawing is off (Windows then reports it hidden).
TEST_F(NavigationTest, TheWayBackToTheStartScreenMovesOnlyTheStartScreen) {
  const Handle w = start();
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  layoutControls(w);
  for (int tile : {986, 980, 987}) {
    handleCommand(tile, 0);
    ws.fake.movesOf.clear();
    handleCommand(990, 0);
    for (const auto& [control, moves] : ws.fake.movesOf) {
      const bool ofTheStartScreen =
          std::find(startScreenControls.begin(), startScreenControls.end(), control) != startScreenControls.end();
      EXPECT_TRUE(ofTheStartScreen) << "tile " << tile << ", control " << window(control).id << " "
                                    << window(control).text;
    }
  }
}

// A static paints itself on a new text, in its new colour: clearing the
// session repaints a tile through its new text, and leaves a tile alone whose
// text and colour stay (invalidating all 198 of them cost the window system a
// round trip each).
TEST_F(NavigationTest, ClearingTheSessionRepaintsTheTilesThroughTheirTextsAlone) {
  start({"tesla"});
  handleCommand(1002, 0);
  setText(cellLabels[0], "1\r\n3.912");  // a reading of a group in use
  cellStates[0] = 1;
  setText(cellLabels[150], "—");  // beyond the 96 groups: no size, never seen
  cellStates[150] = 3;
  ws.fake.invalidated.clear();
  handleCommand(1304, 0);
  std::vector<int> repainted;
  for (Handle h : ws.fake.invalidated) {
    const auto tile = std::find(std::begin(cellLabels), std::end(cellLabels), h);
    if (tile != std::end(cellLabels)) repainted.push_back(static_cast<int>(tile - std::begin(cellLabels)));
  }
  EXPECT_EQ(repainted, std::vector<int>{});
  EXPECT_EQ(window(cellLabels[0]).text, "1\r\n—");
  EXPECT_EQ(window(cellLabels[150]).text, "—");
  for (int i : {0, 150}) EXPECT_EQ(cellStates[i], 0) << i;
}

TEST_F(NavigationTest, TilesComeAndGoWithTheGroupCountWhileTheBatteryPageIsShown) {
  const Handle w = start({"tesla"});
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  handleCommand(1002, 0);
  EXPECT_TRUE(window(cellLabels[95]).visible);
  EXPECT_FALSE(window(cellLabels[96]).visible);
  batteryCellCount = 108;
  layoutControls(w);
  EXPECT_TRUE(window(cellLabels[107]).visible);
  EXPECT_FALSE(window(cellLabels[108]).visible);
  batteryCellCount = 96;
  layoutControls(w);
  EXPECT_FALSE(window(cellLabels[96]).visible);
  // Elsewhere the layout leaves them hidden.
  handleCommand(1000, 0);
  batteryCellCount = 108;
  layoutControls(w);
  EXPECT_FALSE(window(cellLabels[0]).visible);
  EXPECT_FALSE(window(cellLabels[100]).visible);
  batteryCellCount = 96;
}

TEST_F(NavigationTest, ShowPageOutOfRangeChangesNothing) {
  start({"tesla"});
  handleCommand(1006, 0);
  const auto before = visibleControls();
  showPage(11);
  showPage(-1);
  EXPECT_EQ(currentPage, kPageAlerts);
  EXPECT_EQ(visibleControls(), before);
}

TEST_F(NavigationTest, LayoutPlacesTheWindowForItsClientSize) {
  const Handle w = start({"tesla"});
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  layoutControls(w);
  EXPECT_EQ(rectOf(lampLabels[0]), (Box{228, 8, 241, 32}));
  EXPECT_EQ(rectOf(vinBadge), (Box{726, 27, 233, 13}));
  EXPECT_EQ(rectOf(cellLabels[0]), (Box{404, 201, 48, 35}));
  EXPECT_EQ(rectOf(statCardFrames[6]), (Box{1192, 454, 62, 70}));
  EXPECT_EQ(rectOf(bmsStatusFrame), (Box{1078, 606, 176, 217}));
  EXPECT_EQ(rectOf(vitalsList), (Box{235, 195, 949, 606}));
  for (int t = 96; t < kCellTileCount; ++t) EXPECT_EQ(rectOf(cellLabels[t]), Box{}) << t;
  for (Handle h : {batteryLegendLabel, batteryTotalLabel, batteryFooterItems[0]}) EXPECT_EQ(rectOf(h), Box{});
  // The dashboard is shown: no battery control becomes visible in the S/X view.
  setBatteryView(1);
  EXPECT_EQ(window(batteryTitle).text, "Battery / BMS Legacy S/X");
  for (Handle h : pages[kPageBattery]) EXPECT_FALSE(window(h).visible);
  EXPECT_EQ(rectOf(cellLabels[0]), (Box{362, 229, 35, 44}));
  handleCommand(1003, 0);
  EXPECT_TRUE(window(sxModuleLabels[0]).visible);
  EXPECT_TRUE(window(batteryPackImage).visible);
  setBatteryView(7);
  EXPECT_EQ(batteryView, 0);
  EXPECT_EQ(window(batteryTitle).text, "Battery / BMS 3/Y");

  // A minimised window changes nothing.
  ws.fake.windows[w].width = 0;
  layoutControls(w);
  EXPECT_EQ(rectOf(cellLabels[0]), (Box{404, 201, 48, 35}));
}

TEST_F(NavigationTest, TheStartScreenIsLaidOutAlone) {
  const Handle w = start();
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 819;
  const Box lampBefore = rectOf(lampLabels[0]);
  layoutControls(w);
  EXPECT_EQ(rectOf(startScreenControls[0]), (Box{252, 34, 760, 54}));
  EXPECT_EQ(rectOf(languageCombo), (Box{1099, 16, 145, 180}));
  EXPECT_EQ(rectOf(lampLabels[0]), lampBefore);
  EXPECT_EQ(visibleControls(), std::set<Handle>(startScreenControls.begin(), startScreenControls.end()));
}

// A title wider than its standing box keeps the title font while its one
// line fits before the buttons: the box grows to the text instead.
TEST_F(NavigationTest, TheBatteryTitlesBoxFollowsItsText) {
  const Handle w = start({"tesla"});
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  ws.fake.charWidth = 12;  // "Battery / BMS Legacy S/X" is 288 pixels, "Battery / BMS 3/Y" 204
  const platform::Handle fonts[2] = {titleFont, headingFont};
  titleFont = 0x7001;
  headingFont = 0x7002;
  const auto lastFont = [&] {
    platform::WParam font = 0;
    for (const auto& m : ws.fake.sent) {
      if (m.window == batteryTitle && m.message == 0x0030) font = m.wParam;
    }
    return font;
  };
  setBatteryView(1);
  EXPECT_EQ(window(batteryTitle).text, "Battery / BMS Legacy S/X");
  EXPECT_EQ(lastFont(), titleFont);
  EXPECT_EQ(rectOf(batteryTitle), (Box{236, 74, 290, 38}));
  setBatteryView(0);
  EXPECT_EQ(lastFont(), titleFont);
  EXPECT_EQ(rectOf(batteryTitle), (Box{236, 74, 235, 38}));
  titleFont = fonts[0];
  headingFont = fonts[1];
}

// The lamp text's box is sized from the font its control reports, the one it
// is drawn in, whichever that is.
TEST_F(NavigationTest, TheLampTextsBoxFollowsTheFontItsControlDrawsIn) {
  const Handle w = start({"tesla"});
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  ws.fake.charWidth = 6;
  setLamp("yellow", std::string(80, 'x'));  // 480 pixels: two lines of the 277-pixel box
  constexpr Handle kTallFont = 0x7101;
  ws.fake.fontLineHeights = {{defaultGUIFont, 12}, {kTallFont, 19}};
  placeLampRow();
  EXPECT_EQ(rectOf(lampTextLabel).height, 28) << "two lines of 12";
  sendMessage(lampTextLabel, win::WM_SETFONT, kTallFont, 1);
  placeLampRow();
  EXPECT_GE(rectOf(lampTextLabel).height, 38) << "two lines of 19";
  EXPECT_LE(rectOf(lampTextLabel).y + rectOf(lampTextLabel).height, 42);
}

// The built-in files in a program folder of the test's own, no pack picture
// loaded yet, and none left loaded after it.
struct PackPictureFolder {
  PackPictureFolder() {
    appDir = dir.text();
    writeMissingBuiltinFiles();
    packBitmap = 0;
    resetPackBitmapSize();
  }
  ~PackPictureFolder() {
    packBitmap = 0;
    resetPackBitmapSize();
    appDir = savedAppDir;
  }
  std::vector<testing::ImageLoad> packLoads() const {
    std::vector<testing::ImageLoad> out;
    for (const auto& l : paint.fake.loads) {
      if (l.path.extension() == ".bmp") out.push_back(l);
    }
    return out;
  }
  testing::ScopedFakePainting paint;
  testing::TempDir dir{"navigation_pictures"};
  std::string savedAppDir = appDir;
};

// Reading and scaling the picture took a page switch most of its time: it is
// ready at its size before the page is shown, and the page is shown at once.
TEST_F(NavigationTest, TheBatteryPageShowsAPackPictureLoadedAtItsSizeBeforeTheSwitch) {
  PackPictureFolder pictures;
  const auto packLoads = [&] { return pictures.packLoads(); };
  start({"tesla"});
  const auto atStart = packLoads();
  ASSERT_FALSE(atStart.empty());
  const Box box = rectOf(batteryPackImage);
  EXPECT_EQ(atStart.back().path.filename(), "battery_pack_model3.bmp");
  EXPECT_EQ(atStart.back().width, box.width);
  EXPECT_EQ(atStart.back().height, box.height);
  for (int id : {1002, 1000, 1002}) handleCommand(id, 0);
  EXPECT_TRUE(window(batteryPackImage).visible);
  EXPECT_EQ(packLoads().size(), atStart.size());
  // Without a known platform 1003 is the S/X view: its picture is loaded once, at the same size.
  handleCommand(1003, 0);
  ASSERT_EQ(packLoads().size(), atStart.size() + 1);
  EXPECT_EQ(packLoads().back().path.filename(), "battery_pack_sx.bmp");
  EXPECT_EQ(packLoads().back().width, box.width);
  setBatteryView(0);
}

// Another make's workspace hides the pack picture; the Tesla workspace entered
// again shows the one loaded before, without reading the file again.
TEST_F(NavigationTest, TheTeslaWorkspaceEnteredAgainKeepsItsPackPicture) {
  PackPictureFolder pictures;
  const auto packLoads = [&] { return pictures.packLoads().size(); };
  const Handle w = start();
  ws.fake.windows[w].width = 1264;
  ws.fake.windows[w].height = 861;
  layoutControls(w);
  handleCommand(980, 0);
  handleCommand(1002, 0);
  const auto loaded = packLoads();
  ASSERT_GT(loaded, 0u);
  const Handle picture = packBitmap;
  for (int id : {990, 983, 1002, 990, 980, 1002}) handleCommand(id, 0);
  EXPECT_TRUE(window(batteryPackImage).visible);
  EXPECT_EQ(packLoads(), loaded);
  EXPECT_EQ(packBitmap, picture);
}

}  // namespace
}  // namespace twk
