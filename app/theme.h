#pragma once
// Themes, fonts and brushes of the interface.
#include <array>
#include <atomic>

#include "services/app_settings.h"
#include "platform/window_system.h"

namespace twk {

extern std::atomic<int> uiTheme;  // 0 light, 1 dark

// Fonts (0 until created). defaultGUIFont is the stock font, never deleted.
extern platform::Handle defaultGUIFont;
extern platform::Handle titleFont, headingFont, boldFont, valueFont, bodyFont, smallFont;

// The thirteen solid brushes, numbered 1..13 (index 0 unused); 0 until created.
extern std::array<platform::Handle, 14> uiBrushes;

void loadAppSettings();

// A "Segoe UI" font of a character height in pixels (negative) and a weight; 0 on failure.
platform::Handle createUIFont(int height, int weight);
// The six fonts and the thirteen brushes, made once by the control tree.
void initUIFonts();
void initUIBrushes();
void deleteUIFonts();
void deleteUIBrushes();

// Gives every control the visual style of the theme and repaints the window:
// the controls shown at once, each hidden one before it is shown.
void applyTheme();
// The visual style of the theme for a control about to be shown, when the
// last theme switch found it hidden and it has not had it since.
void styleBeforeShown(platform::Handle control);
// The theme combo's command: a new theme is saved and applied.
void setThemeFromCombo();

// WM_CTLCOLORSTATIC: the brush to paint a static with, 0 for the default colours.
platform::Handle handleStaticColor(platform::Handle deviceContext, platform::Handle control);

}  // namespace twk
