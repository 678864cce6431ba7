// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include "app/commands.h"
#include "app/folders.h"
#include "app/layout.h"
#include "app/localized_controls.h"
#include "app/text_tables.h"
#include "app/theme.h"

namespace twk {

void writeMissingBuiltinFiles() {}
void loadWindowIcon(platform::Handle) {}
void loadSidebarLogo() {}
void loadAppSettings() {}
platform::Handle handleStaticColor(platform::Handle, platform::Handle) { return 0; }
void layoutControls(platform::Handle) {}
void handleCommand(int, int) {}
std::string tr(std::string_view key) { return std::string(key); }

}  // namespace twk
