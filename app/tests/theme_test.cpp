// Theme switch, fonts, brushes and static colouring under the fake window system.
#include "app/theme.h"

#include <gtest/gtest.h>

#include "link/view/connection_page.h"

#include "app/control_handles.h"
#include "services/folders.h"
#include "app/main_window.h"
#include "app/pack_picture.h"
#include "app/redraw_seams.h"
#include "app/ui_ops.h"
#include "app/window_pictures.h"
#include "app/static_colors.h"
#include "common/file_write.h"
#include "testsupport/fake_painting.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"
#include "testsupport/window_state.h"

#include <thread>

namespace twk {
namespace {

namespace fs = std::filesystem;

class Theme : public ::testing::Test {
 protected:
  void SetUp() override {
    savedAppDir_ = appDir;
    appDir = dir_.text();
    window_ = ws_.fake.createWindow(0, "#main", "", 0, 0, 0, 100, 100, 0, 0);
    mainWindow = window_;
    initUIFonts();
    initUIBrushes();
  }
  void TearDown() override {
    deleteUIBrushes();
    deleteUIFonts();
    cellStates[0] = 0;
    setLamp("red", "");
    uiTheme = 0;
    appDir = savedAppDir_;
  }
  platform::Handle makeStatic() { return ws_.fake.createWindow(0, "STATIC", "", 0x50000000, 0, 0, 10, 10, window_, 0); }

  // The controls the theme walks, the theme and the saved vehicle profile: a
  // test that ran the whole window leaves them set; here they are empty, and
  // as they were again afterwards.
  testing::ScopedWindowState windowState_;
  testing::ScopedFakeWindowSystem ws_;
  testing::ScopedFakePainting paint_;
  testing::TempDir dir_{"theme"};
  std::string savedAppDir_;
  platform::Handle window_ = 0;
};

TEST_F(Theme, MakesSixSegoeFontsAndThirteenBrushes) {
  const std::vector<std::pair<int, int>> want = {{-25, 700}, {-15, 600}, {-14, 600}, {-20, 700}, {-13, 400}, {-9, 600}};
  ASSERT_EQ(paint_.fake.fonts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(paint_.fake.fonts[i].height, want[i].first);
    EXPECT_EQ(paint_.fake.fonts[i].weight, want[i].second);
    EXPECT_EQ(paint_.fake.fonts[i].face, "Segoe UI");
  }
  ASSERT_EQ(paint_.fake.brushes.size(), 13u);
  for (std::size_t n = 1; n <= 13; ++n) {
    EXPECT_NE(uiBrushes[n], 0u);
    EXPECT_EQ(paint_.fake.brushes[n - 1], kBrushColours[n - 1]);
  }
  deleteUIBrushes();
  deleteUIFonts();
  EXPECT_EQ(ws_.fake.deletedObjects.size(), 19u);
  EXPECT_EQ(titleFont, 0u);
}

TEST_F(Theme, AnUnnamedStaticIsDefaultInLightAndTheDarkSurfaceInDark) {
  const platform::Handle label = makeStatic(), dc = 0x900;
  EXPECT_EQ(handleStaticColor(dc, label), 0u);
  EXPECT_TRUE(paint_.fake.background.empty());
  EXPECT_TRUE(paint_.fake.text.empty());
  uiTheme = 1;
  EXPECT_EQ(handleStaticColor(dc, label), uiBrushes[12]);
  EXPECT_EQ(paint_.fake.background[dc], rgb(0x0F, 0x1E, 0x2A));
  EXPECT_EQ(paint_.fake.text[dc], rgb(0xE6, 0xEC, 0xF2));
}

TEST_F(Theme, LampsAndVinBadgeFollowTheLampColour) {
  for (auto& lamp : lampLabels) lamp = makeStatic();
  vinBadge = makeStatic();
  setLamp("yellow", "");
  EXPECT_EQ(handleStaticColor(1, lampLabels[0]), uiBrushes[4]);
  EXPECT_EQ(handleStaticColor(2, lampLabels[1]), uiBrushes[2]);
  EXPECT_EQ(handleStaticColor(3, lampLabels[2]), uiBrushes[4]);
  EXPECT_EQ(handleStaticColor(4, vinBadge), uiBrushes[4]);
  EXPECT_EQ(paint_.fake.background[4], rgb(0xE0, 0xE4, 0xEA));
  setLamp("green", "");
  EXPECT_EQ(handleStaticColor(4, vinBadge), uiBrushes[3]);
}

TEST_F(Theme, ATileTakesTheBrushOfItsState) {
  cellLabels[0] = makeStatic();
  cellStates[0] = 3;
  EXPECT_EQ(handleStaticColor(5, cellLabels[0]), uiBrushes[7]);
  cellStates[0] = 0;
  EXPECT_EQ(handleStaticColor(5, cellLabels[0]), uiBrushes[8]);
}

TEST_F(Theme, ADarkChoiceIsSavedAndStylesEveryControl) {
  themeCombo = ws_.fake.createWindow(0, "COMBOBOX", "", 0x50000000, 0, 0, 10, 10, window_, 1751);
  ws_.fake.windows[themeCombo].selection = 1;
  setThemeFromCombo();
  EXPECT_EQ(uiTheme.load(), 1);
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  EXPECT_EQ(readWholeFile(dir_.path() / "settings.json").value,
            "{\n  \"theme\": \"dark\",\n  \"vehicle_profile\": \"auto\"\n}");
  ASSERT_FALSE(paint_.fake.styles.empty());
  EXPECT_EQ(paint_.fake.styles.front(), std::make_pair(themeCombo, std::string("DarkMode_Explorer")));
  ws_.fake.windows[themeCombo].selection = 0;
  setThemeFromCombo();
  EXPECT_EQ(uiTheme.load(), 0);
  EXPECT_EQ(paint_.fake.styles.back().second, "Explorer");
}

// Each visual style costs the window system round trips: a switch gives it at
// once to the controls shown, and to each hidden one just before it is shown.
TEST_F(Theme, ASwitchStylesTheShownControlsAtOnceAndEachHiddenOneBeforeItShows) {
  const platform::Handle shown = makeStatic(), hidden = makeStatic(), later = makeStatic();
  ws_.fake.windows[hidden].visible = false;
  ws_.fake.windows[later].visible = false;
  twk::pages[0] = {shown, hidden};
  twk::startScreenControls = {later};
  uiTheme = 1;
  applyTheme();
  using Styled = std::vector<std::pair<platform::Handle, std::string>>;
  EXPECT_EQ(paint_.fake.styles, (Styled{{shown, "DarkMode_Explorer"}}));
  showControl(hidden, true);
  EXPECT_EQ(paint_.fake.styles, (Styled{{shown, "DarkMode_Explorer"}, {hidden, "DarkMode_Explorer"}}));
  EXPECT_TRUE(ws_.fake.windows[hidden].visible);
  // Once styled, a control is hidden and shown again without another style.
  showControl(hidden, false);
  showControl(hidden, true);
  EXPECT_EQ(paint_.fake.styles.size(), 2u);
  // A switch back before a hidden control was shown gives it the newest style only.
  uiTheme = 0;
  applyTheme();
  uiTheme = 1;
  applyTheme();
  showControl(later, true);
  const Styled tail(paint_.fake.styles.begin() + 2, paint_.fake.styles.end());
  EXPECT_EQ(tail, (Styled{{shown, "Explorer"}, {hidden, "Explorer"}, {shown, "DarkMode_Explorer"},
                          {hidden, "DarkMode_Explorer"}, {later, "DarkMode_Explorer"}}));
}

// Reading and scaling the pack picture takes longer than the window may take
// to answer: a theme switch on a page that does not show it has a task make
// it, and the battery page takes it when it shows it, reading nothing more.
TEST_F(Theme, ASwitchHasATaskMakeTheHiddenPackPictureForThePageToTake) {
  writeMissingBuiltinFiles();
  paint_.fake.loadsAnywhere = true;
  const platform::Handle savedPack = batteryPackImage;
  batteryPackImage = ws_.fake.createWindow(0, "STATIC", "", 0x4000020E, 0, 0, 840, 673, window_, 0);
  resetPackBitmapSize();
  packBitmap = 0;
  loadBatteryPackImageSized(840, 673);
  const platform::Handle light = packBitmap;
  ASSERT_NE(light, 0u);
  themeCombo = ws_.fake.createWindow(0, "COMBOBOX", "", 0x50000000, 0, 0, 10, 10, window_, 1751);
  ws_.fake.windows[themeCombo].selection = 1;
  setThemeFromCombo();
  ASSERT_TRUE(waitForPackPicturesMade(std::chrono::seconds(10)));
  const auto loads = paint_.fake.loadsNow();
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_NE(loads[1].thread, std::this_thread::get_id());
  EXPECT_EQ(loads[1].path.filename(), "battery_pack_model3.bmp");
  EXPECT_EQ(loads[1].width, 840);
  EXPECT_EQ(loads[1].height, 673);
  EXPECT_EQ(packBitmap, light) << "the hidden page keeps its picture until it is shown";
  refreshBatteryPackImage();  // as the battery page does before showing it
  EXPECT_NE(packBitmap, light);
  EXPECT_EQ(paint_.fake.loadsNow().size(), 2u);
  EXPECT_EQ(paint_.fake.recolouredNow(), std::vector<platform::Handle>{packBitmap});
  EXPECT_EQ(ws_.fake.deletedObjects, std::vector<platform::Handle>{light});
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  packBitmap = 0;
  resetPackBitmapSize();
  batteryPackImage = savedPack;
}

TEST_F(Theme, ChoosingTheThemeInForceChangesAndWritesNothing) {
  themeCombo = ws_.fake.createWindow(0, "COMBOBOX", "", 0x50000000, 0, 0, 10, 10, window_, 1751);
  ws_.fake.windows[themeCombo].selection = 0;
  setThemeFromCombo();
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(dir_.path() / "settings.json"));
  EXPECT_TRUE(paint_.fake.styles.empty());
  ws_.fake.windows[themeCombo].selection = -1;  // no selection reads as light
  setThemeFromCombo();
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(dir_.path() / "settings.json"));
}

}  // namespace
}  // namespace twk
