#pragma once
// Themes, fonts and brushes of the interface.
#include <array>
#include <atomic>

#include "platform/window_system.h"

namespace twk {

extern std::atomic<int> uiTheme;  // 0 light, 1 dark

// Fonts (0 until created). defaultGUIFont is the stock font, never deleted.
extern platform::Handle defaultGUIFont;
extern platform::Handle titleFont, headingFont, boldFont, valueFont, bodyFont, smallFont;

// The thirteen solid brushes, numbered 1..13 (index 0 unused); 0 until created.
extern std::array<platform::Handle, 14> uiBrushes;

void loadAppSettings();
// The six fonts and the thirteen brushes, created once by the control tree.
void initUIFonts();
void initUIBrushes();
// Gives every control the visual style of the theme and repaints it.
void applyTheme();
void deleteUIFonts();
void deleteUIBrushes();

// WM_CTLCOLORSTATIC: the brush to paint a static with, 0 for the default colours.
platform::Handle handleStaticColor(platform::Handle deviceContext, platform::Handle control);

}  // namespace twk
