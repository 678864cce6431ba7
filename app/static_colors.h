#pragma once
// The colouring of static controls: which text colour, background colour and
// brush a static gets, from what it is, its state and the theme. Pure: the
// window side only looks the control up and applies the answer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace twk {

// A colour as the window system takes it: 0x00BBGGRR.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

uint32_t themeSurfaceRGB(int theme);
uint32_t themePanelRGB(int theme);
uint32_t themeTextRGB(int theme);
uint32_t themeMutedRGB(int theme);
// The brush numbers (1..13) of the surface and the panel.
int themeSurfaceBrush(int theme);
int themePanelBrush(int theme);

// The colour of each of the thirteen brushes, brush n at index n - 1.
extern const uint32_t kBrushColours[13];

enum class StaticKind {
  Other,
  VinBadge,
  Lamp,           // index 0 red, 1 yellow, 2 green
  CellTile,       // state: the tile's cell state
  PlatformBadge,
  StatCardFrame,
  StatCardTitle,
  StatCardValue,  // index: card 0..7 (SOC, voltage, current, power, min, max, delta, temperature)
  SectionTitle,
  SectionCaption, // the group counts and voltage captions of the sections
  BatteryBoxText, // BMS status frame and caption, legend, total line
  BmsStatusLine,  // state: the line's state
  PanelText,      // battery status text, version line, footer items
};

struct StaticIdentity {
  StaticKind kind = StaticKind::Other;
  int index = 0;
  int state = 0;
};

struct StaticColors {
  std::optional<uint32_t> background;
  std::optional<uint32_t> text;
  int brush = 0;  // 1..13, 0 for the default colours
};

// lampColor is "red", "yellow" or "green"; theme 1 is dark.
StaticColors staticColors(const StaticIdentity& control, std::string_view lampColor, int theme);

// A pixel of the battery pack picture as the dark theme shows it.
uint32_t darkPackPicturePixel(uint32_t colour);

}  // namespace twk
