#pragma once
// The pictures of the window: its icon, the logos and the pack picture of the
// battery page, loaded from the program folder. Window thread only.
#include "platform/window_system.h"

namespace twk {

void loadWindowIcon(platform::Handle window);
void loadSidebarLogo();
// The pack picture of the current battery view at a size (once per size and view).
void loadBatteryPackImageSized(int width, int height);
// The same at the picture's own size, 880 by 560.
void loadBatteryPackImage();
// Forgets the loaded size, so that the next load reads the file again.
void resetPackBitmapSize();

}  // namespace twk
