#include "app/window_bounds.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace twk
