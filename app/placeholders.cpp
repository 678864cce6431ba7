// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include <string>

#include "app/battery_captions.h"
#include "app/commands.h"
#include "app/navigation_commands.h"
#include "app/pack_picture.h"
#include "app/theme.h"
#include "app/window_pictures.h"

namespace twk {

void loadWindowIcon(platform::Handle) {}
void loadSidebarLogo() {}
void loadAppSettings() {}
void initUIFonts() {}
void initUIBrushes() {}
void applyTheme() {}
platform::Handle handleStaticColor(platform::Handle, platform::Handle) { return 0; }
// Until the whole dispatcher lands, only the navigation commands are routed.
void handleCommand(int id, int) { handleNavigationCommand(id); }
std::string localizedGroupsCount(int count) { return std::to_string(count); }
std::string localizedModuleName(int number, bool) { return std::to_string(number); }
void loadBatteryPackImage() {}
void loadBatteryPackImageSized(int, int) {}
bool packImageLoaded() { return false; }
void forgetPackImageSize() {}

}  // namespace twk
