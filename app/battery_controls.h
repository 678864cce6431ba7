#pragma once
// The battery page's controls (page 2) and the colour states its tiles and
// status lines are painted with. Window thread only.
#include <array>
#include <vector>

#include "platform/window_system.h"

namespace twk {

constexpr int kCellTileCount = 198;
// Tile t has the identifier kFirstCellTileId + t: a range of its own, above
// every control's (the tiles send no commands, but GetDlgItem finds a control
// by its identifier, and a shared one would make it find either).
constexpr int kFirstCellTileId = 2000;

extern platform::Handle batteryTitle, batteryPlatformBadge;
extern platform::Handle batteryRefreshButton, bmsStartButton, simulatorButton, batteryReportButton;
extern platform::Handle batteryPackImage, batteryOverlayText;

// One per Model 3/Y section.
extern std::array<platform::Handle, 4> sectionTitleLabels, sectionCountLabels, sectionVoltageLabels;
// The cell-group tiles, in tile order.
extern platform::Handle cellLabels[kCellTileCount];
// Colour state per tile: 1 ok, 2 warning, 3 error, anything else no data.
extern int cellStates[kCellTileCount];
// One per legacy S/X module (the view uses 14 of the 18).
extern std::array<platform::Handle, 18> sxModuleLabels, sxModuleValueLabels;

extern platform::Handle batteryLegendLabel, batteryTotalLabel;
// State of charge, pack voltage, current, power, lowest, highest, spread, temperature.
extern std::array<platform::Handle, 8> statCardFrames, statCardTitles, statCardValues;
extern platform::Handle bmsStatusFrame, bmsStatusTitle;
extern std::array<platform::Handle, 3> bmsStatusLines;
// Colour state per status line: 1 green, 2 amber, 3 red, anything else grey.
extern std::array<int, 3> bmsStatusLineStates;
extern platform::Handle batteryStatusText, versionLabel;
extern std::array<platform::Handle, 3> batteryFooterItems;

// A cell tile that the layout gave no size (the car has fewer groups): it
// stays hidden while the page is shown.
bool isUnusedCellTile(platform::Handle h);

// Creates page 2 under parent and appends its controls, in list order, to page.
void createBatteryPage(platform::Handle parent, std::vector<platform::Handle>& page);

}  // namespace twk
