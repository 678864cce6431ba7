#pragma once
// What the battery page shows in a non-Tesla profile, worked out from one
// snapshot without touching a control: the 198 tiles with their states, the
// stat cards, the three status lines, title, badge and texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "multibrand/snapshot.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/reader_traffic.h"

namespace twk {

constexpr int kBrandBatteryTiles = 198;

struct BrandBatteryInputs {
  multibrand::BatterySnapshot snapshot;
  int profile = 3;  // effective profile 4..8; anything else is Renault Zoe
  int language = 0;
  bool connected = false;
  bool dataAvailable = false;
  bool reportDataAvailable = false;
  RenaultCaptureCounts renault;  // Renault profile only
  // Profiles 4 to 8: the make's reader's traffic (reply frames taken, their
  // identifiers, requests written); Renault counts its capture instead.
  using ReaderTraffic = twk::ReaderTraffic;
  std::optional<ReaderTraffic> reader;
  std::string zoePlatformLabel = "Renault Zoe";
  std::string renaultProfileError;
  std::string trMin = "Min", trMax = "Max", trDelta = "Delta";
};

struct BrandBatteryTile {
  std::string text;  // "%d\r\n%s": group number and value
  int state = 0;     // 0 no data, 1 ok, 2 warning, 3 error
};

struct BrandBatteryStatusLine {
  std::string text;
  int state = 0;  // 0 neutral, 1 good, 2 warning, 3 bad
};

struct BrandBatteryPage {
  int count = 0;  // the highest accepted group number: the grid size
  std::array<BrandBatteryTile, kBrandBatteryTiles> tiles;
  std::string overlay, name, badge, title;
  // State of charge, pack voltage, current, power, min, max, delta, temperature.
  std::array<std::string, 8> cardValues;
  std::string minCaption, maxCaption, deltaCaption;
  std::array<BrandBatteryStatusLine, 3> statusLines;
  std::string statusText;
  // The dashboard's vehicle line is the platform step's (dashboardVehicleText), not the page's.
  std::string dashSOC, dashDelta;
  bool reportEnabled = false;
};

BrandBatteryPage buildBrandBatteryPage(const BrandBatteryInputs& in);

// The number of cell groups as text in a language (the shell's rule).
std::string groupsCountText(int n, int language);

}  // namespace twk
