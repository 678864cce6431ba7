#include "app/static_colors.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

struct Case {
  const char* what;
  StaticIdentity control;
  const char* lamp;
  int theme;
  std::optional<uint32_t> background, text;
  int brush;
};

constexpr uint32_t kNone = 0xFFFFFFFF;
std::optional<uint32_t> c(uint32_t v) { return v == kNone ? std::nullopt : std::optional<uint32_t>(v); }

TEST(StaticColors, FollowTheRulesInOrder) {
  using K = StaticKind;
  const uint32_t white = rgb(255, 255, 255), grey = rgb(0xE0, 0xE4, 0xEA), unlit = rgb(0x46, 0x4C, 0x56);
  const Case cases[] = {
      {"vin green", {K::VinBadge}, "green", 0, c(rgb(0x28, 0xA7, 0x45)), c(white), 3},
      {"vin yellow", {K::VinBadge}, "yellow", 1, c(grey), c(unlit), 4},
      {"red lamp lit", {K::Lamp, 0}, "red", 0, c(rgb(0xDC, 0x35, 0x45)), c(white), 1},
      {"yellow lamp lit", {K::Lamp, 1}, "yellow", 0, c(rgb(0xFF, 0xC1, 0x07)), c(rgb(0x1E, 0x1E, 0x1E)), 2},
      {"green lamp lit", {K::Lamp, 2}, "green", 1, c(rgb(0x28, 0xA7, 0x45)), c(white), 3},
      {"red lamp while yellow", {K::Lamp, 0}, "yellow", 0, c(grey), c(unlit), 4},
      {"green lamp while yellow", {K::Lamp, 2}, "yellow", 0, c(grey), c(unlit), 4},
      {"tile ok", {K::CellTile, 5, 1}, "red", 0, c(rgb(0xC6, 0xEF, 0xCE)), c(rgb(0x16, 0x6E, 0x34)), 5},
      {"tile warning", {K::CellTile, 5, 2}, "red", 1, c(rgb(0xFF, 0xEB, 0x9C)), c(rgb(0x78, 0x52, 0x00)), 6},
      {"tile error", {K::CellTile, 5, 3}, "red", 0, c(rgb(0xFF, 0xC7, 0xCE)), c(rgb(0x96, 0x14, 0x23)), 7},
      {"tile no data", {K::CellTile, 5, 9}, "red", 0, c(rgb(0xEE, 0xF0, 0xF4)), c(rgb(0x50, 0x58, 0x64)), 8},
      {"platform badge", {K::PlatformBadge}, "red", 1, c(rgb(0xEC, 0xF4, 0xFF)), c(rgb(0x23, 0x69, 0xDC)), 10},
      {"card frame light", {K::StatCardFrame}, "red", 0, c(white), c(kNone), 9},
      {"card frame dark", {K::StatCardFrame}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(kNone), 12},
      {"card title dark", {K::StatCardTitle}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xE6, 0xEC, 0xF2)), 12},
      {"min value", {K::StatCardValue, 4}, "red", 0, c(white), c(rgb(0x16, 0x91, 0x46)), 9},
      {"max value", {K::StatCardValue, 5}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0x16, 0x91, 0x46)), 12},
      {"delta dark", {K::StatCardValue, 6}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0x20, 0x2B, 0x3E)), 12},
      {"soc value", {K::StatCardValue, 0}, "red", 0, c(white), c(rgb(0x23, 0x69, 0xDC)), 9},
      {"temperature value", {K::StatCardValue, 7}, "red", 0, c(white), c(rgb(0x23, 0x69, 0xDC)), 9},
      {"section title", {K::SectionTitle}, "red", 0, c(white), c(rgb(0x20, 0x2B, 0x3E)), 9},
      {"section caption dark", {K::SectionCaption}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xA5, 0xB4, 0xC2)), 12},
      {"bms box", {K::BatteryBoxText}, "red", 0, c(white), c(rgb(0x20, 0x2B, 0x3E)), 9},
      {"bms line green", {K::BmsStatusLine, 0, 1}, "red", 0, c(white), c(rgb(0x19, 0xA5, 0x4B)), 9},
      {"bms line amber", {K::BmsStatusLine, 1, 2}, "red", 0, c(white), c(rgb(0xEB, 0xA5, 0x00)), 9},
      {"bms line red", {K::BmsStatusLine, 2, 3}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xD2, 0x37, 0x41)), 12},
      {"bms line grey", {K::BmsStatusLine, 2, 0}, "red", 0, c(white), c(rgb(0x7D, 0x87, 0x96)), 9},
      {"version light", {K::PanelText}, "red", 0, c(rgb(0xF7, 0xF9, 0xFC)), c(rgb(0x58, 0x66, 0x7D)), 11},
      {"version dark", {K::PanelText}, "red", 1, c(rgb(0x16, 0x2A, 0x38)), c(rgb(0xA5, 0xB4, 0xC2)), 13},
      {"other dark", {K::Other}, "green", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xE6, 0xEC, 0xF2)), 12},
      {"other light", {K::Other}, "green", 0, c(kNone), c(kNone), 0},
  };
  for (const Case& k : cases) {
    const StaticColors got = staticColors(k.control, k.lamp, k.theme);
    EXPECT_EQ(got.background, k.background) << k.what;
    EXPECT_EQ(got.text, k.text) << k.what;
    EXPECT_EQ(got.brush, k.brush) << k.what;
  }
}

TEST(StaticColors, TheBrushesHaveTheColoursTheirRulesPaint) {
  EXPECT_EQ(kBrushColours[0], rgb(0xDC, 0x35, 0x45));
  EXPECT_EQ(kBrushColours[8], themeSurfaceRGB(0));
  EXPECT_EQ(kBrushColours[10], themePanelRGB(0));
  EXPECT_EQ(kBrushColours[11], themeSurfaceRGB(1));
  EXPECT_EQ(kBrushColours[12], themePanelRGB(1));
  EXPECT_EQ(rgb(0x12, 0x34, 0x56), 0x563412u);
}

}  // namespace
}  // namespace twk
