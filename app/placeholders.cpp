// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include "app/commands.h"
#include "app/layout.h"
#include "app/localized_controls.h"
#include "app/theme.h"
#include "app/window_pictures.h"

namespace twk {

void loadWindowIcon(platform::Handle) {}
void loadSidebarLogo() {}
void loadAppSettings() {}
platform::Handle handleStaticColor(platform::Handle, platform::Handle) { return 0; }
void layoutControls(platform::Handle) {}
void handleCommand(int, int) {}

}  // namespace twk
