/*
 * Creates the controls of a battery page and holds their handles in variables that other code can
 * use. createBatteryPage gathers ControlRow entries in a RowBuilder, partly from constant tables
 * and partly from loops, and passes them to createRows in one go. Each row carries the address of
 * the handle variable it belongs to; until the page has been created those handles are zero.
 * Values start as placeholders without readings.
 */
#include "app/battery_controls.h"

#include <algorithm>
#include <deque>
#include <string>

#include "app/control_rows.h"
#include "app/pack_picture.h"
#include "platform/win_messages.h"
#include "tesla/view/battery_page.h"

namespace twk {

using platform::Handle;

Handle batteryTitle = 0, batteryPlatformBadge = 0;
Handle batteryRefreshButton = 0, bmsStartButton = 0, simulatorButton = 0, batteryReportButton = 0;
Handle batteryPackImage = 0, batteryOverlayText = 0;
std::array<Handle, 4> sectionTitleLabels{}, sectionCountLabels{}, sectionVoltageLabels{};
Handle cellLabels[kCellTileCount] = {};
int cellStates[kCellTileCount] = {};
std::array<Handle, 18> sxModuleLabels{}, sxModuleValueLabels{};
Handle batteryLegendLabel = 0, batteryTotalLabel = 0;
std::array<Handle, 8> statCardFrames{}, statCardTitles{}, statCardValues{};
Handle bmsStatusFrame = 0, bmsStatusTitle = 0;
std::array<Handle, 3> bmsStatusLines{};
std::array<int, 3> bmsStatusLineStates{};
Handle batteryStatusText = 0, versionLabel = 0;
std::array<Handle, 3> batteryFooterItems{};

// A tile counts as unused when its window has no area, so a width or a height of zero is enough. A
// zero handle, a rectangle that cannot be read and a window that is not one of the tiles all give
// false.
bool isUnusedCellTile(Handle h) {
  platform::Rect r;
  if (!h || !platform::ws().windowRect(h, r) || (r.right > r.left && r.bottom > r.top)) return false;
  return std::find(std::begin(cellLabels), std::end(cellLabels), h) != std::end(cellLabels);
}

namespace {

using L = Look;
using F = FontRole;

// Keyed rows carry a key such as "bmsStart" where plain rows carry the text itself, so the two are
// not interchangeable. A box is left, top, width and height.
constexpr ControlRow kHeader[] = {
    {L::Static, 0, 0, "Battery / BMS", F::Title, {235, 74, 360, 42}, &batteryTitle},
    {L::Static, kCentred, 0, "Tesla • Auto", F::Heading, {505, 80, 125, 28}, &batteryPlatformBadge},
    {L::KeyedButton, 0, 1703, "batteryRefresh", F::Default, {850, 78, 105, 34}, &batteryRefreshButton},
    {L::KeyedButton, 0, 1702, "bmsStart", F::Default, {965, 78, 125, 34}, &bmsStartButton},
    {L::KeyedButton, 0, 1504, "simulator", F::Default, {1100, 78, 110, 34}, &simulatorButton},
    {L::KeyedButton, 0, 1704, "batteryReport", F::Default, {850, 116, 230, 32}, &batteryReportButton},
    {L::Static, win::SS_BITMAP | win::SS_CENTERIMAGE, 0, "", F::Default, {235, 155, 880, 560}, &batteryPackImage},
    {L::Static, kCentred, 0, "", F::Heading, {300, 240, 700, 220}, &batteryOverlayText},
};

constexpr ControlRow kLegendAndTotal[] = {
    {L::Static, kBordered | win::SS_CENTERIMAGE, 0, "  ■ OK     ■ Uwaga     ■ Błąd     ■ Brak danych", F::Body,
     {240, 728, 430, 38}, &batteryLegendLabel},
    {L::Static, kBordered | kCentred, 0, "Razem: 96 grup   |   4 moduły × 24 grupy", F::Heading, {780, 728, 330, 38},
     &batteryTotalLabel},
};

// Indexed by card number. The first key is empty because addCardRows gives card 0 the fixed title
// "SOC" and does not read it.
constexpr std::string_view kCardTitleKeys[] = {"", "batteryPackVoltage", "current", "power", "min", "max", "delta",
                                               "temp"};
constexpr std::string_view kCardValues[] = {"◯ —", "— V", "— A", "— kW", "— V", "— V", "— V", "— °C"};
constexpr std::string_view kBMSLines[] = {"○ Rozłączono", "○ Brak danych", "○ CAN nieaktywny"};
constexpr std::string_view kFooterItems[] = {"○ Brak połączenia", "○ Brak ramek", "○ Oczekiwanie na BMS"};

constexpr ControlRow kBottom[] = {
    {L::Static, kBordered, 0, "", F::Default, {1140, 635, 300, 125}, &bmsStatusFrame},
    {L::KeyedStatic, 0, 0, "bmsStatus", F::Heading, {1155, 647, 250, 22}, &bmsStatusTitle},
};

// Rows whose texts are made up while the page is built; the texts live in a
// deque so that the rows' views stay valid until the rows are created.
class RowBuilder {
 public:
  // A deque does not move its elements when it grows at the end. A vector would: short strings
  // usually keep their characters inside the object, so views handed out earlier would dangle. For
  // the same reason the rows in a copy of the builder would still point at the first one's texts.
  std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }
  void add(const ControlRow& row) { rows_.push_back(row); }
  void add(std::span<const ControlRow> rows) { rows_.insert(rows_.end(), rows.begin(), rows.end()); }
  const std::vector<ControlRow>& rows() const { return rows_; }

 private:
  std::deque<std::string> texts_;
  std::vector<ControlRow> rows_;
};

// One battery tile: a bordered, centred static with its number and no data yet.
ControlRow batteryCellRow(RowBuilder& b, int tile, Box rect) {
  // Number and value stand on two lines. Tile 53 shows "54" above a dash and gets the identifier
  // kFirstCellTileId + 53.
  return {L::Static, kBordered | win::SS_CENTER, kFirstCellTileId + tile, b.keep(std::to_string(tile + 1) + "\r\n—"), F::Small,
          rect, &cellLabels[tile]};
}

void addGridRows(RowBuilder& b) {
  for (int s = 0; s < 4; ++s) {
    const auto i = static_cast<std::size_t>(s);
    b.add({L::Static, kCentred, 0, b.keep("Moduł " + std::to_string(s + 1)), F::Heading, {310, 220 + 122 * s, 118, 28},
           &sectionTitleLabels[i]});
    b.add({L::Static, kCentred, 0, "24 grupy", F::Body, {310, 248 + 122 * s, 118, 22}, &sectionCountLabels[i]});
    b.add({L::KeyedStatic, 0, 0, "voltageGroups", F::Body, {440, 202 + 122 * s, 530, 18}, &sectionVoltageLabels[i]});
    // Section s owns tiles 24 * s to 24 * s + 23, so s = 2 and g = 5 is tile 53. All start in the
    // same box; this loop does not spread them out.
    for (int g = 0; g < 24; ++g) b.add(batteryCellRow(b, 24 * s + g, {425, 225, 42, 34}));
  }
  for (int m = 0; m < 18; ++m) {
    const auto i = static_cast<std::size_t>(m);
    b.add({L::Static, win::SS_CENTERIMAGE, 0, b.keep("Moduł " + std::to_string(m + 1)), F::Body,
           {300, 200 + 24 * m, 120, 18}, &sxModuleLabels[i]});
    b.add({L::Static, win::SS_CENTERIMAGE, 0, "—", F::Body, {300, 216 + 24 * m, 120, 16}, &sxModuleValueLabels[i]});
  }
  // The sections take tiles 0 to 95. The rest start far off to the upper left, out of view, yet
  // still have a control for their entry in cellLabels.
  for (int t = 96; t < kCellTileCount; ++t) b.add(batteryCellRow(b, t, {-5000, -5000, 36, 30}));
}

void addCardRows(RowBuilder& b) {
  for (int c = 0; c < 8; ++c) {
    const auto i = static_cast<std::size_t>(c);
    b.add({L::Static, kBordered, 0, "", F::Default, {1140, 155, 300, 80}, &statCardFrames[i]});
    if (c == 0) {
      b.add({L::Static, 0, 0, "SOC", F::Body, {1155, 165, 260, 22}, &statCardTitles[i]});
    } else {
      b.add({L::KeyedStatic, 0, 0, kCardTitleKeys[i], F::Body, {1155, 165, 260, 22}, &statCardTitles[i]});
    }
    // Cards 4 to 6 are minimum, maximum and delta; their values get the body font instead of the
    // larger role used for the other cards.
    const bool small = c >= 4 && c <= 6;
    b.add({L::Static, small ? win::SS_CENTER : kCentred, 0, kCardValues[i], small ? F::Body : F::Value,
           {1155, 188, 260, 36}, &statCardValues[i]});
  }
}

}  // namespace

void createBatteryPage(Handle parent, std::vector<Handle>& page) {
  RowBuilder b;
  b.add(kHeader);
  addGridRows(b);
  b.add(kLegendAndTotal);
  addCardRows(b);
  b.add(kBottom);
  for (int k = 0; k < 3; ++k) {
    b.add({L::Static, 0, 0, kBMSLines[k], F::Body, {1155, 678 + 27 * k, 250, 23},
           &bmsStatusLines[static_cast<std::size_t>(k)]});
  }
  b.add({L::Static, win::SS_CENTERIMAGE, 0, "Status: Oczekiwanie na połączenie", F::Body, {240, 778, 870, 32},
         &batteryStatusText});
  b.add({L::Static, win::SS_CENTERIMAGE, 0, "Wersja: v0.7.1 MULTI-BRAND", F::Body, {920, 778, 230, 32},
         &versionLabel});
  for (int k = 0; k < 3; ++k) {
    b.add({L::Static, kCentred, 0, kFooterItems[k], F::Body, {240 + 300 * k, 825, 285, 30},
           &batteryFooterItems[static_cast<std::size_t>(k)]});
  }
  // The builder must stay alive through createRows, as the rows refer to texts it owns. The two
  // calls after it come once the controls exist, and the new handles are appended so that the
  // caller's earlier entries stay.
  std::vector<Handle> created;
  createRows(parent, b.rows(), created);
  loadBatteryPackImage();
  populateBatteryModules();
  page.insert(page.end(), created.begin(), created.end());
}

}  // namespace twk
