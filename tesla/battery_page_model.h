#pragma once
// What the Tesla battery page shows, worked out from copies without touching
// a control: the cell-group tiles with their states, the stat cards, the BMS
// status lines, the footer and the status sentence, live or from the
// built-in simulator.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/clock.h"

namespace twk {

constexpr int kBatteryTiles = 198;

// The BMS values one redraw copies (only when connected and the simulator is off).
struct TeslaBatteryCopy {
  uint64_t frameCount = 0;  // sum of the per-identifier counters
  TimePoint lastKnownFrame{};
  std::array<double, kBatteryTiles> voltages{};  // committed, 1.5..5.0 V, else 0
  int groupCount = 0;
  bool haveBrickRange = false;
  double minBrick = 0, maxBrick = 0;
  bool haveTemps = false;
  double minTemperature = 0, maxTemperature = 0;
  bool haveSOC = false;
  double socUI = 0;
  bool havePackVA = false;
  double packVoltage = 0, packCurrent = 0;
  std::string platform;
};

struct TeslaBatteryInputs {
  bool connected = false;  // a connection is open and CAN frames have arrived on it
  bool simulator = false;
  TimePoint now{};
  int language = 0;
  TeslaBatteryCopy bms;
  int cellCount = 96;  // batteryCellCount
  bool requestActive = false;
  uint64_t rx333 = 0;
  std::string modelLabel;       // of the copied platform
  std::string emptyModelLabel;  // of the empty platform
  std::string trMin = "Min", trMax = "Max", trDelta = "Delta";
};

struct BatteryTile {
  std::string text;
  int state = 0;  // 0 no data, 1 OK, 2 warning, 3 error
};

struct BatteryStatusLine {
  int state = 0;  // 0 grey, 1 green, 3 red
  std::string text;
};

struct TeslaBatteryPage {
  std::optional<int> newCellCount;  // batteryCellCount changes and the window is laid out again
  std::optional<std::string> badge;
  int tileCount = 96;
  std::array<BatteryTile, kBatteryTiles> tiles;  // texts only below tileCount
  std::string minCaption, maxCaption, deltaCaption;
  std::array<std::string, 8> cardValues;
  std::string dashSOC, dashDelta;
  std::array<BatteryStatusLine, 3> lines;
  std::array<std::string, 3> footers;  // 0 connection, 1 frames, 2 BMS
  std::string statusText;
  int validGroups = 0;
};

// The 96 simulated groups at a moment: 4.035 V with a small wave, one weak group.
std::array<double, 96> simulatedGroupVoltages(TimePoint t);

TeslaBatteryPage buildTeslaBatteryPage(const TeslaBatteryInputs& in);

}  // namespace twk
