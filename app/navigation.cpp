/*
 * Switches the main window between the brand start screen, a workspace and the pages of that
 * workspace. workspaceBrand says which workspace is open (-1 for the start screen) and currentPage
 * which page is shown; the rules for visibility, texts and tile places read them, so the order in
 * which they change matters. enterWorkspace and openStartUtilityPage replace the start screen with
 * the shell and go on to showPage, and returnToBrandStartScreen takes the way back after ending
 * the vehicle work. These switches hold a RedrawBracket, so the steps nested in them are painted
 * together at the end.
 */
#include "app/navigation.h"

#include <string>

#include "services/language.h"
#include "app/layout.h"
#include "app/localized_controls.h"
#include "app/main_window.h"
#include "app/pack_picture.h"
#include "app/redraw_bracket.h"
#include "app/settings_panels.h"
#include "services/text_tables.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "services/workspace.h"
#include "app/desktop_views.h"
#include "services/brand_auto_detection.h"
#include "services/shell_window.h"
#include "link/view/connection_page.h"
#include "vehicle/connection_flow.h"
#include "link/view/frame_list.h"
#include "link/view/decoded_lists.h"
#include "tesla/view/alerts_page.h"
#include "tesla/view/platform_controls.h"
#include "tesla/view/battery_page.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_readers.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {

int currentPage = -1;
int batteryView = 0;

namespace {

using platform::ws;

// The start value -1 of currentPage fails this check, which therefore comes before pages is
// indexed with it.
bool validPage(int page) { return page >= 0 && page < kPageCount; }

// The frame's controls besides the sidebar entries.
std::array<platform::Handle, 10> frameControls() {
  return {backButton,    languageCombo, statusLine,       lampLabels[0],    lampLabels[1],
          lampLabels[2], lampTextLabel, vinBadge,         sidebarLogoImage, sidebarNoticeLabel};
}

bool isSettingsSubPanelControl(platform::Handle h) {
  if (h == settingsBackButton) return true;
  for (const ControlList* panel : {&brightnessPanel, &adminLoginPanel, &adminResetPanel, &adminPanel}) {
    for (platform::Handle member : *panel) {
      if (member == h) return true;
    }
  }
  return false;
}

void invalidateMainWindow() {
  if (const platform::Handle w = mainWindow.load()) ws().invalidate(w, true);
}

}  // namespace

void applyBatteryEntryTexts() {
  if (workspaceBrand.load() == 2) {
    // With fewer than three sidebar entries the handle passed is 0 instead of an element past the
    // end.
    setText(navButtons.size() > 2 ? navButtons[2] : 0,
            localizedStatus("▣  Bateria HV 3/Y", "▣  HV Battery 3/Y", "▣  HV-Batterie 3/Y", "▣  HV-батарея 3/Y",
                            "▣  HV baterie 3/Y"));
    setText(dashBattery3YTile, localizedStatus("BATERIA HV 3/Y", "HV BATTERY 3/Y", "HV-BATTERIE 3/Y",
                                               "HV-БАТАРЕЯ 3/Y", "HV BATERIE 3/Y"));
    return;
  }
  setText(navButtons.size() > 2 ? navButtons[2] : 0, tr("navBattery3Y"));
  setText(dashBattery3YTile, tr("dashBattery3Y"));
}

void setControlsVisible(const ControlList& list, bool visible) {
  for (platform::Handle h : list) showControl(h, visible);
}

// Showing the shell does not bring a page back, so callers follow it with showPage. Hiding it
// leaves currentPage as it was; a caller that wants no page must reset it.
void setDiagnosticShellVisible(bool visible) {
  RedrawBracket bracket;
  setControlsVisible(navButtons, visible);
  showControl(navBatterySXButton, visible && workspaceBrand.load() == 2);
  for (platform::Handle h : frameControls()) showControl(h, visible);
  if (!visible) {
    if (validPage(currentPage)) setControlsVisible(pages[static_cast<std::size_t>(currentPage)], false);
    showControl(batteryPackImage, false);
  }
}

void showPage(int page) {
  if (!validPage(page)) return;
  RedrawBracket bracket;
  if (page != kPageBattery) showControl(batteryPackImage, false);
  // Kept because currentPage changes before the switch below, which clears the live list cache
  // only on arrival from another page.
  const int previous = currentPage;
  // Showing the current page again hides nothing, but the loop below still runs and brings the
  // visibility of its controls up to date.
  if (validPage(previous) && previous != page) setControlsVisible(pages[static_cast<std::size_t>(previous)], false);
  const bool packShown = page == kPageBattery && !isNonTeslaBatteryProfile();
  // A theme switch since it was last shown left it to be brought up to date.
  if (packShown) refreshBatteryPackImage();
  const bool sxTileShown = workspaceBrand.load() == 2;
  for (platform::Handle h : pages[static_cast<std::size_t>(page)]) {
    if (!h) continue;
    // The settings sub-panels and their back button are shown by the panel functions alone.
    if (page == kPageSettings && isSettingsSubPanelControl(h)) continue;
    bool visible = true;
    if (h == batteryPackImage) visible = packShown;
    // Membership of the page is not enough for this tile: with workspaceBrand 3 it gets false
    // here, with 2 it gets true.
    if (h == dashBatterySXTile) visible = sxTileShown;
    if (visible && isUnusedCellTile(h)) visible = false;
    showControl(h, visible);
  }
  // Set before the page's own refresh, so that the functions called below already see the new
  // page.
  currentPage = page;
  switch (page) {
    case kPageBattery:
      populateBatteryModules();
      break;
    case kPageAlerts:
      updateAlertsInfoText();
      redrawDecodedListsNow();
      break;
    case kPageLiveData:
      if (previous != kPageLiveData) clearLiveListCache();
      redrawDecodedListsNow();
      break;
    case kPageCANRecorder:
      refreshFrameListFromStored();
      break;
    default:
      break;
  }
}

void showBrandStartScreen() {
  workspaceBrand.store(-1);
  setDiagnosticShellVisible(false);
  // While a detection is running its labels keep their text, so coming back to this screen does
  // not blank its progress.
  if (brandAutoDetection.running.load() == 0) {
    for (platform::Handle h : startAutoStatusLabels) setText(h, "");
  }
  setControlsVisible(startScreenControls, true);
  setWindowTitle(windowTitleForBrand(-1));
  if (const platform::Handle w = mainWindow.load()) {
    ws().invalidate(w, true);
    ws().updateWindow(w);
  }
}

void enterWorkspace(int brand) {
  if (brand < 1 || brand > 8) return;
  // Entering with the old profile would leave the Renault workspace on a Tesla profile.
  if (brand == 3 && refuseRenaultZoeProfile()) return;
  RedrawBracket bracket;
  workspaceBrand.store(brand);
  setControlsVisible(startScreenControls, false);
  setDiagnosticShellVisible(true);
  setWindowTitle(windowTitleForBrand(brand));
  // Brands 3 to 8 are passed on as the mode of the same number, while 1 and 2 both give 0: brand 5
  // sets mode 5, brand 2 sets mode 0.
  setVehicleProfileMode(brand >= 3 ? brand : 0, true);
  refreshVehicleProfileCombo();
  // The workspace controls were last placed for the start screen, if ever.
  if (const platform::Handle w = mainWindow.load()) layoutControls(w);
  applyBatteryEntryTexts();
  if (brand == 2) {
    // The two tiles share one row: the first ends at 520 + 260 = 780, and after a gap of 20 the
    // second runs from 800 to 1060. The single wide tile of the other case ends at the same edge,
    // 520 + 540 = 1060.
    setMadePlace(dashBattery3YTile, kPageDashboard, {520, 135, 260, 82});
    setMadePlace(dashBatterySXTile, kPageDashboard, {800, 135, 260, 82});
  } else {
    // The 3/Y tile also covers the place of the S/X tile.
    setMadePlace(dashBattery3YTile, kPageDashboard, {520, 135, 540, 82});
    showControl(dashBatterySXTile, false);
  }
  setText(dashTitleLabel, "Tarnwick Diagnostics — " + std::string(workspaceBrandName(brand)));
  showPage(kPageDashboard);
  updatePlatformAvailabilityUI();
  updateConnectionUI();
}

void returnToBrandStartScreen() {
  // Ending the session resets the pages and the lamps before the start screen covers them.
  RedrawBracket bracket;
  disconnectDevice();
  // Each reader is told to stop whichever workspace was open, so this needs no knowledge of which
  // one was active.
  stopRenaultZoeIdentification();
  stopRenaultZoeLBC();
  stopNissanLeafLBC();
  stopVolkswagenMEB();
  stopBMWi3();
  stopKiaEV6();
  stopPorscheTaycan();
  stopBMSLoggingRequest("");
  workspaceBrand.store(-1);
  setVehicleProfileMode(0, true);
  refreshVehicleProfileCombo();
  showControl(batteryPackImage, false);
  showBrandStartScreen();
  // Reset only after showBrandStartScreen(), because hiding the shell there needs currentPage to
  // know which page's controls to hide.
  currentPage = -1;
}

void openStartUtilityPage(int page) {
  if (page != kPageInformation && page != kPageSettings) return;
  RedrawBracket bracket;
  setControlsVisible(startScreenControls, false);
  // The automatic workspace keeps the layout from showing the start screen again.
  workspaceBrand.store(1);
  setDiagnosticShellVisible(true);
  setControlsVisible(navButtons, false);
  // The call above showed the whole frame. After this loop only the back button and the language
  // list of it remain, as no vehicle workspace was chosen.
  for (platform::Handle h : {navBatterySXButton, statusLine, lampLabels[0], lampLabels[1], lampLabels[2],
                             lampTextLabel, vinBadge, sidebarLogoImage, sidebarNoticeLabel}) {
    showControl(h, false);
  }
  showPage(page);
  if (page == kPageInformation) {
    setWindowTitle("Tarnwick Diagnostics — " +
                   localizedStatus("Informacje", "Information", "Informationen", "Информация", "Informace"));
  } else {
    adminUnlocked = false;
    // Must follow showPage, which skips the controls of the settings sub-panels. With
    // adminUnlocked cleared above, command 1802 leads to the login again.
    showSettingsMain();
    setWindowTitle("Tarnwick Diagnostics — " +
                   localizedStatus("Ustawienia", "Settings", "Einstellungen", "Настройки", "Nastavení"));
  }
  invalidateMainWindow();
}

void setWindowTitle(std::string_view text) {
  if (const platform::Handle w = mainWindow.load()) ws().setWindowText(w, text);
}

void selectTeslaBatteryView(int fallback) {
  const std::string platform = currentTeslaPlatform();
  if (platform == "3Y") {
    setBatteryView(0);
  } else if (platform == "SX") {
    setBatteryView(1);
  } else {
    setBatteryView(fallback);
  }
}

void setBatteryView(int view) {
  // Any value but 1 becomes 0, so batteryView only takes these two values from here:
  // setBatteryView(7) gives the 3/Y view.
  if (view != 1) view = 0;
  const int old = batteryView;
  batteryView = view;
  setText(batteryTitle, view == 1 ? "Battery / BMS Legacy S/X" : "Battery / BMS 3/Y");  // placed by the layout below
  const bool reload = view != old || !packImageLoaded();
  // The recorded size becomes 0 by 0, which no accepted request can equal, so the load that
  // follows is not skipped as already done.
  if (reload) forgetPackImageSize();
  populateBatteryModules();
  if (const platform::Handle w = mainWindow.load()) {
    // The layout loads the view's picture at the size it is shown at: loading
    // it at its own size first would read and scale the file twice.
    layoutControls(w);
  } else if (reload) {
    loadBatteryPackImage();
  }
}

}  // namespace twk
