#pragma once
// Controls of the window that the language, theme and picture code reads.
// The control tree creates them and fills these (0 or empty until then).
#include <vector>

#include "app/controls.h"
#include "platform/window_system.h"

namespace twk {

// Navigation and the frame.
extern std::vector<platform::Handle> navButtons;           // the eleven sidebar buttons
extern std::vector<std::vector<platform::Handle>> pages;   // the eleven page lists
extern std::vector<platform::Handle> startScreenControls;  // the seventeen start-screen members
extern platform::Handle backButton, languageCombo, themeCombo;
extern platform::Handle lampLabels[3];  // red, yellow, green
extern platform::Handle lampTextLabel, sidebarLogoImage, sidebarNoticeLabel;
extern platform::Handle startSubtitleLabel, startInfoButton, startSettingsButton, startLogoImage;
extern platform::Handle dashBattery3YTile, signalMapStatusLabel;

// The battery page.
extern int batteryView;  // 0 Model 3/Y (and every other make), 1 legacy S/X
extern platform::Handle batteryPackImage;
extern platform::Handle statCardFrames[8], statCardTitles[8], statCardValues[8];
extern platform::Handle sectionTitleLabels[4], sectionCountLabels[4], sectionVoltageLabels[4];
extern platform::Handle bmsStatusFrame, bmsStatusTitle, batteryLegendLabel, batteryTotalLabel;
extern platform::Handle bmsStatusLines[3];
extern int bmsStatusLineStates[3];  // 1 green, 2 amber, 3 red, other grey
extern platform::Handle batteryStatusText, versionLabel;
extern platform::Handle batteryFooterItems[3];

}  // namespace twk
