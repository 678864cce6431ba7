// The pictures of the window under the fake window system.
#include <gtest/gtest.h>

#include "app/control_handles.h"
#include "services/folders.h"
#include "app/window_pictures.h"
#include "app/main_window.h"
#include "app/pack_picture.h"
#include "app/theme.h"
#include "platform/win_messages.h"
#include "testsupport/fake_painting.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// Fixture for tests of code that keeps its state in process-wide variables such as appDir,
// packBitmap, batteryView and uiTheme. SetUp puts them in a known state and TearDown clears them
// again, so the outcome of a test does not depend on the order in which tests run.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old folder is saved first and restored in TearDown. appDir must point at the temporary
    // folder before the built-in files are written, because the tests remove and rewrite them
    // there.
    savedAppDir_ = appDir;
    appDir = dir_.text();
    writeMissingBuiltinFiles();
    // A window of an earlier test in this process may have left its picture.
    packBitmap = 0;
    batteryView = 0;
    window_ = ws_.fake.createWindow(0, "#main", "", 0, 0, 0, 100, 100, 0, 0);
    batteryPackImage = ws_.fake.createWindow(0, "STATIC", "", 0x5000000E, 0, 0, 880, 560, window_, 0);
    // Forgets the size last loaded. Otherwise a load at the same size as in an earlier test would
    // be skipped as already done.
    resetPackBitmapSize();
  }
  void TearDown() override {
    uiTheme = 0;
    // The control handles belong to the fake window system, which is destroyed with the fixture
    // after this method, so none may stay behind in the globals.
    batteryPackImage = sidebarLogoImage = startLogoImage = 0;
    packBitmap = 0;
    batteryView = 0;
    resetPackBitmapSize();
    appDir = savedAppDir_;
  }
  // Filters the log of sent messages down to picture and icon messages for one window, in the
  // order they were sent. An empty result means the window's picture was never touched.
  std::vector<testing::SentMessage> imagesSentTo(platform::Handle h) const {
    std::vector<testing::SentMessage> out;
    for (const auto& m : ws_.fake.sent) {
      if (m.window == h && (m.message == win::STM_SETIMAGE || m.message == win::WM_SETICON)) out.push_back(m);
    }
    return out;
  }

  testing::ScopedFakeWindowSystem ws_;
  testing::ScopedFakePainting paint_;
  testing::TempDir dir_{"pictures"};
  std::string savedAppDir_;
  platform::Handle window_ = 0;
};

TEST_F(Pictures, ThePackPictureLoadsOncePerSize) {
  loadBatteryPackImageSized(880, 560);
  loadBatteryPackImageSized(880, 560);
  ASSERT_EQ(paint_.fake.loads.size(), 1u);
  EXPECT_EQ(paint_.fake.loads[0].path.filename(), "battery_pack_model3.bmp");
  EXPECT_EQ(paint_.fake.loads[0].flags, 0x2010u);
  // Kept because the load at the new size replaces packBitmap, and the old handle is the one
  // expected to be deleted.
  const platform::Handle first = packBitmap;
  loadBatteryPackImageSized(700, 445);
  ASSERT_EQ(paint_.fake.loads.size(), 2u);
  EXPECT_EQ(paint_.fake.loads[1].width, 700);
  EXPECT_EQ(ws_.fake.deletedObjects, std::vector<platform::Handle>{first});
  // Three calls give two messages: the repeated 880 by 560 call neither loads nor sends anything.
  ASSERT_EQ(imagesSentTo(batteryPackImage).size(), 2u);
  EXPECT_EQ(static_cast<platform::Handle>(imagesSentTo(batteryPackImage)[1].lParam), packBitmap);
}

TEST_F(Pictures, TheLegacyViewTakesItsOwnPictureAndAMissingOneKeepsTheCurrent) {
  loadBatteryPackImage();
  const platform::Handle model3 = packBitmap;
  fs::remove(dir_.path() / "battery_pack_sx.bmp");
  batteryView = 1;
  // The view changed but the size did not, so the remembered size must be dropped or the next call
  // would return early.
  resetPackBitmapSize();
  loadBatteryPackImage();
  EXPECT_EQ(packBitmap, model3);
  // The count stays at 1, so a missing file is noticed before the loader is asked.
  EXPECT_EQ(paint_.fake.loads.size(), 1u);
  writeMissingBuiltinFiles();
  // No reset comes before this call: it loads only if the attempt with the missing file did not
  // record its size as loaded.
  loadBatteryPackImage();
  ASSERT_EQ(paint_.fake.loads.size(), 2u);
  EXPECT_EQ(paint_.fake.loads[1].path.filename(), "battery_pack_sx.bmp");
}

// The dark theme shows the picture recoloured; a theme switch loads it again
// at its size, in the new theme's appearance.
TEST_F(Pictures, TheDarkThemeRecoloursThePictureAndASwitchLoadsItAgain) {
  uiTheme = 0;
  loadBatteryPackImageSized(840, 673);
  EXPECT_TRUE(paint_.fake.recoloured.empty());
  uiTheme = 1;
  refreshBatteryPackImage();
  ASSERT_EQ(paint_.fake.loads.size(), 2u);
  EXPECT_EQ(paint_.fake.loads[1].width, 840);
  EXPECT_EQ(paint_.fake.loads[1].height, 673);
  // The recoloured handle must be the very one now held in packBitmap.
  EXPECT_EQ(paint_.fake.recoloured, std::vector<platform::Handle>{packBitmap});
  loadBatteryPackImageSized(840, 673);
  EXPECT_EQ(paint_.fake.loads.size(), 2u) << "loaded at that size in that theme already";
  uiTheme = 0;
  refreshBatteryPackImage();
  EXPECT_EQ(paint_.fake.loads.size(), 3u);
  // Still 1 after three loads, since only the dark one is recoloured.
  EXPECT_EQ(paint_.fake.recoloured.size(), 1u);
}

TEST_F(Pictures, NothingLoadsWithoutTheControlOrASize) {
  // The control exists here and only the width is zero; the second call has a valid size but no
  // control.
  loadBatteryPackImageSized(0, 560);
  batteryPackImage = 0;
  loadBatteryPackImageSized(880, 560);
  EXPECT_TRUE(paint_.fake.loads.empty());
}

TEST_F(Pictures, AFailedLoadChangesNothing) {
  // The picture files are present, so this failure comes from the loader itself, unlike the
  // missing file case.
  paint_.fake.failLoads = true;
  loadBatteryPackImage();
  EXPECT_EQ(packBitmap, 0u);
  EXPECT_TRUE(imagesSentTo(batteryPackImage).empty());
}

TEST_F(Pictures, TheLogoGoesToTheSidebarAndTheStartScreen) {
  sidebarLogoImage = ws_.fake.createWindow(0, "STATIC", "", 0x50000243, 0, 0, 96, 96, window_, 0);
  startLogoImage = ws_.fake.createWindow(0, "STATIC", "", 0x50000243, 0, 0, 180, 180, window_, 0);
  loadSidebarLogo();
  // One load for each control, the sidebar first, at widths of 96 and 180.
  ASSERT_EQ(paint_.fake.loads.size(), 2u);
  EXPECT_EQ(paint_.fake.loads[0].width, 96);
  EXPECT_EQ(paint_.fake.loads[1].width, 180);
  EXPECT_EQ(paint_.fake.loads[0].flags, 0x10u);
  EXPECT_EQ(imagesSentTo(sidebarLogoImage).size(), 1u);
  EXPECT_EQ(imagesSentTo(startLogoImage).size(), 1u);
}

TEST_F(Pictures, TheWindowIconIsBothBigAndSmall) {
  loadWindowIcon(window_);
  ASSERT_EQ(paint_.fake.loads.size(), 1u);
  EXPECT_EQ(paint_.fake.loads[0].flags, 0x50u);
  const auto sent = imagesSentTo(window_);
  ASSERT_EQ(sent.size(), 2u);
  // On Windows, wParam 1 sets the big icon and 0 the small one. Both messages carry the same
  // handle, from a single load.
  EXPECT_EQ(sent[0].wParam, 1u);
  EXPECT_EQ(sent[1].wParam, 0u);
  EXPECT_EQ(sent[0].lParam, sent[1].lParam);
}

TEST_F(Pictures, AMissingIconLeavesTheWindowAlone) {
  fs::remove(dir_.path() / "Tarnwick_Network.ico");
  loadWindowIcon(window_);
  // The fixture creates no logo control, so this call has nowhere to put a picture.
  loadSidebarLogo();
  EXPECT_TRUE(paint_.fake.loads.empty());
}

}  // namespace
}  // namespace twk
