#pragma once
// Switching between the brand start screen, the workspaces and their pages.
// Window thread only; controls are only shown, hidden, moved and re-texted.
#include <string_view>

#include "app/controls.h"

namespace twk {

// The workspace page shown (0 dashboard .. 10 procedures), -1 for none.
extern int currentPage;
// The battery page's layout: 0 Model 3/Y (also every other make), 1 legacy S/X.
extern int batteryView;

constexpr int kPageDashboard = 0;
constexpr int kPageConnection = 1;
constexpr int kPageBattery = 2;
constexpr int kPageVitals = 3;
constexpr int kPageAlerts = 4;
constexpr int kPageLiveData = 5;
constexpr int kPageCANRecorder = 6;
constexpr int kPageSessions = 7;
constexpr int kPageInformation = 8;
constexpr int kPageSettings = 9;
constexpr int kPageProcedures = 10;

void setControlsVisible(const ControlList& list, bool visible);
// Shows or hides the sidebar and top bar (hiding also hides the page shown).
void setDiagnosticShellVisible(bool visible);
// Makes page the visible page; a page outside 0..10 does nothing.
void showPage(int page);
void showBrandStartScreen();
// Enters the workspace of brand 1..8; any other value does nothing.
void enterWorkspace(int brand);
// Stops all vehicle activity and shows the start screen.
void returnToBrandStartScreen();
// The information (8) or settings (9) page straight from the start screen.
void openStartUtilityPage(int page);
void setWindowTitle(std::string_view text);
// The sidebar battery entry and the dashboard's 3/Y tile: the Tesla texts of
// the interface language in the Tesla workspace, their keys' texts elsewhere
// (again after a language change).
void applyBatteryEntryTexts();
// The view of the known Tesla platform, else fallback.
void selectTeslaBatteryView(int fallback);
void setBatteryView(int view);

}  // namespace twk
