#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/usb_monitor.h"

#include <thread>

#include "app/controls.h"
#include "app/desktop.h"
#include "app/status.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "link/active_connection.h"
#include "link/j2534_connection.h"
#include "platform/win_messages.h"
#include "testsupport/fake_j2534_driver.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/window_state.h"
#include "vehicle/can_reader.h"

namespace twk {
namespace {

using testing::ScopedFakeWindowSystem;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The monitor task, never stopped here, must not start PowerShell in a
    // process about to end, nor post into the fake from its own thread; it
    // stays answered (with "unknown") for the life of the program.
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
    mainWindow = 0;
    statusLine = 0;
    packBitmap = 0;
    uiBrushes = {};
    uiTheme = 0;
    (void)pendingStatusText();
  }
  void TearDown() override {
    mainWindow = 0;
    statusLine = 0;
  }
  // Starts the desktop role on the fake: returns its exit status.
  int start(std::vector<std::string> args = {}) { return runDesktop(args); }
  std::string statusText() { return ws.fake.windows[statusLine].text; }

  // The whole window leaves its state behind; the tests after this one start without it
  // and read no settings file it saved.
  testing::ScopedWindowState windowState_;
  testing::ScopedProgramFolder programFolder_;
  ScopedFakeWindowSystem ws;
};

TEST_F(MainWindowTest, StartUpMakesTheWindowOfTheWorkspace) {
  EXPECT_EQ(start({"--brand=TESLA"}), 0);
  const platform::Handle w = mainWindow.load();
  ASSERT_NE(w, 0u);
  const auto& main = ws.fake.windows[w];
  EXPECT_EQ(main.text, "Tarnwick Diagnostics v0.7.1 \xE2\x80\x94 TESLA");
  EXPECT_EQ(main.style, win::MAIN_WINDOW_STYLE);
  EXPECT_EQ((std::array{main.x, main.y, main.width, main.height}), (std::array{190, 70, 1540, 900}));
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(ws.fake.timers.at(kMainTimerId), 200u);
  ASSERT_NE(statusLine, 0u);
  EXPECT_EQ(ws.fake.windows[statusLine].parent, w);
}

TEST_F(MainWindowTest, NoArgumentsGiveTheMultiBrandTitle) {
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(ws.fake.windows[mainWindow.load()].text, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
}

TEST_F(MainWindowTest, AClassThatCannotBeRegisteredEndsWithStatusTwo) {
  ws.fake.registerError = "Class already exists.";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start(), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "RegisterClassExW: Class already exists.\n");
  EXPECT_EQ(mainWindow.load(), 0u);
}

TEST_F(MainWindowTest, TwoQuickStatusTextsShowOnlyTheSecond) {
  start();
  const platform::Handle w = mainWindow.load();
  ws.fake.posted.clear();
  setStatus("Pierwszy");
  setStatus("Drugi");
  ASSERT_EQ(ws.fake.posted.size(), 2u);
  for (const auto& p : ws.fake.posted) {
    EXPECT_EQ(p.window, w);
    EXPECT_EQ(p.message, win::WM_APP_STATUS);
  }
  windowProc(w, win::WM_APP_STATUS, 0, 0);
  EXPECT_EQ(statusText(), "Drugi");
  setText(statusLine, "kept");
  windowProc(w, win::WM_APP_STATUS, 0, 0);  // the second post finds nothing
  EXPECT_EQ(statusText(), "kept");
  setStatus("");
  windowProc(w, win::WM_APP_STATUS, 0, 0);
  EXPECT_EQ(statusText(), "kept");
}

TEST_F(MainWindowTest, WithoutAWindowTheStatusIsOnlyStored) {
  setStatus("Zatrzymano podsłuch CAN.");
  EXPECT_TRUE(ws.fake.posted.empty());
  EXPECT_EQ(pendingStatusText(), "Zatrzymano podsłuch CAN.");
  drainPendingStatus();
  EXPECT_EQ(pendingStatusText(), "");
}

TEST_F(MainWindowTest, AnyTimerIdentifierRunsTheWholeTick) {
  start();
  const platform::Handle w = mainWindow.load();
  setStatus("Tick");
  EXPECT_EQ(windowProc(w, win::WM_TIMER, 7, 0), 0);
  EXPECT_EQ(statusText(), "Tick");
}

TEST_F(MainWindowTest, DestroyReleasesTheTimerThePictureAndEndsTheLoop) {
  start();
  const platform::Handle w = mainWindow.load();
  packBitmap = 0x4242;
  uiBrushes[3] = 0x4343;
  EXPECT_EQ(windowProc(w, win::WM_CLOSE, 0, 0), 0);  // shutdown, then the default destroys the window
  EXPECT_EQ(ws.fake.timers.count(kMainTimerId), 0u);
  EXPECT_EQ(ws.fake.killedTimers, (std::vector<platform::WParam>{kMainTimerId}));
  // The fonts and the other brushes go too; these two stand for them.
  const auto& deleted = ws.fake.deletedObjects;
  EXPECT_NE(std::find(deleted.begin(), deleted.end(), 0x4242u), deleted.end());
  EXPECT_NE(std::find(deleted.begin(), deleted.end(), 0x4343u), deleted.end());
  EXPECT_EQ(packBitmap, 0u);
  EXPECT_EQ(ws.fake.quitCode, 0);
}

TEST_F(MainWindowTest, CloseStopsTheReaderThenClosesTheConnection) {
  start();
  testing::FakeJ2534Driver drv;
  drv.script().emptyReadSleepMs = 5;
  J2534Device d;
  d.DLLPath = drv.path();
  auto [c, err] = openJ2534Device(d, 500000, "Standard OBD 6/14");
  ASSERT_FALSE(err);
  storeActiveConnection(c);
  startReader();
  EXPECT_TRUE(drv.waitForReadCalls(3));  // the close below ends the reader either way

  windowProc(mainWindow.load(), win::WM_CLOSE, 0, 0);
  EXPECT_EQ(readerRunning.load(), 0);
  EXPECT_EQ(loadActiveConnection(), nullptr);
  const auto calls = drv.calls();
  ASSERT_GE(calls.size(), 4u);
  // The reader has ended before the connection is closed: no read after the first stop.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
            (std::vector<std::string>{"PassThruStopMsgFilter(2,71)", "PassThruStopMsgFilter(2,70)",
                                      "PassThruDisconnect(2)", "PassThruClose(1)"}));
  EXPECT_EQ(pendingStatusText(), "Zatrzymano podsłuch CAN.");
  EXPECT_EQ(ws.fake.quitCode, 0);
}

TEST_F(MainWindowTest, BackgroundUsesTheThemeSurfaceBrush) {
  start();
  const platform::Handle w = mainWindow.load();
  // No brushes: the default processing paints.
  uiBrushes.fill(0);
  ws.fake.defProcCalls.clear();
  windowProc(w, win::WM_ERASEBKGND, 0x99, 0);
  EXPECT_EQ(ws.fake.defProcCalls.size(), 1u);
  uiBrushes[9] = 0x909;
  EXPECT_EQ(windowProc(w, win::WM_ERASEBKGND, 0x99, 0), 1);
  uiTheme = 1;
  EXPECT_EQ(windowProc(w, win::WM_ERASEBKGND, 0x99, 0), 1);  // dark brush missing: light one
  uiBrushes[12] = 0x1212;
  EXPECT_EQ(windowProc(w, win::WM_ERASEBKGND, 0x99, 0), 1);
  EXPECT_EQ(ws.fake.fills, (std::vector<std::pair<platform::Handle, platform::Handle>>{
                               {0x99, 0x909}, {0x99, 0x909}, {0x99, 0x1212}}));
}

TEST_F(MainWindowTest, UnlistedMessagesGoToTheDefault) {
  start();
  ws.fake.defProcCalls.clear();
  windowProc(mainWindow.load(), 0x0200 /*WM_MOUSEMOVE*/, 1, 2);
  ASSERT_EQ(ws.fake.defProcCalls.size(), 1u);
  EXPECT_EQ(ws.fake.defProcCalls[0].message, 0x0200u);
}

}  // namespace
}  // namespace twk
