/*
 * Builds the window's controls from constant tables and keeps their handles in globals that other
 * code reads. createControls runs the build: it resets state tied to earlier controls, makes fonts
 * and brushes, creates the start screen, frame and pages, then hides the pages and opens either
 * the brand start screen or a workspace. A table row can name the global that receives its handle,
 * so code that uses such a global must run after its table has been walked. Page lists gather the
 * controls that are shown and hidden together, and may hold 0 where creation failed.
 */
#include "app/controls.h"

#include <algorithm>
#include <string>

#include "app/control_rows.h"
#include "services/language.h"
#include "app/layout.h"
#include "app/localized_controls.h"
#include "app/navigation.h"
#include "app/status.h"
#include "services/text_tables.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "services/workspace.h"
#include "link/view/session_list.h"
#include "link/view/connection_page.h"
#include "link/view/procedure_page.h"
#include "link/signal_map.h"
#include "report/mail_settings.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {

using platform::Handle;

// The index is the page number that createPages assigns: 0 dashboard, 1 connection, 2 battery, 3
// vitals, 4 alerts, 5 live data, 6 CAN recorder, 7 sessions, 8 information, 9 settings, 10
// procedures. The navigation buttons follow a different order: procedures is the fifth button but
// the last page.
std::array<ControlList, kPageCount> pages;

// Also holds languageCombo as its last entry, although that control is created with the frame.
ControlList startScreenControls;
Handle startTitleLabel = 0, startSubtitleLabel = 0, startInfoButton = 0, startSettingsButton = 0;
std::array<Handle, 2> startAutoStatusLabels{};
Handle startLogoImage = 0, startNoticeLabel = 0;

// One button for each kNavigation entry, in the same order. navBatterySXButton is kept apart and
// is not in this list.
ControlList navButtons;
Handle navBatterySXButton = 0;
Handle backButton = 0, sidebarLogoImage = 0, sidebarNoticeLabel = 0;
// Index 0 is red, 1 yellow and 2 green, with command identifiers 1505 to 1507 in the same order.
std::array<Handle, 3> lampLabels{};
Handle lampTextLabel = 0, vinBadge = 0, statusLine = 0, languageCombo = 0;

Handle dashTitleLabel = 0, dashBattery3YTile = 0, dashBatterySXTile = 0, dashVehicleLabel = 0, dashSOCLabel = 0,
       dashDeltaLabel = 0, dashStatusLine = 0;
// These three are created hidden and off screen and belong to no page list, so showing a page does
// not bring them up. Their handles still work for setting and reading text or items.
Handle signalMapStatusLabel = 0, deviceEdit = 0, deviceCombo = 0;

Handle canSpeedCombo = 0, busProfileCombo = 0, vehicleProfileCaption = 0, vehicleProfileCombo = 0,
       connectionStateText = 0;

Handle vitalsRefreshButton = 0, vitalsOpenFolderButton = 0, vitalsPDFButton = 0, vitalsSnapshotLabel = 0,
       vitalsList = 0;
Handle alertsPDFButton = 0, alertsList = 0;
Handle liveList = 0;
Handle canFilterEdit = 0, canFrameCountLabel = 0, canFrameLossLabel = 0, canFrameList = 0;
Handle sessionList = 0, sessionsExportButton = 0;
Handle infoManualButton = 0;

Handle settingsBrightnessButton = 0, settingsAdminButton = 0, settingsBackButton = 0;
// Subsets of pages[9]. A settings control with a panel is in the page list and in exactly one of
// these, while the title, the two menu buttons and the back button are in the page list alone.
ControlList brightnessPanel, adminLoginPanel, adminResetPanel, adminPanel;
Handle themeCaption = 0, themeCombo = 0;
Handle adminPasswordEdit = 0, adminLoginButton = 0, adminForgotButton = 0;
Handle adminResetCodeEdit = 0, adminResetPasswordEdit = 0, adminResetApplyButton = 0;
Handle smtpServerLabel = 0, smtpRecipientCaption = 0, reportRecipientEdit = 0, smtpSaveRecipientButton = 0,
       smtpPasswordEdit = 0, smtpSavePasswordButton = 0, smtpTestButton = 0, smtpPasswordStatusLabel = 0,
       adminNewPasswordEdit = 0, adminChangePasswordButton = 0, adminLogoutButton = 0, adminNoteLabel = 0;

Handle procedurePlatformLabel = 0;
std::array<Handle, 4> procedureButtons{};
Handle procedureOpenLogsButton = 0, procedureStatusLabel = 0, procedureLogList = 0;

namespace {

using L = Look;
using F = FontRole;
// An icon static normally takes on the size of its icon. The two extra bits keep the size given in
// the row, for example 96 by 96 for the sidebar logo.
constexpr uint32_t kIcon = win::SS_ICON | win::SS_REALSIZECONTROL | win::SS_CENTERIMAGE;
// Far outside the client area, so a control placed here stays out of sight even if something shows
// it.
constexpr Box kOffScreen{-5000, -5000, 10, 10};

Handle autoTile = 0;  // only its place in the start-screen list matters
// Indexed in table order, which does not follow the identifiers: 982 belongs to the automatic
// tile, so index 1 is 981 but index 2 is 983.
std::array<Handle, 7> brandTiles{};

// Creation order; the list order of the start screen differs (see below).
constexpr ControlRow kStartScreen[] = {
    {L::Static, kCentred, 0, "TARNWICK DIAGNOSTICS", F::Title, {260, 105, 760, 54}, &startTitleLabel},
    {L::Static, kCentred, 0, "Wybierz markę pojazdu lub użyj automatycznego wykrywania", F::Heading,
     {260, 165, 760, 36}, &startSubtitleLabel},
    {L::TileButton, 0, 980, "TESLA", F::Bold, {235, 245, 250, 92}, &brandTiles[0]},
    {L::TileButton, 0, 981, "RENAULT", F::Bold, {505, 245, 250, 92}, &brandTiles[1]},
    {L::TileButton, 0, 983, "NISSAN", F::Bold, {775, 245, 250, 92}, &brandTiles[2]},
    {L::TileButton, 0, 984, "VOLKSWAGEN", F::Bold, {1045, 245, 250, 92}, &brandTiles[3]},
    {L::TileButton, 0, 985, "BMW", F::Bold, {0, 0, 180, 92}, &brandTiles[4]},
    {L::TileButton, 0, 986, "KIA / HYUNDAI", F::Bold, {0, 0, 180, 92}, &brandTiles[5]},
    {L::TileButton, 0, 987, "PORSCHE", F::Bold, {0, 0, 180, 92}, &brandTiles[6]},
    {L::TileButton, win::BS_DEFPUSHBUTTON, 982, "AUTO — WYKRYJ POJAZD", F::Bold, {285, 375, 710, 72}, &autoTile},
    {L::TileButton, 0, 988, "Informacje", F::Bold, {0, 0, 170, 42}, &startInfoButton},
    {L::TileButton, 0, 989, "Ustawienia", F::Bold, {0, 0, 170, 42}, &startSettingsButton},
    {L::Static, kCentred, 0, "", F::Heading, {285, 458, 710, 30}, &startAutoStatusLabels[0]},
    {L::Static, kCentred, 0, "", F::Bold, {285, 494, 710, 28}, &startAutoStatusLabels[1]},
    {L::Static, kIcon, 0, "", F::Default, {0, 0, 180, 180}, &startLogoImage},
    {L::Static, kCentred, 0,
     "© Tarnwick Diagnostics. Wszelkie prawa zastrzeżone. Oprogramowanie wyłącznie dla autoryzowanych warsztatów.",
     F::Body, {0, 0, 760, 48}, &startNoticeLabel},
};

// The order matters: the combo starts at entry 0, and createControls stores 0 in uiLanguage before
// the controls are made. A new language therefore belongs at the end. Rows keep only a span over
// these arrays, so the arrays need static lifetime.
constexpr std::string_view kLanguages[] = {"Polski", "English", "Deutsch", "Русский", "Čeština"};

// The sidebar column runs from x 12 to 207 and the top bar starts at 225. The combo's height of
// 180 covers the closed field together with its dropped list, so a small value would leave no room
// for the entries.
constexpr ControlRow kFrame[] = {
    {L::TileButton, 0, 990, "← Marki", F::Bold, {12, 12, 195, 38}, &backButton},
    {L::Static, kIcon, 0, "", F::Default, {60, 600, 96, 96}, &sidebarLogoImage},
    {L::KeyedStatic, win::SS_CENTER, 0, "copyright", F::Default, {12, 720, 195, 45}, &sidebarNoticeLabel},
    {L::KeyedStatic, kBordered | win::SS_CENTER, 1505, "lampRed", F::Default, {225, 8, 235, 34}, &lampLabels[0]},
    {L::KeyedStatic, kBordered | win::SS_CENTER, 1506, "lampYellow", F::Default, {468, 8, 210, 34}, &lampLabels[1]},
    {L::KeyedStatic, kBordered | win::SS_CENTER, 1507, "lampGreen", F::Default, {686, 8, 270, 34}, &lampLabels[2]},
    {L::KeyedStatic, 0, 0, "usbChecking", F::Default, {910, 10, 320, 28}, &lampTextLabel},
    {L::Static, kCentred, 0, "", F::Body, {686, 25, 270, 15}, &vinBadge},
    {L::KeyedStatic, 0, 0, "readyPassive", F::Default, {225, 45, 1000, 22}, &statusLine},
    {L::Combo, 0, 1750, "", F::Default, {1080, 43, 145, 180}, &languageCombo, Panel::None, kLanguages, 0},
};

// Just what differs between the navigation buttons; position, size and font are filled in when the
// buttons are created.
struct NavEntry {
  int id;
  std::string_view key;
};
// The position in this table decides the height at which a button appears. Identifier 1003 is
// absent because its button is created separately, hidden.
constexpr NavEntry kNavigation[] = {
    {1000, "navDashboard"}, {1001, "navConnection"}, {1002, "navBattery3Y"}, {1004, "navVitals"},
    {1005, "navProcedures"}, {1006, "navAlerts"}, {1007, "navLive"}, {1008, "navCAN"},
    {1009, "navSessions"}, {1010, "navInfo"}, {1011, "navSettings"},
};

// The tiles form three columns at x 240, 520 and 800, each 260 wide with a gap of 20. The title is
// empty here because it includes the brand name, which is known only at run time.
constexpr ControlRow kDashboard[] = {
    {L::Static, 0, 0, "", F::Default, {235, 82, 850, 34}, &dashTitleLabel},
    {L::KeyedButton, 0, 1101, "dashConnection", F::Default, {240, 135, 260, 82}},
    {L::KeyedButton, 0, 1102, "dashBattery3Y", F::Default, {520, 135, 260, 82}, &dashBattery3YTile},
    {L::KeyedButton, 0, 1103, "dashBatterySX", F::Default, {800, 135, 260, 82}, &dashBatterySXTile},
    {L::KeyedButton, 0, 1104, "dashVitals", F::Default, {240, 235, 260, 82}},
    {L::KeyedButton, 0, 1105, "dashProcedures", F::Default, {520, 235, 260, 82}},
    {L::KeyedButton, 0, 1106, "dashAlerts", F::Default, {800, 235, 260, 82}},
    {L::KeyedButton, 0, 1107, "dashLive", F::Default, {240, 335, 260, 70}},
    {L::KeyedButton, 0, 1108, "dashCAN", F::Default, {520, 335, 260, 70}},
    {L::KeyedButton, 0, 1109, "dashSessions", F::Default, {800, 335, 260, 70}},
    {L::KeyedStatic, 0, 0, "dashVehicle", F::Default, {240, 435, 520, 26}, &dashVehicleLabel},
    {L::Static, 0, 0, "SOC: —", F::Default, {770, 435, 140, 26}, &dashSOCLabel},
    {L::Static, 0, 0, "DELTA: —", F::Default, {920, 435, 180, 26}, &dashDeltaLabel},
    {L::Static, 0, 0, "Stan: trwa automatyczne wykrywanie", F::Default, {240, 475, 850, 30}, &dashStatusLine},
};

// The connection table selects index 2, so "500000" is the starting speed. Inserting an entry
// before it would silently change that default unless the row's selection is changed too.
constexpr std::string_view kCANSpeeds[] = {"125000", "250000", "500000", "1000000"};
constexpr std::string_view kBusProfiles[] = {"Standard OBD 6/14", "Alternatywny OBD 3/11"};

// The vehicle profile combo has no items and no selection in its row; refreshVehicleProfileCombo
// is called as soon as the page exists. The state text is 115 high because it shows more than one
// line.
constexpr ControlRow kConnection[] = {
    {L::KeyedStatic, 0, 0, "connectionTitle", F::Default, {235, 82, 700, 34}},
    {L::KeyedStatic, 0, 0, "canSpeed", F::Default, {240, 145, 180, 24}},
    {L::Combo, 0, 1206, "", F::Default, {420, 140, 220, 160}, &canSpeedCombo, Panel::None, kCANSpeeds, 2},
    {L::KeyedButton, 0, 1501, "autoConnect", F::Default, {665, 138, 190, 38}},
    {L::KeyedButton, 0, 1502, "repairDriver", F::Default, {870, 138, 240, 38}},
    {L::KeyedStatic, 0, 0, "busProfile", F::Default, {240, 200, 145, 24}},
    {L::Combo, 0, 1701, "", F::Default, {385, 194, 255, 120}, &busProfileCombo, Panel::None, kBusProfiles, 0},
    {L::KeyedButton, 0, 1203, "disconnect", F::Default, {665, 192, 135, 38}},
    {L::KeyedButton, 0, 1204, "reloadMap", F::Default, {815, 192, 220, 38}},
    {L::KeyedStatic, 0, 0, "vehicleProfile", F::Default, {240, 250, 175, 24}, &vehicleProfileCaption},
    {L::Combo, 0, 1208, "", F::Default, {420, 244, 520, 180}, &vehicleProfileCombo},
    {L::Static, 0, 0, "Stan połączenia: uruchamianie…", F::Default, {240, 310, 910, 115}, &connectionStateText},
};

// The rectangles of the buttons, the snapshot label and the list are only starting places, since
// arrangedByLayout names these controls. The title and the info text keep the places given here.
// For the VitalsList row only the rectangle and the font count on creation; its style and
// identifier are not passed on.
constexpr ControlRow kVitals[] = {
    {L::KeyedStatic, 0, 0, "vitalsTitle", F::Default, {235, 72, 500, 34}},
    {L::KeyedStatic, 0, 0, "vitalsInfo", F::Default, {235, 108, 900, 42}},
    {L::KeyedButton, 0, 1761, "vitalsRefresh", F::Default, {240, 150, 180, 34}, &vitalsRefreshButton},
    {L::KeyedButton, 0, 1762, "vitalsOpenFolder", F::Default, {435, 150, 180, 34}, &vitalsOpenFolderButton},
    {L::KeyedButton, 0, 1763, "saveViewPDF", F::Default, {630, 150, 180, 34}, &vitalsPDFButton},
    {L::Static, 0, 0, "Snapshot: —", F::Default, {825, 155, 310, 24}, &vitalsSnapshotLabel},
    {L::VitalsList, 0, 0, "", F::Default, {240, 195, 900, 480}, &vitalsList},
};

constexpr ControlRow kAlerts[] = {
    {L::KeyedStatic, 0, 0, "alertsTitle", F::Default, {235, 72, 500, 34}},
    {L::KeyedStatic, 0, 0, "alertsInfo", F::Default, {235, 108, 900, 45}},
    {L::KeyedButton, 0, 1764, "saveViewPDF", F::Default, {240, 155, 180, 34}, &alertsPDFButton},
    {L::ListBox, 0, 0, "", F::Default, {240, 198, 900, 482}, &alertsList},
};

constexpr ControlRow kLiveData[] = {
    {L::KeyedStatic, 0, 0, "liveTitle", F::Default, {235, 72, 500, 34}},
    {L::KeyedStatic, 0, 0, "liveInfo", F::Default, {235, 108, 900, 45}},
    {L::ListBox, 0, 0, "", F::Default, {240, 160, 900, 520}, &liveList},
};

// The lines above the list are stacked closely: the frame counter ends at 155 + 24 = 179, the loss
// line takes 182 to 206 and the list starts at 212. Making one of them taller means moving those
// below it.
constexpr ControlRow kCANRecorder[] = {
    {L::KeyedStatic, 0, 0, "canTitle", F::Default, {235, 72, 500, 34}},
    {L::KeyedStatic, 0, 0, "filterID", F::Default, {240, 115, 280, 24}},  // ends before the field
    {L::Edit, 0, 1305, "", F::Default, {525, 110, 210, 30}, &canFilterEdit},
    {L::KeyedButton, 0, 1301, "startListen", F::Default, {755, 108, 155, 34}},
    {L::KeyedButton, 0, 1302, "stop", F::Default, {920, 108, 110, 34}},
    {L::KeyedButton, 0, 1303, "saveCSV", F::Default, {1040, 108, 110, 34}},
    {L::KeyedButton, 0, 1304, "clear", F::Default, {1040, 150, 110, 32}},
    {L::Static, 0, 0, "Ramki: 0", F::Default, {240, 155, 700, 24}, &canFrameCountLabel},
    {L::Static, 0, 0, "", F::Default, {240, 182, 790, 24}, &canFrameLossLabel},
    {L::ListBox, 0, 0, "", F::Default, {240, 212, 910, 468}, &canFrameList},
};

// The list starts empty and is filled by refreshSessionList once the page has been created.
constexpr ControlRow kSessions[] = {
    {L::KeyedStatic, 0, 0, "sessionsTitle", F::Default, {235, 72, 500, 34}},
    {L::KeyedStatic, 0, 0, "sessionsInfo", F::Default, {235, 108, 900, 30}},
    {L::KeyedButton, 0, 1401, "saveSession", F::Default, {240, 150, 190, 38}},
    {L::KeyedButton, 0, 1503, "exportHTML", F::Default, {445, 150, 205, 38}, &sessionsExportButton},
    {L::KeyedButton, 0, 1402, "openLogs", F::Default, {665, 150, 190, 38}},
    {L::KeyedButton, 0, 1403, "openConfig", F::Default, {870, 150, 210, 38}},
    {L::ListBox, 0, 0, "", F::Default, {240, 220, 900, 455}, &sessionList},
};

constexpr ControlRow kInformation[] = {
    {L::KeyedStatic, 0, 0, "infoTitle", F::Default, {235, 82, 500, 34}},
    {L::KeyedButton, 0, 1791, "infoAboutProgram", F::Default, {240, 145, 270, 64}},
    {L::KeyedButton, 0, 1792, "infoInstruction", F::Default, {530, 145, 270, 64}, &infoManualButton},
    {L::KeyedButton, 0, 1793, "infoLicense", F::Default, {820, 145, 270, 64}},
};

// Texts that depend on the mail settings are written after creation.
constexpr ControlRow kSettings[] = {
    {L::KeyedStatic, 0, 0, "settingsTitle", F::Default, {235, 72, 500, 34}},
    {L::KeyedButton, 0, 1801, "settingsBrightness", F::Default, {240, 135, 330, 64}, &settingsBrightnessButton},
    {L::KeyedButton, 0, 1802, "settingsAdmin", F::Default, {595, 135, 330, 64}, &settingsAdminButton},
    {L::KeyedButton, 0, 1803, "settingsBack", F::Default, {240, 135, 180, 38}, &settingsBackButton},
    {L::KeyedStatic, 0, 0, "themeLabel", F::Default, {240, 210, 240, 28}, &themeCaption, Panel::Brightness},
    {L::Combo, 0, 1751, "", F::Default, {480, 205, 220, 140}, &themeCombo, Panel::Brightness},
    {L::KeyedStatic, 0, 0, "adminPassword", F::Default, {240, 220, 300, 28}, nullptr, Panel::AdminLogin},
    {L::PasswordEdit, 0, 1804, "", F::Default, {545, 215, 290, 32}, &adminPasswordEdit, Panel::AdminLogin},
    {L::KeyedButton, 0, 1805, "adminLogin", F::Default, {850, 215, 150, 32}, &adminLoginButton, Panel::AdminLogin},
    {L::KeyedButton, 0, 1806, "adminForgot", F::Default, {1015, 215, 210, 32}, &adminForgotButton,
     Panel::AdminLogin},
    {L::KeyedStatic, 0, 0, "adminResetCode", F::Default, {240, 285, 300, 28}, nullptr, Panel::AdminReset},
    {L::Edit, 0, 1809, "", F::Default, {545, 280, 220, 32}, &adminResetCodeEdit, Panel::AdminReset},
    {L::KeyedStatic, 0, 0, "adminResetPassword", F::Default, {240, 330, 300, 28}, nullptr, Panel::AdminReset},
    {L::PasswordEdit, 0, 1810, "", F::Default, {545, 325, 290, 32}, &adminResetPasswordEdit, Panel::AdminReset},
    {L::KeyedButton, 0, 1811, "adminResetApply", F::Default, {850, 325, 210, 32}, &adminResetApplyButton,
     Panel::AdminReset},
    {L::KeyedStatic, 0, 0, "smtpReportsTitle", F::Default, {240, 205, 500, 30}, nullptr, Panel::Admin},
    // Ends where the server line under it begins.
    {L::KeyedStatic, 0, 0, "smtpReportsInfo", F::Default, {240, 240, 920, 42}, nullptr, Panel::Admin},
    {L::Static, 0, 0, "", F::Default, {240, 282, 920, 24}, &smtpServerLabel, Panel::Admin},
    {L::KeyedStatic, 0, 0, "smtpRecipientLabel", F::Default, {240, 312, 300, 28}, &smtpRecipientCaption,
     Panel::Admin},
    {L::Edit, 0, 1783, "", F::Default, {545, 307, 420, 32}, &reportRecipientEdit, Panel::Admin},
    {L::KeyedButton, 0, 1784, "smtpSaveRecipient", F::Default, {980, 307, 190, 32}, &smtpSaveRecipientButton,
     Panel::Admin},
    {L::KeyedStatic, 0, 0, "smtpPasswordLabel", F::Default, {240, 357, 420, 28}, nullptr, Panel::Admin},
    {L::PasswordEdit, 0, 1781, "", F::Default, {665, 352, 300, 32}, &smtpPasswordEdit, Panel::Admin},
    {L::KeyedButton, 0, 1782, "smtpSavePassword", F::Default, {980, 352, 190, 32}, &smtpSavePasswordButton,
     Panel::Admin},
    {L::KeyedButton, 0, 1812, "smtpTest", F::Default, {240, 405, 220, 34}, &smtpTestButton, Panel::Admin},
    {L::Static, 0, 0, "", F::Default, {480, 405, 690, 40}, &smtpPasswordStatusLabel, Panel::Admin},
    {L::KeyedStatic, 0, 0, "adminNewPassword", F::Default, {240, 475, 350, 28}, nullptr, Panel::Admin},
    {L::PasswordEdit, 0, 1807, "", F::Default, {595, 470, 290, 32}, &adminNewPasswordEdit, Panel::Admin},
    {L::KeyedButton, 0, 1808, "adminChangePassword", F::Default, {900, 470, 270, 32}, &adminChangePasswordButton,
     Panel::Admin},
    {L::KeyedButton, 0, 1813, "adminLogout", F::Default, {240, 535, 330, 38}, &adminLogoutButton, Panel::Admin},
    {L::Static, 0, 0, "", F::Default, {240, 585, 930, 45}, &adminNoteLabel, Panel::Admin},
};

// The rows fill procedureButtons in reading order: index 0 clears codes, 1 and 2 are the two purge
// procedures, and 3 is the finish button in the row below.
constexpr ControlRow kProcedures[] = {
    {L::KeyedStatic, 0, 0, "proceduresTitle", F::Default, {235, 72, 600, 34}},
    {L::KeyedStatic, 0, 0, "proceduresInfo", F::Default, {235, 108, 980, 44}},
    {L::KeyedStatic, 0, 0, "procedurePlatform", F::Default, {240, 160, 720, 28}, &procedurePlatformLabel},
    {L::KeyedButton, 0, 1771, "procedureClearDTC", F::Default, {240, 205, 235, 48}, &procedureButtons[0]},
    {L::KeyedButton, 0, 1772, "procedurePurge3Y", F::Default, {495, 205, 260, 48}, &procedureButtons[1]},
    {L::KeyedButton, 0, 1773, "procedurePurgeSX", F::Default, {775, 205, 300, 48}, &procedureButtons[2]},
    {L::KeyedButton, 0, 1774, "procedureFinish", F::Default, {240, 270, 260, 38}, &procedureButtons[3]},
    {L::KeyedButton, 0, 1775, "procedureOpenLogs", F::Default, {520, 270, 230, 38}, &procedureOpenLogsButton},
    {L::KeyedStatic, 0, 0, "procedureStatus", F::Default, {240, 325, 900, 30}, &procedureStatusLabel},
    {L::ListBox, 0, 0, "", F::Default, {240, 365, 900, 300}, &procedureLogList},
};

// Rows are created with WS_VISIBLE set, so hiding takes a second step. A failed creation returns 0
// and skips it.
Handle createHidden(Handle parent, const ControlRow& row) {
  const Handle h = createFromRow(parent, row);
  if (h) platform::windowSystem().showWindow(h, win::SW_HIDE);
  return h;
}

// Walks both tables into a scratch list that is then dropped. The handles survive only in the
// globals named by the rows, and the start-screen list is put together from those.
void createStartScreenAndFrame(Handle parent) {
  ControlList created;
  createRows(parent, kStartScreen, created);
  // Assignment replaces the handles of an earlier build. The automatic tile goes to index 4,
  // between the second and third brand, although it was created after all seven; brandTiles[2] is
  // therefore at index 5. Keep these positions when adding a control, and append new ones at the
  // end.
  startScreenControls = {startTitleLabel,
                         startSubtitleLabel,
                         brandTiles[0],
                         brandTiles[1],
                         autoTile,
                         brandTiles[2],
                         brandTiles[3],
                         brandTiles[4],
                         brandTiles[5],
                         brandTiles[6],
                         startAutoStatusLabels[0],
                         startAutoStatusLabels[1],
                         startLogoImage,
                         startNoticeLabel,
                         startInfoButton,
                         startSettingsButton};
  created.clear();
  createRows(parent, kFrame, created);
  // Lets the dropped list show five entries without scrolling, which matches the five names in
  // kLanguages. The number does not follow the array, so change both together.
  sendMessage(languageCombo, win::CB_SETMINVISIBLE, 5, 0);
  // Has to come after the frame rows, since they create the combo. Being last, it leaves the
  // positions of the entries above unchanged.
  startScreenControls.push_back(languageCombo);

  // The loop only appends, so without this a second build would keep the old handles in front of
  // the new ones.
  navButtons.clear();
  for (std::size_t i = 0; i < std::size(kNavigation); ++i) {
    // Buttons are 38 high at a pitch of 48, leaving a gap of 10. With eleven entries the last one
    // starts at 70 + 48 * 10 = 550 and ends at 588, just above the sidebar logo at 600. One more
    // entry would run into the logo.
    const int y = 70 + 48 * static_cast<int>(i);
    navButtons.push_back(createFromRow(
        parent, {L::KeyedButton, 0, kNavigation[i].id, kNavigation[i].key, F::Bold, {12, y, 195, 38}}));
  }
  // Parked off screen but already 195 by 38 like the visible buttons, so putting it among them
  // needs no new size.
  navBatterySXButton = createHidden(
      parent, {L::KeyedButton, 0, 1003, "navBatterySX", F::Bold, {-5000, -5000, 195, 38}, &navBatterySXButton});
}

// The controls the layout arranges row by row on the pages that are
// otherwise as made (the list pages' buttons and lists).
bool arrangedByLayout(const Handle* heldIn) {
  // Holds the addresses of the handle variables, not the handles. Two controls that both failed
  // and hold 0 thus stay distinct, and the array does not depend on when the controls are created.
  const Handle* const arranged[] = {&vitalsRefreshButton, &vitalsOpenFolderButton, &vitalsPDFButton,
                                    &vitalsSnapshotLabel,  &vitalsList,             &procedurePlatformLabel,
                                    &procedureButtons[0],  &procedureButtons[1],    &procedureButtons[2],
                                    &procedureButtons[3],  &procedureOpenLogsButton, &procedureStatusLabel,
                                    &procedureLogList,     &alertsPDFButton,        &alertsList,
                                    &liveList,             &canFrameLossLabel,      &canFrameList,
                                    &sessionList};
  // Rows without a handle variable, such as page titles, have a null heldIn and count as not
  // arranged.
  return heldIn && std::find(std::begin(arranged), std::end(arranged), heldIn) != std::end(arranged);
}

// Records the table rectangle as the control's place on its page, unless the layout positions that
// control itself. For the vitals page the title is recorded with {235, 72, 500, 34}, while the
// list is left out. A new control that the layout moves must be added to arrangedByLayout, or it
// gets a recorded place as well.
void rememberMadePlace(int page, const ControlRow& row, Handle h) {
  if (!arrangedByLayout(row.heldIn)) setMadePlace(h, page, row.rect);
}

// Appends one table to a page and records the places of its controls. The list may already have
// entries, so the handle of row i is at first + i. This holds because createRows adds one entry
// per row, including 0 for a failure.
void createPage(Handle parent, int page, std::span<const ControlRow> rows) {
  ControlList& list = pages[static_cast<std::size_t>(page)];
  const std::size_t first = list.size();
  createRows(parent, rows, list);
  for (std::size_t i = 0; i < rows.size(); ++i) rememberMadePlace(page, rows[i], list[first + i]);
}

// The run-time texts are set after the page is created because the labels they go to do not exist
// before. The signal map label and the device field are created outside the page lists, so they
// stay hidden when pages 0 and 1 are shown.
void createDashboardAndConnection(Handle parent) {
  createPage(parent, 0, kDashboard);
  setText(dashTitleLabel, "Tarnwick Diagnostics — " + std::string(workspaceBrandName(workspaceBrand.load())));
  createHidden(parent, {L::Static, 0, 0, "", F::Default, kOffScreen, &signalMapStatusLabel});
  setText(signalMapStatusLabel, signalMapStatusText());

  createPage(parent, 1, kConnection);
  // The caption names the combo beside it by its key in every workspace, so
  // that a language change shows the same caption in the new language.
  refreshVehicleProfileCombo();
  createHidden(parent, {L::ReadOnlyEdit, 0, 1207, "", F::Default, kOffScreen, &deviceEdit});
}

// Walks the table itself instead of using createPage, because each handle must also go into the
// list of its panel. The panel lists are emptied here, while createPages has already emptied the
// page list.
void createSettingsPage(Handle parent) {
  ControlList& page = pages[9];
  brightnessPanel.clear();
  adminLoginPanel.clear();
  adminResetPanel.clear();
  adminPanel.clear();
  for (const ControlRow& row : kSettings) {
    const Handle h = createFromRow(parent, row);
    // Panel controls join the page list too, so hiding page 9 hides whichever panel is open.
    page.push_back(h);
    rememberMadePlace(9, row, h);
    switch (row.panel) {
      case Panel::Brightness: brightnessPanel.push_back(h); break;
      case Panel::AdminLogin: adminLoginPanel.push_back(h); break;
      case Panel::AdminReset: adminResetPanel.push_back(h); break;
      case Panel::Admin: adminPanel.push_back(h); break;
      case Panel::None: break;
    }
  }
  // The names depend on the language and cannot be in the constant table. Their order fixes the
  // selection below: index 0 is light and 1 is dark.
  comboAdd(themeCombo, tr("themeLight"));
  comboAdd(themeCombo, tr("themeDark"));
  // Theme 1 selects the dark entry; any other stored value falls back to light, so the index is
  // always one of the two just added.
  sendMessage(themeCombo, win::CB_SETCURSEL, uiTheme.load() == 1 ? 1 : 0, 0);
  // Read once, so the server line and the reset note describe the same settings.
  const MailSettings mail = mailSettings();
  setText(smtpServerLabel, smtpServerLine(mail));
  setText(reportRecipientEdit, loadReportRecipient());
  setText(smtpPasswordStatusLabel, smtpPasswordStatusText());
  setText(adminNoteLabel, adminResetNote(mail));
  // Showing the page later shows the menu alone until a sub-panel is chosen.
  platform::WindowSystem& ws = platform::windowSystem();
  // The back button has the same top left corner as the brightness button, {240, 135}, so the two
  // cannot be visible together. The menu comes first, which is why this one is hidden.
  if (settingsBackButton) ws.showWindow(settingsBackButton, win::SW_HIDE);
  // The panels share the same area of the page: the theme caption starts at y 210 and the password
  // caption at 220, both at x 240. Left visible, they would be drawn over each other.
  for (const ControlList* panel : {&brightnessPanel, &adminLoginPanel, &adminResetPanel, &adminPanel}) {
    for (Handle h : *panel) {
      if (h) ws.showWindow(h, win::SW_HIDE);
    }
  }
}

// Emptying the lists first lets the window be built again without old handles in them. The numbers
// passed here define the page indexes. refreshSessionList has to follow page 7, whose table
// creates the session list.
void createPages(Handle parent) {
  for (ControlList& page : pages) page.clear();
  createDashboardAndConnection(parent);
  createBatteryPage(parent, pages[2]);
  createPage(parent, 3, kVitals);
  createPage(parent, 4, kAlerts);
  createPage(parent, 5, kLiveData);
  createPage(parent, 6, kCANRecorder);
  createPage(parent, 7, kSessions);
  refreshSessionList();
  createPage(parent, 8, kInformation);
  createSettingsPage(parent);
  createPage(parent, 10, kProcedures);
}

}  // namespace

// Can be run again for a new build, because the state kept for earlier controls is reset before
// new ones are made. The resets, fonts and brushes must come before creation, and the steps that
// show or update controls must come after it.
void createControls(Handle window) {
  // Keyed rows look up their text while being created, so the language has to be set by then.
  uiLanguage.store(0);
  // Creation registers the new keyed controls and records their places. Clearing either store
  // later would throw away the new entries along with the old.
  clearLocalizedControls();
  forgetMadePlaces();
  // The live texts a language change shows again belong to the controls made here.
  forgetShownStatus();
  forgetProcedureStatus();
  defaultGUIFont = platform::windowSystem().stockObject(win::DEFAULT_GUI_FONT);
  // createFromRow reads the font handles when it creates a control, so they have to exist before
  // the first row.
  initUIFonts();
  initUIBrushes();

  createStartScreenAndFrame(window);
  createPages(window);

  // The page controls were created visible, all on top of one another. After this no page is open,
  // which -1 expresses, since page numbers start at 0.
  for (const ControlList& page : pages) setControlsVisible(page, false);
  currentPage = -1;
  createHidden(window, {L::Combo, 0, 1205, "", F::Default, kOffScreen, &deviceCombo});

  // Passes the current view back in, so the choice held from before is applied to the newly
  // created battery controls.
  setBatteryView(batteryView);
  // Runs once the page, frame and hidden controls all exist, so none of them is created after the
  // theme has been applied.
  applyTheme();
  setLamp("red", "Sprawdzanie interfejsu USB w tle…");
  setText(connectionStateText, "URZĄDZENIE USB: SPRAWDZANIE\r\nPOŁĄCZENIE Z PROGRAMEM I AUTEM: NIEAKTYWNE");

  // The brand is loaded once, so the test and the call use the same value even if it changes in
  // between. -1 means that no brand is chosen. This comes last because either branch needs the
  // finished controls.
  if (const int brand = workspaceBrand.load(); brand == -1) {
    showBrandStartScreen();
  } else {
    enterWorkspace(brand);
  }
}

}  // namespace twk
