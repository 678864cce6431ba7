// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include "app/commands.h"
#include "app/control_handles.h"
#include "app/layout.h"
#include "app/redraw_seams.h"

namespace twk {

void layoutControls(platform::Handle) {}
void handleCommand(int, int) {}

// The controls the control tree makes.
std::vector<platform::Handle> navButtons;
std::vector<std::vector<platform::Handle>> pages;
std::vector<platform::Handle> startScreenControls;
platform::Handle backButton = 0, languageCombo = 0, themeCombo = 0;
platform::Handle lampLabels[3] = {};
platform::Handle lampTextLabel = 0, sidebarLogoImage = 0, sidebarNoticeLabel = 0;
platform::Handle startSubtitleLabel = 0, startInfoButton = 0, startSettingsButton = 0, startLogoImage = 0;
platform::Handle dashBattery3YTile = 0, signalMapStatusLabel = 0;
int batteryView = 0;
platform::Handle batteryPackImage = 0;
platform::Handle statCardFrames[8] = {}, statCardTitles[8] = {}, statCardValues[8] = {};
platform::Handle sectionTitleLabels[4] = {}, sectionCountLabels[4] = {}, sectionVoltageLabels[4] = {};
platform::Handle bmsStatusFrame = 0, bmsStatusTitle = 0, batteryLegendLabel = 0, batteryTotalLabel = 0;
platform::Handle bmsStatusLines[3] = {};
int bmsStatusLineStates[3] = {};
platform::Handle batteryStatusText = 0, versionLabel = 0;
platform::Handle batteryFooterItems[3] = {};

// The lamp, the vehicle profile, VITALS and procedure texts.
std::string lampColor = "red";
std::string lampText;
void updateConnectionUI() {}
void refreshVehicleProfileCombo() {}
std::string renaultProfileStatusText() { return {}; }
void refreshVitalsSnapshot(bool) {}
void reapplyProcedureStatus() {}

}  // namespace twk
