#pragma once
// The program's folders: the program folder beside the executable and the
// document folders under the user's Documents folder.
#include <string>

#include "platform/window_system.h"

namespace twk {

extern std::string sessionsDir;
extern std::string snapshotsDir;
extern std::string batteryReportsDir;
extern std::string appDir;

void initFolders();
// Writes the built-in pictures, the icon and the sample signal map where missing.
void writeMissingBuiltinFiles();

// Window thread: the pictures of the window, loaded from the program folder.
void loadWindowIcon(platform::Handle window);
void loadSidebarLogo();
// The pack picture of the current battery view at a size (once per size and view).
void loadBatteryPackImageSized(int width, int height);
// The same at the picture's own size, 880 by 560.
void loadBatteryPackImage();
// Forgets the loaded size, so that the next load reads the file again.
void resetPackBitmapSize();

}  // namespace twk
