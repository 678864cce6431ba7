#include "app/window_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "app/layout_geometry.h"
#include "app/main_window.h"
#include "platform/win_messages.h"

#include "testsupport/fake_window_system.h"

namespace twk {
namespace {

TEST(InitialWindowBounds, CentresInTheWorkArea) {
  struct Case {
    platform::Rect area;
    WindowBounds want;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1040}, {190, 70, 1540, 900}},
      {{0, 0, 1366, 728}, {8, 8, 1350, 712}},
      {{0, 0, 1024, 768}, {0, 8, 1024, 752}},   // too narrow: the whole width
      {{0, 0, 1280, 600}, {8, 0, 1264, 600}},   // too low: the whole height
      {{100, 50, 2020, 1090}, {290, 120, 1540, 900}},
      {{-1920, 0, 0, 1040}, {-1730, 70, 1540, 900}},
      {{0, 0, 1065, 625}, {0, 0, 1065, 625}},   // 16 smaller would be 1049 by 609
      {{0, 0, 1067, 627}, {8, 8, 1051, 611}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowBoundsForWorkArea(c.area), c.want) << c.area.left << "," << c.area.top << " " << c.area.right
                                                       << "x" << c.area.bottom;
  }
}

TEST(InitialWindowBounds, FixedRectangleWhenTheWorkAreaCannotBeRead) {
  testing::ScopedFakeWindowSystem ws;
  ws.fake.haveWorkArea = false;
  EXPECT_EQ(initialWindowBounds(), (WindowBounds{40, 30, 1280, 700}));
  ws.fake.haveWorkArea = true;
  ws.fake.workAreaRect = {0, 0, 1366, 728};
  EXPECT_EQ(initialWindowBounds(), (WindowBounds{8, 8, 1350, 712}));
}

// A 1024 by 768 screen with a taskbar of 40 or 48 pixels, the window in
// Windows 10's frame (8 pixels each side and below, 31 above with the title
// bar): the window the system makes, at least its least size, lies in the
// work area, the whole work area wide, and a person can drag it no smaller.
TEST(InitialWindowBounds, TheWindowFitsTheWorkAreaOfA1024By768Screen) {
  testing::ScopedFakeWindowSystem ws;
  ws.fake.frame = {8, 31, 8, 8};
  for (const int taskbar : {40, 48}) {
    const platform::Rect area{0, 0, 1024, 768 - taskbar};
    ws.fake.workAreaRect = area;
    const WindowBounds least = leastWindowSize();
    EXPECT_LE(least.width, area.right) << taskbar;
    EXPECT_LE(least.height, area.bottom) << taskbar;
    const WindowBounds b = initialWindowBounds();
    // CreateWindowExW holds the window at its least size too.
    const WindowBounds made{b.x, b.y, std::max(b.width, least.width), std::max(b.height, least.height)};
    EXPECT_EQ(made, (WindowBounds{0, 8, 1024, 768 - taskbar - 16})) << taskbar;
    EXPECT_LE(made.x + made.width, area.right) << taskbar;
    EXPECT_LE(made.y + made.height, area.bottom) << taskbar;
  }
}

// The window answers WM_GETMINMAXINFO with the least client area in its frame.
TEST(InitialWindowBounds, TheLeastSizeIsTheLeastClientAreaInTheFrame) {
  testing::ScopedFakeWindowSystem ws;
  ws.fake.frame = {8, 31, 8, 8};
  EXPECT_EQ(leastWindowSize(), (WindowBounds{0, 0, kMinClientWidth + 16, kMinClientHeight + 39}));
  windowProc(0x100, win::WM_GETMINMAXINFO, 0, 0);
  EXPECT_EQ(ws.fake.minimumWindow, std::make_pair(kMinClientWidth + 16, kMinClientHeight + 39));
}

}  // namespace
}  // namespace twk
