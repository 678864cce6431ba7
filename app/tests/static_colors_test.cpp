/*
 * Checks the colour rules for static controls in the light theme (0) and the dark theme (1). A
 * table pins the exact background, text and brush for chosen controls, lamps and themes. A
 * contrast calculation then compares the two themes, so a changed dark colour must stay legible as
 * well as match the table. The same calculation covers the recolouring of the pack picture, and
 * the last test ties the brush numbers to the colours they paint.
 */
#include "app/static_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace twk {
namespace {

// One row of the table: the control, the lit lamp and the theme go in, and the three results are
// expected out. The text in what names the row when a check fails.
struct Case {
  const char* what;
  StaticIdentity control;
  const char* lamp;
  int theme;
  // An empty value means the rules set no such colour, as for the text of a card frame.
  std::optional<uint32_t> background, text;
  // Counts from 1, with 0 for no brush.
  int brush;
};

// Cannot clash with a real colour, because rgb() fills only the low three bytes.
constexpr uint32_t kNone = 0xFFFFFFFF;
// Lets a table row write kNone where it expects an empty optional.
std::optional<uint32_t> c(uint32_t v) { return v == kNone ? std::nullopt : std::optional<uint32_t>(v); }

TEST(StaticColors, FollowTheRulesInOrder) {
  using K = StaticKind;
  const uint32_t white = rgb(255, 255, 255), grey = rgb(0xE0, 0xE4, 0xEA), unlit = rgb(0x46, 0x4C, 0x56);
  // The braces hold kind, index and state, with omitted ones left at their defaults. For a lamp
  // the index is its own colour (0 red, 1 yellow, 2 green), and it is lit only when that matches
  // the lamp name; otherwise it gets the grey pair and brush 4. Tiles and status lines are chosen
  // by state instead.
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
      {"delta light", {K::StatCardValue, 6}, "red", 0, c(white), c(rgb(0x20, 0x2B, 0x3E)), 9},
      {"delta dark", {K::StatCardValue, 6}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xE6, 0xEC, 0xF2)), 12},
      {"soc value dark", {K::StatCardValue, 0}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0x5B, 0x9D, 0xFF)), 12},
      {"soc value", {K::StatCardValue, 0}, "red", 0, c(white), c(rgb(0x23, 0x69, 0xDC)), 9},
      {"temperature value", {K::StatCardValue, 7}, "red", 0, c(white), c(rgb(0x23, 0x69, 0xDC)), 9},
      {"section title", {K::SectionTitle}, "red", 0, c(white), c(rgb(0x20, 0x2B, 0x3E)), 9},
      {"section caption dark", {K::SectionCaption}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xA5, 0xB4, 0xC2)), 12},
      {"bms box", {K::BatteryBoxText}, "red", 0, c(white), c(rgb(0x20, 0x2B, 0x3E)), 9},
      {"bms line green", {K::BmsStatusLine, 0, 1}, "red", 0, c(white), c(rgb(0x19, 0xA5, 0x4B)), 9},
      {"bms line amber", {K::BmsStatusLine, 1, 2}, "red", 0, c(white), c(rgb(0xEB, 0xA5, 0x00)), 9},
      {"bms line red", {K::BmsStatusLine, 2, 3}, "red", 0, c(white), c(rgb(0xD2, 0x37, 0x41)), 9},
      {"bms line red dark", {K::BmsStatusLine, 2, 3}, "red", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xF2, 0x6D, 0x75)), 12},
      {"bms line grey", {K::BmsStatusLine, 2, 0}, "red", 0, c(white), c(rgb(0x7D, 0x87, 0x96)), 9},
      {"version light", {K::PanelText}, "red", 0, c(rgb(0xF7, 0xF9, 0xFC)), c(rgb(0x58, 0x66, 0x7D)), 11},
      {"version dark", {K::PanelText}, "red", 1, c(rgb(0x16, 0x2A, 0x38)), c(rgb(0xA5, 0xB4, 0xC2)), 13},
      {"other dark", {K::Other}, "green", 1, c(rgb(0x0F, 0x1E, 0x2A)), c(rgb(0xE6, 0xEC, 0xF2)), 12},
      {"other light", {K::Other}, "green", 0, c(kNone), c(kNone), 0},
  };
  // Uses EXPECT throughout, so one wrong row does not hide the others.
  for (const Case& k : cases) {
    const StaticColors got = staticColors(k.control, k.lamp, k.theme);
    EXPECT_EQ(got.background, k.background) << k.what;
    EXPECT_EQ(got.text, k.text) << k.what;
    EXPECT_EQ(got.brush, k.brush) << k.what;
  }
}

// The contrast ratio of two colours as WCAG defines it (1 to 21).
double contrast(uint32_t a, uint32_t b) {
  // Relative luminance, from 0 for black to 1 for white: each channel is made linear and then
  // weighted by how bright the eye sees it.
  auto luminance = [](uint32_t colour) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      // Red sits in the lowest byte, so i = 0 reads red and must pair with the first weight.
      const double c = ((colour >> (8 * i)) & 0xFF) / 255.0;
      sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double la = luminance(a), lb = luminance(b);
  // Taking the larger over the smaller makes the order of the arguments irrelevant. White and
  // black give 1.05 / 0.05 = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text the rules colour is as legible in the dark theme as in the
// light one: at least the same contrast to its background, or 7:1 where the
// light theme has more. Texts left to the system colours in the light theme
// count as black on white.
TEST(StaticColors, EveryTextKeepsItsContrastInTheDarkTheme) {
  using K = StaticKind;
  // StatCardFrame is left out because it has no text colour in either theme, which the assertion
  // on dark.text below would reject.
  std::vector<StaticIdentity> controls = {{K::VinBadge},      {K::PlatformBadge},  {K::StatCardTitle},
                                          {K::SectionTitle},  {K::SectionCaption}, {K::BatteryBoxText},
                                          {K::PanelText},     {K::Other}};
  for (int i = 0; i < 3; ++i) controls.push_back({K::Lamp, i});
  for (int state = 0; state < 4; ++state) {
    controls.push_back({K::CellTile, 0, state});
    controls.push_back({K::BmsStatusLine, 0, state});
  }
  for (int card = 0; card < 8; ++card) controls.push_back({K::StatCardValue, card});
  for (const StaticIdentity& control : controls) {
    // These two kinds change with the lamp and are tried under all three; for the others one lamp
    // name is enough.
    const bool byLamp = control.kind == K::Lamp || control.kind == K::VinBadge;
    for (const char* lamp : byLamp ? std::vector<const char*>{"red", "yellow", "green"} : std::vector<const char*>{"red"}) {
      const StaticColors light = staticColors(control, lamp, 0), dark = staticColors(control, lamp, 1);
      const double lightRatio = contrast(light.text.value_or(rgb(0, 0, 0)), light.background.value_or(rgb(255, 255, 255)));
      // Both optionals are dereferenced next. The dark theme must name both colours, with no
      // system colour to fall back on.
      ASSERT_TRUE(dark.text && dark.background);
      const double darkRatio = contrast(*dark.text, *dark.background);
      // A light ratio of 4.5 demands at least 4.5 in the dark, while 21, as for black on white,
      // demands only 7.
      EXPECT_GE(darkRatio, std::min(lightRatio, 7.0))
          << "kind " << static_cast<int>(control.kind) << " index " << control.index << " state " << control.state
          << " lamp " << lamp << ": light " << lightRatio << ", dark " << darkRatio;
    }
  }
}

// The pack picture in the dark theme: its near-white ground becomes the dark
// surface, and its lines keep at least the contrast to the ground they have
// in the light theme, the darker the lighter.
TEST(StaticColors, ThePackPictureTurnsDarkAndKeepsItsLines) {
  // The reference ground against which the light contrast of each line is measured below.
  const uint32_t lightGround = rgb(0xFA, 0xFB, 0xFD);
  // White and the two pictures' grounds.
  for (uint32_t ground : {rgb(255, 255, 255), lightGround, rgb(0xF6, 0xF7, 0xF9)}) {
    // An exact match is required, so no edge shows between the picture's ground and the surface
    // around it.
    EXPECT_EQ(darkPackPicturePixel(ground), themeSurfaceRGB(1)) << std::hex << ground;
  }
  const uint32_t darkGround = themeSurfaceRGB(1);
  // The lowest ratio contrast() can return, so the first line passes the ordering check.
  double previous = 1;
  // The drawings' colours, from the faintest to the strongest.
  for (uint32_t line : {rgb(0xDE, 0xE1, 0xE5), rgb(0xCE, 0xD8, 0xE4), rgb(0xC4, 0xC8, 0xCE), rgb(0x96, 0xA8, 0xBC),
                        rgb(0x96, 0x9A, 0xA0)}) {
    // The colours must stay sorted from light to dark, because each result is compared with the
    // one before it. A line darker in the light picture may not come out fainter than its
    // predecessor in the dark one.
    const double dark = contrast(darkPackPicturePixel(line), darkGround);
    EXPECT_GE(dark, contrast(line, lightGround)) << std::hex << line;
    EXPECT_GE(dark, previous) << std::hex << line;
    previous = dark;
  }
}

// The array counts from 0 while the brush numbers in the table count from 1, so brush 1 is entry 0
// (the red of a lit lamp), brush 9 is entry 8 and brush 13 is entry 12. Moving an entry would
// leave the reported background and the painted one different.
TEST(StaticColors, TheBrushesHaveTheColoursTheirRulesPaint) {
  EXPECT_EQ(kBrushColours[0], rgb(0xDC, 0x35, 0x45));
  EXPECT_EQ(kBrushColours[8], themeSurfaceRGB(0));
  EXPECT_EQ(kBrushColours[10], themePanelRGB(0));
  EXPECT_EQ(kBrushColours[11], themeSurfaceRGB(1));
  EXPECT_EQ(kBrushColours[12], themePanelRGB(1));
  // Pins the byte order, red lowest and blue highest, on which the channel shifts in contrast()
  // rely.
  EXPECT_EQ(rgb(0x12, 0x34, 0x56), 0x563412u);
}

}  // namespace
}  // namespace twk
