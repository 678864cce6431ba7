#pragma once
// Where every size-dependent control of the main window goes, worked out from
// the client size, the battery page's view and what a few texts measure.
// Pure arithmetic: the window side (app/layout.cpp) measures those texts and
// moves the controls to these boxes.
#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace twk {

// A control rectangle in client pixels; all zero means parked (no area).
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

constexpr int kBatteryTileSlots = 198;

// The least client area the window lets a person drag it to: every page holds
// there, and in Windows 10's frame (1016 by 679) it fits the work area of a
// 1024 by 768 screen with its taskbar.
constexpr int kMinClientWidth = 1000, kMinClientHeight = 640;
constexpr int kSXModuleSlots = 18;
constexpr int kSXModules = 14;
constexpr int kStatCards = 8;

// What the texts whose boxes follow them need, as the window measured them;
// 0 (or no function) stands for "not measured" and keeps the standing boxes.
struct TextNeeds {
  // The battery page's title on one line in the title, heading and body
  // font, and its platform badge in the heading, bold and body font.
  std::array<int, 3> title{}, badge{};
  // The title's widest word in each of its fonts, and its height when broken
  // between words into lines of a width, in one of them (font, width).
  std::array<int, 3> titleWord{};
  std::function<int(int font, int width)> titleHeight;
  // The lamp text's height when broken into lines of a width, in its own
  // font and in the small font.
  std::function<int(int width)> lampTextHeight, lampTextSmallHeight;
  // The widest of the three lamp captions on one line, in their own font
  // and in the small font.
  std::array<int, 2> lampCaption{};
  // The height of a line of the VIN badge's font.
  int vinLine = 0;
  // The battery page's text over the other makes' grid broken into lines of
  // a width, in the heading, body or small font (0, 1, 2): its height.
  std::function<int(int font, int width)> overlayTextHeight;
};

struct LayoutInput {
  int width = 0, height = 0;  // client size
  int workspaceBrand = -1;
  int batteryView = 0;        // 0 Model 3/Y (and every other make), 1 legacy S/X
  int batteryCellCount = 96;
  bool nonTeslaProfile = false;
  TextNeeds texts;
};

// The derived measures of the workspace (see layout_geometry.cpp for each rule).
struct WorkspaceMeasures {
  int s, d, l, m, o, t, u, g, f, e, v, L, len;
};
WorkspaceMeasures workspaceMeasures(int width, int height);

// The half-open tile ranges of the four Model 3/Y sections.
using TileRange = std::pair<int, int>;
std::array<TileRange, 4> batterySectionRanges(int count);
// The column count of the Model 3/Y grid (12 to 14).
int batteryColumnsForCount(int count);
// The tile ranges of the fourteen legacy S/X modules (96 tiles).
std::array<TileRange, kSXModules> sxModuleRanges();
// The number of tiles the grid lays out for a count that may be out of range.
int layoutTileCount(int count, bool nonTeslaProfile);

struct FrameBoxes {
  std::array<Box, 3> lamps;
  int lampCaptionFont = 0, lampTextFont = 0;
  Box backButton, vinBadge, lampText, statusLine, languageCombo, sidebarLogo, sidebarNotice;
  std::array<Box, 11> navButtons;
  Box navBatterySX;
  bool navBatterySXShown = false;
};

enum class BatteryGridKind { NonTesla, LegacySX, Model3Y };

// The lamps, the VIN badge inside the green one and the lamp text beside
// them, and the font of the lamps' captions (the index of TextNeeds::lampCaption).
struct LampRowBoxes {
  std::array<Box, 3> lamps;
  Box vinBadge, lampText;
  int captionFont = 0;
  int textFont = 0;  // the lamp text's: 0 its own, 1 the small font
};
LampRowBoxes lampRowBoxes(const WorkspaceMeasures& k, const TextNeeds& needs);

// The battery page's title and platform badge with the fonts they take
// (indexes into the fonts of TextNeeds::title and TextNeeds::badge).
struct BatteryHeaderBoxes {
  Box title, platformBadge;
  int titleFont = 0, badgeFont = 0;
};
BatteryHeaderBoxes batteryHeaderBoxes(const WorkspaceMeasures& k, const TextNeeds& needs);

// The battery page's text over the other makes' grid (the tiles laid out):
// in the strip above the tiles, or with none in the middle of the area, on as
// many lines as it needs in the largest font whose lines the room holds; the
// box as tall as those lines, centred in the room.
struct OverlayBox {
  Box box;
  int font = 0;  // the index of TextNeeds::overlayTextHeight
};
OverlayBox batteryOverlayBox(const WorkspaceMeasures& k, int tiles, const TextNeeds& needs);

struct BatteryBoxes {
  Box title, platformBadge, refreshButton, bmsStartButton, simulatorButton, reportButton, packImage;
  int titleFont = 0, badgeFont = 0;
  BatteryGridKind grid = BatteryGridKind::Model3Y;
  int tiles = 0;  // tiles laid out
  std::array<Box, kBatteryTileSlots> cells{};
  Box overlay;
  int overlayFont = 0;
  std::array<Box, 4> sectionTitles{}, sectionCounts{}, sectionVoltages{};
  bool sectionFlag = false;            // captions read "Section n" rather than "Module n"
  std::array<int, 4> sectionGroups{};  // the count each section caption names
  std::array<Box, kSXModuleSlots> sxModuleLabels{}, sxModuleValues{};
  std::array<int, kSXModules> sxModuleGroups{};
  std::array<Box, kStatCards> statFrames{}, statTitles{}, statValues{};
  Box bmsFrame, bmsTitle;
  std::array<Box, 3> bmsLines{};
  Box statusText, versionLabel;
};

struct ListPageBoxes {
  Box vitalsRefresh, vitalsOpenFolder, vitalsPDF, vitalsSnapshot, vitalsList;
  Box procedurePlatform;
  std::array<Box, 4> procedureButtons;  // the three procedures, then finish
  Box procedureOpenLogs, procedureStatus, procedureLog;
  Box alertsPDF, alertsList, liveList, canFrameLoss, canFrameList, sessionList;
};

struct WindowLayout {
  std::array<Box, 17> startScreen;  // in the order of the start screen's control list
  bool workspace = false;           // false: the start screen alone; the rest is unset
  FrameBoxes frame;
  BatteryBoxes battery;
  ListPageBoxes lists;
};

// Nothing for a client size below 1 by 1.
std::optional<WindowLayout> computeLayout(const LayoutInput& in);

// The pages the layout does not arrange row by row (the dashboard, the
// connection page, the top rows of the list pages, information, settings)
// were made for a window wide enough. A control of such a page, made at
// made, in a window W wide: where it was made while the page's widest row
// (pageRight, as made) ends inside the window, else drawn in towards the
// content's left edge, places and widths alike, so that the page ends there.
Box fittedToWidth(const Box& made, int pageRight, int W);

}  // namespace twk
