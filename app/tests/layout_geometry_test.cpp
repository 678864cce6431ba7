#include "app/layout_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace twk {

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

namespace {

WindowLayout layoutFor(int width, int height, int brand, int view, int count, bool nonTesla) {
  const auto l = computeLayout({width, height, brand, view, count, nonTesla});
  EXPECT_TRUE(l.has_value());
  return l.value_or(WindowLayout{});
}

TEST(BatterySections, RangesAndColumnsForEveryCount) {
  struct Case {
    int count;
    std::array<TileRange, 4> ranges;
    int columns;
  };
  const Case cases[] = {
      {96, {{{0, 24}, {24, 48}, {48, 72}, {72, 96}}}, 12},
      {98, {{{0, 25}, {25, 50}, {50, 74}, {74, 98}}}, 13},
      {108, {{{0, 27}, {27, 54}, {54, 81}, {81, 108}}}, 14},
      {198, {{{0, 50}, {50, 100}, {100, 149}, {149, 198}}}, 14},
      {0, {{{0, 24}, {24, 48}, {48, 72}, {72, 96}}}, 12},        // below 1 counts as 96
      {500, {{{0, 50}, {50, 100}, {100, 149}, {149, 198}}}, 14},  // above 198 counts as 198
      {-3, {{{0, 24}, {24, 48}, {48, 72}, {72, 96}}}, 12},
      {5, {{{0, 2}, {2, 3}, {3, 4}, {4, 5}}}, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(batterySectionRanges(c.count), c.ranges) << c.count;
    EXPECT_EQ(batteryColumnsForCount(c.count), c.columns) << c.count;
  }
}

TEST(BatterySections, LegacyModulesHoldNinetySixTiles) {
  const auto r = sxModuleRanges();
  EXPECT_EQ(r.front(), (TileRange{0, 7}));
  EXPECT_EQ(r[12], (TileRange{84, 90}));
  EXPECT_EQ(r.back(), (TileRange{90, 96}));
}

TEST(LayoutTileCount, OutOfRangeCountsByProfile) {
  struct Case {
    int count;
    bool nonTesla;
    int want;
  };
  const Case cases[] = {
      {96, false, 96}, {111, false, 111}, {112, false, 96}, {198, false, 96}, {0, false, 96}, {-1, false, 96},
      {1, false, 1},   {0, true, 0},      {198, true, 198}, {199, true, 0},   {-1, true, 0},  {17, true, 17},
  };
  for (const auto& c : cases) EXPECT_EQ(layoutTileCount(c.count, c.nonTesla), c.want) << c.count << " " << c.nonTesla;
}

TEST(WorkspaceMeasures, WorkedExampleAndNarrowFallback) {
  const WorkspaceMeasures k = workspaceMeasures(1264, 861);
  const std::vector<int> got{k.s, k.d, k.l, k.m, k.o, k.t, k.u, k.g, k.f, k.e, k.v, k.L, k.len};
  EXPECT_EQ(got, (std::vector<int>{214, 1050, 277, 228, 247, 831, 176, 1068, 1078, 840, 673, 235, 949}));

  const WorkspaceMeasures n = workspaceMeasures(1000, 700);
  EXPECT_EQ(n.s, 190);
  EXPECT_EQ(n.d, 810);
  EXPECT_EQ(n.u, 156);
  EXPECT_EQ(n.e, 620);
  EXPECT_EQ(n.f, 834);
  EXPECT_EQ(n.g, 824);

  EXPECT_EQ(workspaceMeasures(1264, 549).t, 525);
  EXPECT_EQ(workspaceMeasures(1264, 550).t, 520);
  EXPECT_EQ(workspaceMeasures(1264, 540).v, 360);  // t 516 is below 518
  EXPECT_EQ(workspaceMeasures(800, 600).len, 600);  // W - L is below 680
}

TEST(Layout, WorkedExampleModel3Y) {
  const WindowLayout l = layoutFor(1264, 861, 2, 0, 96, false);
  ASSERT_TRUE(l.workspace);
  const FrameBoxes& f = l.frame;
  EXPECT_EQ(f.lamps[0], (Box{228, 8, 241, 32}));
  EXPECT_EQ(f.lamps[1], (Box{475, 8, 241, 32}));
  EXPECT_EQ(f.lamps[2], (Box{722, 8, 241, 32}));
  EXPECT_EQ(f.vinBadge, (Box{726, 27, 233, 13}));
  const BatteryBoxes& b = l.battery;
  EXPECT_EQ(b.packImage, (Box{228, 150, 840, 673}));
  EXPECT_EQ(b.grid, BatteryGridKind::Model3Y);
  EXPECT_EQ(b.tiles, 96);
  EXPECT_EQ(b.cells[0], (Box{404, 201, 48, 35}));
  EXPECT_EQ(b.cells[11], (Box{404 + 11 * 51, 201, 48, 35}));  // 12 columns
  EXPECT_EQ(b.cells[12], (Box{404, 239, 48, 35}));
  for (int i = 0; i < 4; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    EXPECT_EQ(b.sectionTitles[idx].x, 278);
    EXPECT_EQ(b.sectionTitles[idx].width, 112);
    EXPECT_EQ(b.sectionTitles[idx].y, b.sectionTitles[0].y + 129 * i);
    EXPECT_EQ(b.cells[idx * 24].y, 201 + 129 * i);
    EXPECT_EQ(b.sectionGroups[idx], 24);
  }
  EXPECT_FALSE(b.sectionFlag);
  for (int t = 96; t < kBatteryTileSlots; ++t) EXPECT_EQ(b.cells[static_cast<std::size_t>(t)], Box{}) << t;
  for (const Box& m : b.sxModuleLabels) EXPECT_EQ(m, Box{});
  EXPECT_EQ(b.overlay, Box{});

  const int cardY[] = {150, 226, 302, 378};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(b.statFrames[static_cast<std::size_t>(c)], (Box{1078, cardY[c], 176, 70}));
  EXPECT_EQ(b.statFrames[4], (Box{1078, 454, 57, 70}));
  EXPECT_EQ(b.statFrames[5], (Box{1135, 454, 57, 70}));
  EXPECT_EQ(b.statFrames[6], (Box{1192, 454, 62, 70}));
  EXPECT_EQ(b.statFrames[7], (Box{1078, 530, 176, 70}));
  EXPECT_EQ(b.bmsFrame, (Box{1078, 606, 176, 217}));
  EXPECT_EQ(b.bmsLines[0].y, 633);
  EXPECT_EQ(b.bmsLines[1].y, 695);
  EXPECT_EQ(b.bmsLines[2].y, 757);

  const ListPageBoxes& p = l.lists;
  for (const Box& list : {p.vitalsList, p.alertsList, p.liveList, p.canFrameList, p.sessionList, p.procedureLog}) {
    EXPECT_EQ(list.width, 949);
    EXPECT_EQ(list.x, 235);
  }
  EXPECT_EQ(p.vitalsList, (Box{235, 195, 949, 606}));
}

TEST(Layout, WorkedExampleLegacySX) {
  const WindowLayout l = layoutFor(1264, 861, 2, 1, 96, false);
  const BatteryBoxes& b = l.battery;
  EXPECT_EQ(b.grid, BatteryGridKind::LegacySX);
  EXPECT_EQ(b.cells[0], (Box{362, 229, 35, 44}));
  EXPECT_EQ(b.sxModuleLabels[0], (Box{290, 226, 64, 27}));
  EXPECT_EQ(b.sxModuleLabels[7].x, 942);
  EXPECT_EQ(b.cells[49].x, 671);  // module 8 begins at tile 49
  EXPECT_EQ(b.sxModuleGroups[0], 7);
  EXPECT_EQ(b.sxModuleGroups[13], 6);
  for (std::size_t m = 14; m < kSXModuleSlots; ++m) EXPECT_EQ(b.sxModuleLabels[m], Box{});
  for (const Box& s : b.sectionTitles) EXPECT_EQ(s, Box{});
  for (int t = 96; t < kBatteryTileSlots; ++t) EXPECT_EQ(b.cells[static_cast<std::size_t>(t)], Box{});
  EXPECT_EQ(b.packImage, (Box{228, 150, 840, 673}));
}

TEST(Layout, WorkedExampleOtherMakes) {
  const WindowLayout with = layoutFor(1264, 861, 4, 0, 96, true);
  const BatteryBoxes& b = with.battery;
  EXPECT_EQ(b.grid, BatteryGridKind::NonTesla);
  EXPECT_EQ(b.cells[0], (Box{253, 220, 57, 40}));
  EXPECT_EQ(b.cells[12], (Box{253 + 12 * 61, 220, 57, 40}));  // 13 columns
  EXPECT_EQ(b.cells[13], (Box{253, 265, 57, 40}));
  EXPECT_EQ(b.overlay, (Box{253, 162, 790, 48}));
  for (const Box& s : b.sectionTitles) EXPECT_EQ(s, Box{});
  for (const Box& m : b.sxModuleValues) EXPECT_EQ(m, Box{});

  const WindowLayout none = layoutFor(1264, 861, 4, 0, 0, true);
  EXPECT_EQ(none.battery.overlay, (Box{298, 230, 700, 330}));
  for (const Box& c : none.battery.cells) EXPECT_EQ(c, Box{});

  const WindowLayout seventeen = layoutFor(1264, 861, 4, 0, 17, true);
  EXPECT_EQ(seventeen.battery.cells[13].y, 265);  // two rows of 13 columns
  EXPECT_EQ(seventeen.battery.cells[17], Box{});

  const WindowLayout wide = layoutFor(1524, 861, 5, 0, 198, true);
  EXPECT_EQ(wide.battery.cells[0], (Box{342, 220, 58, 34}));
  EXPECT_EQ(wide.battery.cells[197].y, 220 + 14 * 39);  // 15 rows of 14
  EXPECT_EQ(wide.battery.cells[197].x, 342 + 1 * 62);
}

// A narrow window with the most tiles: more columns keep the grid inside the
// battery area instead of reaching over the status line.
TEST(Layout, ANarrowWindowKeepsTheMostTilesInsideTheBatteryArea) {
  const WindowLayout l = layoutFor(1042, 873, 8, 0, 198, true);
  const WorkspaceMeasures k = workspaceMeasures(1042, 873);
  const Box& last = l.battery.cells[197];
  EXPECT_LE(last.y + last.height, 150 + k.v);
  EXPECT_GE(last.height, 27);
  EXPECT_EQ(l.battery.cells[10].y, l.battery.cells[0].y) << "11 tiles a row, one more than the standing rule";
}

TEST(Layout, TeslaCountsOutsideTheTeslaRangeLayNinetySixTiles) {
  for (int count : {0, 112, 198}) {
    const WindowLayout l = layoutFor(1264, 861, 2, 0, count, false);
    EXPECT_EQ(l.battery.tiles, 96) << count;
    EXPECT_EQ(l.battery.cells[95].width, 48) << count;
    EXPECT_EQ(l.battery.cells[96], Box{}) << count;
  }
  const WindowLayout most = layoutFor(1264, 861, 2, 0, 111, false);
  EXPECT_TRUE(most.battery.sectionFlag);
  EXPECT_EQ(most.battery.sectionGroups, (std::array<int, 4>{28, 28, 28, 27}));
  // Two rows of 14 per section stay inside the section's pitch.
  const Box lastOfFirst = most.battery.cells[27];
  EXPECT_LT(lastOfFirst.y + lastOfFirst.height, most.battery.sectionTitles[1].y);
}

TEST(Layout, StartScreenTallAndShort) {
  const WindowLayout shortScreen = layoutFor(1264, 819, -1, 0, 96, false);
  EXPECT_FALSE(shortScreen.workspace);
  EXPECT_EQ(shortScreen.startScreen[0], (Box{252, 34, 760, 54}));
  EXPECT_EQ(shortScreen.startScreen[2], (Box{174, 145, 124, 82}));
  const WindowLayout tall = layoutFor(1264, 820, -1, 0, 96, false);
  EXPECT_EQ(tall.startScreen[0].y, 62);
  EXPECT_EQ(tall.startScreen[2].y, 185);
  EXPECT_EQ(tall.startScreen[4], (Box{277, 300, 710, 62}));  // AUTO
  EXPECT_EQ(tall.startScreen[9].x, 632 + 334);                // PORSCHE
  EXPECT_EQ(tall.startScreen[12], (Box{547, 468, 170, 170}));
  EXPECT_EQ(tall.startScreen[15], (Box{642, 704, 170, 42}));
  EXPECT_EQ(tall.startScreen[16], (Box{1099, 16, 145, 180}));
  // Narrower, the short screen's title ends left of the language combo beside it.
  const WindowLayout least = layoutFor(kMinClientWidth, kMinClientHeight, -1, 0, 96, false);
  EXPECT_EQ(least.startScreen[0], (Box{173, 34, 654, 54}));
  EXPECT_LT(least.startScreen[0].x + least.startScreen[0].width, least.startScreen[16].x);
}

TEST(Layout, SidebarOfTeslaAndOtherWorkspaces) {
  const WindowLayout tesla = layoutFor(1264, 861, 2, 0, 96, false);
  EXPECT_TRUE(tesla.frame.navBatterySXShown);
  EXPECT_EQ(tesla.frame.navBatterySX, (Box{10, 205, 196, 36}));
  const int teslaY[] = {70, 115, 160, 250, 295, 340, 385, 430, 475, 520, 565};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(tesla.frame.navButtons[static_cast<std::size_t>(i)].y, teslaY[i]) << i;
  const WindowLayout other = layoutFor(1264, 861, 6, 0, 96, true);
  EXPECT_FALSE(other.frame.navBatterySXShown);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(other.frame.navButtons[static_cast<std::size_t>(i)].y, 70 + 45 * i);
  EXPECT_EQ(other.frame.sidebarNotice, (Box{10, 806, 194, 42}));
  EXPECT_EQ(other.frame.statusLine, (Box{228, 44, 883, 26}));
  EXPECT_EQ(other.frame.languageCombo, (Box{1119, 42, 135, 180}));
}

bool overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// How far apart two boxes are, across or down, whichever is more; 0 where they touch or overlap.
int distance(const Box& a, const Box& b) {
  const int across = std::max({0, a.x - (b.x + b.width), b.x - (a.x + a.width)});
  const int down = std::max({0, a.y - (b.y + b.height), b.y - (a.y + a.height)});
  return std::max(across, down);
}
bool insideClient(const Box& b, int width, int height) {
  return b.x >= 0 && b.y >= 0 && b.x + b.width <= width && b.y + b.height <= height;
}

// In a window as short as it may be made, the sidebar's buttons close up
// above the notice and the logo gives way; the back button stays left of the lamps.
TEST(Layout, TheSidebarHoldsInTheLeastWindow) {
  for (const int brand : {2, 8}) {
    const WindowLayout l = layoutFor(kMinClientWidth, kMinClientHeight, brand, 0, 96, brand != 2);
    std::vector<Box> column(l.frame.navButtons.begin(), l.frame.navButtons.end());
    if (l.frame.navBatterySXShown) column.push_back(l.frame.navBatterySX);
    column.push_back(l.frame.sidebarNotice);
    column.push_back(l.frame.backButton);
    if (l.frame.sidebarLogo.width > 0) column.push_back(l.frame.sidebarLogo);
    for (std::size_t i = 0; i < column.size(); ++i) {
      EXPECT_TRUE(insideClient(column[i], kMinClientWidth, kMinClientHeight)) << brand << " " << column[i];
      for (std::size_t j = i + 1; j < column.size(); ++j) {
        EXPECT_FALSE(overlap(column[i], column[j])) << brand << ": " << column[i] << " and " << column[j];
      }
    }
    EXPECT_LE(l.frame.backButton.x + l.frame.backButton.width, l.frame.lamps[0].x) << brand;
  }
  // Where there is room, the places as made stand: the logo 159 above the bottom.
  EXPECT_EQ(layoutFor(1264, 861, 2, 0, 96, false).frame.sidebarLogo, (Box{69, 702, 96, 96}));
  EXPECT_EQ(layoutFor(1264, 861, 2, 0, 96, false).frame.backButton, (Box{12, 12, 195, 38}));
}

// Porsche's 198 groups in the least window: every tile inside the battery
// area, above the status line and left of the stat cards, none over another.
TEST(Layout, TheLargestPackHoldsInTheLeastWindow) {
  for (const auto& [w, h] : {std::pair{kMinClientWidth, kMinClientHeight}, std::pair{1042, 873}, std::pair{1532, 873}}) {
    const WindowLayout l = layoutFor(w, h, 8, 0, 198, true);
    EXPECT_EQ(l.battery.tiles, 198);
    for (int t = 0; t < 198; ++t) {
      const Box& tile = l.battery.cells[static_cast<std::size_t>(t)];
      EXPECT_GE(tile.height, 22) << t;
      EXPECT_LE(tile.y + tile.height, l.battery.statusText.y) << w << "x" << h << " tile " << t << " " << tile;
      EXPECT_LE(tile.x + tile.width, l.battery.statFrames[0].x) << w << "x" << h << " tile " << t;
      if (t > 0) {
        EXPECT_FALSE(overlap(tile, l.battery.cells[static_cast<std::size_t>(t - 1)])) << t;
      }
    }
  }
}

// Every battery view from the least window up, pixel step by pixel step: its
// tiles and their captions inside the battery area (left of the stat cards,
// above the status line), none over another.
TEST(Layout, EveryBatteryViewHoldsAtEveryWidth) {
  struct View {
    int brand, view, count;
    bool nonTesla;
  };
  const View views[] = {{2, 0, 96, false}, {2, 0, 108, false}, {2, 0, 111, false}, {2, 1, 96, false},
                        {3, 0, 96, true},  {7, 0, 20, true},   {5, 0, 108, true},  {8, 0, 198, true},
                        {4, 0, 17, true},  {8, 0, 0, true}};
  for (const View& view : views) {
    for (const int h : {kMinClientHeight, 700, 861, 1000}) {
      for (int w = kMinClientWidth; w <= 1700; w += 5) {
        const WindowLayout l = layoutFor(w, h, view.brand, view.view, view.count, view.nonTesla);
        const BatteryBoxes& b = l.battery;
        const WorkspaceMeasures k = workspaceMeasures(w, h);
        const Box area{k.m, 150, k.g - k.m, k.v};
        std::vector<std::pair<Box, std::string>> parts;
        for (int t = 0; t < b.tiles; ++t) parts.emplace_back(b.cells[static_cast<std::size_t>(t)], "tile " + std::to_string(t + 1));
        for (std::size_t i = 0; b.grid == BatteryGridKind::Model3Y && i < 4; ++i) {
          parts.emplace_back(b.sectionTitles[i], "section caption " + std::to_string(i + 1));
          parts.emplace_back(b.sectionCounts[i], "section count " + std::to_string(i + 1));
          parts.emplace_back(b.sectionVoltages[i], "section voltages " + std::to_string(i + 1));
        }
        for (std::size_t j = 0; b.grid == BatteryGridKind::LegacySX && j < kSXModules; ++j) {
          parts.emplace_back(b.sxModuleLabels[j], "module caption " + std::to_string(j + 1));
          parts.emplace_back(b.sxModuleValues[j], "module count " + std::to_string(j + 1));
        }
        if (b.grid == BatteryGridKind::NonTesla) parts.emplace_back(b.overlay, "text over the grid");
        const std::string where = std::to_string(w) + "x" + std::to_string(h) + " brand " +
                                  std::to_string(view.brand) + " view " + std::to_string(view.view) + ", " +
                                  std::to_string(view.count) + " tiles: ";
        ASSERT_LE(area.x + area.width, b.statFrames[0].x) << where;
        ASSERT_LE(area.y + area.height, b.statusText.y) << where;
        for (std::size_t i = 0; i < parts.size(); ++i) {
          const auto& [box, name] = parts[i];
          ASSERT_GT(box.width, 0) << where << name;
          ASSERT_GT(box.height, 0) << where << name;
          ASSERT_TRUE(box.x >= area.x && box.y >= area.y && box.x + box.width <= area.x + area.width &&
                      box.y + box.height <= area.y + area.height)
              << where << name << " " << box << " outside the battery area " << area;
          for (std::size_t j = i + 1; j < parts.size(); ++j) {
            ASSERT_FALSE(overlap(box, parts[j].first))
                << where << name << " " << box << " and " << parts[j].second << " " << parts[j].first;
          }
        }
        for (int t = 0; t < b.tiles; ++t) {
          const Box& tile = b.cells[static_cast<std::size_t>(t)];
          ASSERT_GE(tile.width, 29) << where << t;
          ASSERT_GE(tile.height, 22) << where << t;
        }
        // A module's caption and group count stand by its own tiles (in the
        // right column, a module of six leaves the seventh tile's room).
        const auto ranges = sxModuleRanges();
        for (std::size_t j = 0; b.grid == BatteryGridKind::LegacySX && j < kSXModules; ++j) {
          const auto [start, end] = ranges[j];
          const int room = 8 + (7 - (end - start)) * (b.cells[static_cast<std::size_t>(start)].width + 3);
          for (const Box& caption : {b.sxModuleLabels[j], b.sxModuleValues[j]}) {
            int nearest = 1000;
            for (int t = start; t < end; ++t) {
              nearest = std::min(nearest, distance(caption, b.cells[static_cast<std::size_t>(t)]));
            }
            ASSERT_LE(nearest, room) << where << "module " << j + 1 << " caption " << caption;
          }
        }
      }
    }
  }
}

// The pages made for a wide window keep their places where they fit and are
// drawn in towards the content's left edge (235) where they do not.
TEST(Layout, PagesMadeForAWideWindowAreDrawnInWhereItIsNarrower) {
  struct Case {
    Box made;
    int pageRight, width;
    Box want;
  };
  const Case cases[] = {
      {{870, 138, 240, 38}, 1150, 1532, {870, 138, 240, 38}},  // fits: as made
      {{870, 138, 240, 38}, 1150, 1162, {870, 138, 240, 38}},  // just fits (12 to spare)
      {{870, 138, 240, 38}, 1150, 1042, {786, 138, 209, 38}},  // the connection page at 1050 pixels
      {{235, 108, 900, 42}, 1135, 1030, {235, 108, 783, 42}},  // an explanation line
      {{240, 115, 280, 24}, 1150, 1030, {239, 115, 239, 24}},
  };
  for (const auto& c : cases) {
    const Box got = fittedToWidth(c.made, c.pageRight, c.width);
    EXPECT_EQ(got, c.want) << c.made << " in " << c.width;
    EXPECT_LE(got.x + got.width, c.width - 12);
  }
}

// The title keeps the largest font that holds it on one line before the
// buttons and its box grows to the text; the badge, in the heading font if
// it can, goes beside it where the row has room and under it otherwise.
TEST(BatteryHeader, TheTitleAndTheBadgeTakeTheRoomTheirTextsNeed) {
  struct Case {
    const char* what;
    int width;
    std::array<int, 3> title, badge;
    Box titleBox, badgeBox;
    int titleFont, badgeFont;
  };
  const Case cases[] = {
      {"not measured", 1264, {}, {}, {236, 74, 235, 38}, {476, 78, 180, 28}, 0, 0},
      {"short texts", 1264, {200, 150, 120}, {170, 160, 150}, {236, 74, 235, 38}, {476, 78, 190, 28}, 0, 0},
      {"a long model name", 1264, {430, 260, 230}, {240, 225, 214}, {236, 74, 432, 38}, {236, 114, 260, 28}, 0, 0},
      // 1050 wide: the refresh button is at 529 and the report button at 685.
      {"narrow", 1050, {400, 300, 260}, {500, 450, 420}, {212, 74, 302, 38}, {212, 114, 440, 28}, 1, 2},
      {"nothing fits", 1050, {600, 500, 400}, {700, 600, 500}, {212, 74, 307, 38}, {212, 114, 463, 28}, 2, 2},
  };
  for (const Case& c : cases) {
    TextNeeds needs;
    needs.title = c.title;
    needs.badge = c.badge;
    const BatteryHeaderBoxes h = batteryHeaderBoxes(workspaceMeasures(c.width, 861), needs);
    EXPECT_EQ(h.title, c.titleBox) << c.what;
    EXPECT_EQ(h.platformBadge, c.badgeBox) << c.what;
    EXPECT_EQ(h.titleFont, c.titleFont) << c.what;
    EXPECT_EQ(h.badgeFont, c.badgeFont) << c.what;
  }
}

// A title too long for one line even in the heading font keeps that font on
// the lines it needs above the badge, broken only between words; the body
// font's lines only where the heading font's words or lines do not fit.
TEST(BatteryHeader, ALongTitleKeepsTheHeadingFontOnTwoLines) {
  // 1000 wide: the refresh button at 483, 261 pixels for the title from 212.
  const WorkspaceMeasures k = workspaceMeasures(kMinClientWidth, kMinClientHeight);
  struct Case {
    const char* what;
    std::array<int, 3> word;
    int headingHeight, bodyHeight;
    Box titleBox;
    int titleFont;
  };
  const Case cases[] = {
      {"two lines of the heading font", {120, 80, 70}, 36, 32, {212, 74, 261, 38}, 1},
      {"its lines taller than the room", {120, 80, 70}, 54, 32, {212, 74, 261, 38}, 2},
      {"a word wider than the room", {300, 262, 200}, 36, 32, {212, 74, 261, 38}, 2},
      {"not even the body font's lines", {300, 262, 200}, 54, 48, {212, 74, 261, 38}, 2},
  };
  for (const Case& c : cases) {
    TextNeeds needs;
    needs.title = {500, 340, 300};
    needs.badge = {150, 140, 130};
    needs.titleWord = c.word;
    int askedWidth = 0;
    needs.titleHeight = [&](int font, int width) {
      askedWidth = width;
      return font == 1 ? c.headingHeight : c.bodyHeight;
    };
    const BatteryHeaderBoxes h = batteryHeaderBoxes(k, needs);
    EXPECT_EQ(h.titleFont, c.titleFont) << c.what;
    EXPECT_EQ(h.title, c.titleBox) << c.what;
    EXPECT_LE(askedWidth, h.title.width) << c.what;
    EXPECT_GE(h.platformBadge.y, h.title.y + h.title.height) << c.what << ": the badge under it";
  }
}

// The lamp text's box holds two lines above the status line; a text that
// needs more widens it, and the lamps narrow, while their captions fit on
// one line; captions too wide for the lamps narrow the text.
TEST(LampRow, TheLampTextGetsTheRoomItNeeds) {
  const WorkspaceMeasures k = workspaceMeasures(1264, 861);
  TextNeeds needs;
  EXPECT_EQ(lampRowBoxes(k, needs).lampText, (Box{969, 9, 277, 28}));

  needs.lampTextHeight = [](int) { return 32; };  // two lines of 16 pixels
  needs.lampCaption = {150, 120};
  LampRowBoxes r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.lampText, (Box{969, 7, 277, 32}));
  EXPECT_EQ(r.lamps[0], (Box{228, 8, 241, 32}));

  needs.lampTextHeight = [](int width) { return width >= 333 ? 32 : 48; };
  r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.lampText, (Box{912, 7, 333, 32}));
  EXPECT_EQ(r.lamps[1], (Box{456, 8, 222, 32}));
  EXPECT_EQ(r.vinBadge, (Box{688, 27, 214, 13}));

  needs.lampCaption = {215, 0};  // a lamp of 222 would cut it; no small font
  r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.lampText, (Box{921, 2, 325, 40}));
  EXPECT_EQ(r.lamps[0].width, 225);

  needs.lampTextHeight = [](int) { return 32; };
  needs.lampCaption = {245, 190};  // wider than the standing lamps hold
  needs.vinLine = 15;
  r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.lamps[2], (Box{746, 8, 253, 32}));
  EXPECT_EQ(r.lampText, (Box{1005, 7, 241, 32}));
  EXPECT_EQ(r.vinBadge, (Box{750, 25, 245, 15})) << "as tall as its font's line";
  EXPECT_EQ(r.captionFont, 0);

  // Too long for the text's room beside lamps in their own font: the small
  // font's captions leave it more.
  needs.lampTextHeight = [](int width) { return width >= 300 ? 36 : 60; };
  r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.captionFont, 1);
  EXPECT_EQ(r.lampText, (Box{945, 5, 301, 36}));
  EXPECT_GE(r.lamps[0].width, 190 + 8);
}

// In the least window even the widest box beside the lamps leaves a long
// lamp text three lines of its own font, more than the 40 pixels above the
// status line: it takes the small font's lines there.
TEST(LampRow, ALampTextTooLongForItsFontTakesTheSmallOneInTheLeastWindow) {
  const WorkspaceMeasures k = workspaceMeasures(kMinClientWidth, kMinClientHeight);
  TextNeeds needs;
  needs.lampCaption = {180, 170};
  needs.lampTextHeight = [](int) { return 48; };
  needs.lampTextSmallHeight = [](int) { return 36; };
  LampRowBoxes r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.textFont, 1);
  EXPECT_EQ(r.lampText.height, 36);
  EXPECT_GE(r.lampText.y, 2);
  EXPECT_LE(r.lampText.y + r.lampText.height, 42);
  needs.lampTextHeight = [](int) { return 32; };  // two lines of its own font hold
  r = lampRowBoxes(k, needs);
  EXPECT_EQ(r.textFont, 0);
}

// VITALS's top row (three buttons and the snapshot line) stays inside a
// window narrower than the row as made, with its right margin of 12.
TEST(Layout, TheVitalsRowHoldsInTheLeastWindow) {
  for (const int width : {kMinClientWidth, 1010, 1019, 1020, 1030, 1264}) {
    const ListPageBoxes p = computeLayout({width, kMinClientHeight, 2, 0, 96, false, {}}).value().lists;
    const Box row[] = {p.vitalsRefresh, p.vitalsOpenFolder, p.vitalsPDF, p.vitalsSnapshot};
    for (std::size_t i = 1; i < 4; ++i) EXPECT_GT(row[i].x, row[i - 1].x + row[i - 1].width) << width << " " << i;
    EXPECT_LE(p.vitalsSnapshot.x + p.vitalsSnapshot.width, width) << width;
    EXPECT_GE(p.vitalsSnapshot.width, 200) << width;
  }
  const ListPageBoxes made = computeLayout({1030, 640, 2, 0, 96, false, {}}).value().lists;
  EXPECT_EQ(made.vitalsPDF, (Box{625, 150, 180, 34})) << "as the row is made where it fits";
  EXPECT_EQ(made.vitalsSnapshot, (Box{820, 155, 200, 24}));
}

// The text over the other makes' grid on as many lines as it needs, in the
// largest font whose lines its room holds, centred in that room.
TEST(BatteryOverlay, TheTextTakesTheLinesItNeedsInTheLargestFontThatHoldsThem) {
  const WorkspaceMeasures k = workspaceMeasures(1264, 861);
  TextNeeds needs;
  EXPECT_EQ(batteryOverlayBox(k, 0, needs).box, (Box{298, 230, 700, 330})) << "not measured: the whole room";

  // No tiles: the room of 700 x 330 in the middle of the battery area.
  int askedWidth = 0;
  needs.overlayTextHeight = [&](int font, int width) {
    askedWidth = width;
    return font == 0 ? 400 : 160;  // eight lines of the heading font would not fit
  };
  OverlayBox o = batteryOverlayBox(k, 0, needs);
  EXPECT_EQ(askedWidth, 700);
  EXPECT_EQ(o.font, 1);
  EXPECT_EQ(o.box, (Box{298, 230 + 85, 700, 160}));

  // Tiles laid out: the strip of 48 above them, one line of 20 in the heading font.
  needs.overlayTextHeight = [](int, int) { return 20; };
  o = batteryOverlayBox(k, 96, needs);
  EXPECT_EQ(o.font, 0);
  EXPECT_EQ(o.box, (Box{253, 176, 790, 20}));
  const WindowLayout laid = computeLayout({1264, 861, 4, 0, 96, true, needs}).value();
  EXPECT_EQ(laid.battery.overlay, o.box);
  EXPECT_EQ(laid.battery.overlayFont, 0);

  // Too long even for the small font: the whole room, in the small font.
  needs.overlayTextHeight = [](int, int) { return 500; };
  o = batteryOverlayBox(k, 0, needs);
  EXPECT_EQ(o.font, 2);
  EXPECT_EQ(o.box, (Box{298, 230, 700, 330}));
}

TEST(Layout, NothingForAnEmptyClientArea) {
  EXPECT_FALSE(computeLayout({0, 861, 2, 0, 96, false}).has_value());
  EXPECT_FALSE(computeLayout({1264, 0, 2, 0, 96, false}).has_value());
  EXPECT_FALSE(computeLayout({-5, -5, -1, 0, 96, false}).has_value());
}

}  // namespace
}  // namespace twk
