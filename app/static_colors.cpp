/*
 * Picks the colours of static controls and recolours picture pixels for the dark theme.
 * staticColors chooses by kind, then by index, state, lamp colour or theme. Two helpers build
 * nearly all answers: lit takes the background from the brush table, onSurface pairs the theme's
 * surface colour with its brush. Theme 1 is dark and any other value reads as light.
 */
#include "app/static_colors.h"

#include <algorithm>

namespace twk {

// The theme functions below repeat the entries of brushes 9, 11, 12 and 13. Change both together,
// or the background behind a text stops matching the brush around it.
const uint32_t kBrushColours[13] = {
    rgb(0xDC, 0x35, 0x45), rgb(0xFF, 0xC1, 0x07), rgb(0x28, 0xA7, 0x45), rgb(0xE0, 0xE4, 0xEA), rgb(0xC6, 0xEF, 0xCE),
    rgb(0xFF, 0xEB, 0x9C), rgb(0xFF, 0xC7, 0xCE), rgb(0xEE, 0xF0, 0xF4), rgb(0xFF, 0xFF, 0xFF), rgb(0xEC, 0xF4, 0xFF),
    rgb(0xF7, 0xF9, 0xFC), rgb(0x0F, 0x1E, 0x2A), rgb(0x16, 0x2A, 0x38),
};

uint32_t themeSurfaceRGB(int theme) { return theme == 1 ? rgb(0x0F, 0x1E, 0x2A) : rgb(0xFF, 0xFF, 0xFF); }
uint32_t themePanelRGB(int theme) { return theme == 1 ? rgb(0x16, 0x2A, 0x38) : rgb(0xF7, 0xF9, 0xFC); }
uint32_t themeTextRGB(int theme) { return theme == 1 ? rgb(0xE6, 0xEC, 0xF2) : rgb(0x20, 0x2B, 0x3E); }
uint32_t themeMutedRGB(int theme) { return theme == 1 ? rgb(0xA5, 0xB4, 0xC2) : rgb(0x58, 0x66, 0x7D); }
int themeSurfaceBrush(int theme) { return theme == 1 ? 12 : 9; }
int themePanelBrush(int theme) { return theme == 1 ? 13 : 11; }

namespace {

constexpr uint32_t kWhite = rgb(0xFF, 0xFF, 0xFF);
constexpr uint32_t kUnlitText = rgb(0x46, 0x4C, 0x56);

// brush must be 1 to 13: brush 3 reads entry 2.
StaticColors lit(int brush, uint32_t text) { return {kBrushColours[brush - 1], text, brush}; }

StaticColors onSurface(int theme, std::optional<uint32_t> text) {
  return {themeSurfaceRGB(theme), text, themeSurfaceBrush(theme)};
}

}  // namespace

StaticColors staticColors(const StaticIdentity& c, std::string_view lampColor, int theme) {
  switch (c.kind) {
    case StaticKind::VinBadge:
      return lampColor == "green" ? lit(3, kWhite) : lit(4, kUnlitText);
    // A lamp lights only when its index and lampColor agree, so an unknown colour leaves all three
    // grey.
    case StaticKind::Lamp:
      if (c.index == 0 && lampColor == "red") return lit(1, kWhite);
      if (c.index == 1 && lampColor == "yellow") return lit(2, rgb(0x1E, 0x1E, 0x1E));
      if (c.index == 2 && lampColor == "green") return lit(3, kWhite);
      return lit(4, kUnlitText);
    case StaticKind::CellTile:
      switch (c.state) {
        case 1: return lit(5, rgb(0x16, 0x6E, 0x34));
        case 2: return lit(6, rgb(0x78, 0x52, 0x00));
        case 3: return lit(7, rgb(0x96, 0x14, 0x23));
        default: return lit(8, rgb(0x50, 0x58, 0x64));
      }
    case StaticKind::PlatformBadge:
      return lit(10, rgb(0x23, 0x69, 0xDC));
    case StaticKind::StatCardFrame:
      return onSurface(theme, std::nullopt);
    case StaticKind::StatCardTitle:
    case StaticKind::SectionTitle:
    case StaticKind::BatteryBoxText:
      return onSurface(theme, themeTextRGB(theme));
    case StaticKind::StatCardValue:
      if (c.index == 4 || c.index == 5) return onSurface(theme, rgb(0x16, 0x91, 0x46));
      // On the dark surface the light theme's navy and blue would all but
      // vanish: there each text keeps at least the contrast it has in the light theme.
      if (c.index == 6) return onSurface(theme, themeTextRGB(theme));
      return onSurface(theme, theme == 1 ? rgb(0x5B, 0x9D, 0xFF) : rgb(0x23, 0x69, 0xDC));
    case StaticKind::SectionCaption:
      return onSurface(theme, themeMutedRGB(theme));
    case StaticKind::BmsStatusLine:
      switch (c.state) {
        case 1: return onSurface(theme, rgb(0x19, 0xA5, 0x4B));
        case 2: return onSurface(theme, rgb(0xEB, 0xA5, 0x00));
        // The one state of this line with a shade of its own for the dark theme.
        case 3: return onSurface(theme, theme == 1 ? rgb(0xF2, 0x6D, 0x75) : rgb(0xD2, 0x37, 0x41));
        default: return onSurface(theme, rgb(0x7D, 0x87, 0x96));
      }
    case StaticKind::PanelText:
      return {themePanelRGB(theme), themeMutedRGB(theme), themePanelBrush(theme)};
    case StaticKind::Other:
      break;
  }
  // Controls without a kind still need the dark surface; in the light theme the empty answer with
  // brush 0 keeps the default colours.
  if (theme == 1) return {rgb(0x0F, 0x1E, 0x2A), themeTextRGB(1), 12};
  return {};
}

uint32_t darkPackPicturePixel(uint32_t colour) {
  // The pictures are grey-blue drawings on a near-white ground: the ground
  // becomes the dark surface itself, and a line the lighter the darker it was.
  constexpr int kGround = 10;    // this close to white is ground
  constexpr int kFullInk = 100;  // this much darker than the ground draws in the line colour itself
  const int r = static_cast<int>(colour & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
            b = static_cast<int>((colour >> 16) & 0xFF);
  // The weights add up to 1000, so a grey keeps its own value as brightness. White gives 245 - 255
  // = -10, clamped to 0; grey 200 gives 45; 145 and darker give the full 100.
  const int ink = std::clamp(255 - kGround - (299 * r + 587 * g + 114 * b) / 1000, 0, kFullInk);
  // Moves from ground to line colour by ink percent, in whole numbers. Ink 45 gives red 15 + 110 *
  // 45 / 100 = 64.
  auto mix = [ink](int ground, int line) { return static_cast<uint32_t>(ground + (line - ground) * ink / kFullInk); };
  return rgb(mix(0x0F, 0x7D), mix(0x1E, 0x92), mix(0x2A, 0xA8));
}

}  // namespace twk
