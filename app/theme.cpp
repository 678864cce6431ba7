#include "app/theme.h"

namespace twk {

std::atomic<int> uiTheme{0};

platform::Handle defaultGUIFont = 0;
platform::Handle titleFont = 0, headingFont = 0, boldFont = 0, valueFont = 0, bodyFont = 0, smallFont = 0;
std::array<platform::Handle, 14> uiBrushes{};

void deleteUIFonts() {
  for (platform::Handle* f : {&titleFont, &headingFont, &boldFont, &valueFont, &bodyFont, &smallFont}) {
    if (*f) platform::windowSystem().deleteObject(*f);
    *f = 0;
  }
}

void deleteUIBrushes() {
  for (platform::Handle& b : uiBrushes) {
    if (b) platform::windowSystem().deleteObject(b);
    b = 0;
  }
}

}  // namespace twk
