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
void loadWindowIcon(platform::Handle window);
void loadSidebarLogo();

}  // namespace twk
