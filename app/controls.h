#pragma once
// The controls of the main window. They are created once, at window creation,
// and live as long as the window; a control whose creation failed is 0.
// Window thread only, unless said otherwise.
#include <array>
#include <vector>

#include "app/battery_controls.h"
#include "platform/window_system.h"

namespace twk {

using ControlList = std::vector<platform::Handle>;

constexpr int kPageCount = 11;

// Builds the control tree on WM_CREATE, ending on the start screen or in the
// workspace named on the command line.
void createControls(platform::Handle window);

// The page lists: page n holds the controls shown together as page n.
extern std::array<ControlList, kPageCount> pages;

// Brand start screen, in list order: title, subtitle, TESLA, RENAULT, AUTO,
// NISSAN, VOLKSWAGEN, BMW, KIA / HYUNDAI, PORSCHE, the two detection lines,
// logo, notice, Information, Settings, language combo.
extern ControlList startScreenControls;
extern platform::Handle startTitleLabel, startSubtitleLabel, startInfoButton, startSettingsButton;
extern std::array<platform::Handle, 2> startAutoStatusLabels;
extern platform::Handle startLogoImage, startNoticeLabel;

// Workspace frame: sidebar and top bar.
extern ControlList navButtons;  // the eleven sidebar entries; position 2 is the battery
extern platform::Handle navBatterySXButton;
extern platform::Handle backButton, sidebarLogoImage, sidebarNoticeLabel;
extern std::array<platform::Handle, 3> lampLabels;  // red, yellow, green
extern platform::Handle lampTextLabel;
extern platform::Handle vinBadge;
extern platform::Handle statusLine;
extern platform::Handle languageCombo;

// Page 0, dashboard.
extern platform::Handle dashTitleLabel, dashBattery3YTile, dashBatterySXTile, dashVehicleLabel, dashSOCLabel,
    dashDeltaLabel, dashStatusLine;
// Hidden holders that only carry texts.
extern platform::Handle signalMapStatusLabel, deviceEdit, deviceCombo;

// Page 1, connection.
extern platform::Handle canSpeedCombo, busProfileCombo, vehicleProfileCaption, vehicleProfileCombo,
    connectionStateText;

// Pages 3 to 7.
extern platform::Handle vitalsRefreshButton, vitalsOpenFolderButton, vitalsPDFButton, vitalsSnapshotLabel, vitalsList;
extern platform::Handle alertsPDFButton, alertsList;
extern platform::Handle liveList;
extern platform::Handle canFilterEdit, canFrameCountLabel, canFrameLossLabel, canFrameList;
extern platform::Handle sessionList, sessionsExportButton;

// Page 8, information.
extern platform::Handle infoManualButton;

// Page 9, settings: the menu, the back button and the four sub-panels.
extern platform::Handle settingsBrightnessButton, settingsAdminButton, settingsBackButton;
extern ControlList brightnessPanel, adminLoginPanel, adminResetPanel, adminPanel;
extern platform::Handle themeCaption, themeCombo;
extern platform::Handle adminPasswordEdit, adminLoginButton, adminForgotButton;
extern platform::Handle adminResetCodeEdit, adminResetPasswordEdit, adminResetApplyButton;
extern platform::Handle smtpServerLabel, smtpRecipientCaption, reportRecipientEdit, smtpSaveRecipientButton,
    smtpPasswordEdit, smtpSavePasswordButton, smtpTestButton, smtpPasswordStatusLabel, adminNewPasswordEdit,
    adminChangePasswordButton, adminLogoutButton, adminNoteLabel;

// Page 10, procedures.
extern platform::Handle procedurePlatformLabel;
extern std::array<platform::Handle, 4> procedureButtons;  // clear DTC, purge 3/Y, purge S/X, finish
extern platform::Handle procedureOpenLogsButton, procedureStatusLabel, procedureLogList;

}  // namespace twk
