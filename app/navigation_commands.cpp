/*
 * Turns command ids into changes of screen. The id of a dashboard tile is first mapped to that of
 * its sidebar entry, then one switch runs the action and returns true; an id it does not know
 * returns false and changes nothing. Opening the settings, or going back to their main menu,
 * clears adminUnlocked, so the admin panel asks for the login again.
 */
#include "app/navigation_commands.h"

#include "app/navigation.h"
#include "app/settings_panels.h"
#include "services/workspace.h"
#include "link/view/procedure_page.h"
#include "tesla/view/vitals_page.h"
#include "vehicle/view/brand_detection_view.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {
namespace {

// In workspace 2 the argument is only a fallback, because a known platform decides: with "3Y"
// known, even showBattery(true) opens view 0. In the other workspaces true forces view 1.
void showBattery(bool legacySX) {
  if (workspaceBrand.load() == 2) {
    selectTeslaBatteryView(legacySX ? 1 : 0);
  } else if (legacySX) {
    setBatteryView(1);
  } else {
    setBatteryViewForCurrentVehicle();
  }
  showPage(kPageBattery);
}

// The dashboard tiles 1101-1109 act like the sidebar entries of the same page.
int sidebarEquivalent(int id) {
  switch (id) {
    case 1101: return 1001;
    case 1102: return 1002;
    case 1103: return 1003;
    case 1104: return 1004;
    case 1105: return 1005;
    case 1106: return 1006;
    case 1107: return 1007;
    case 1108: return 1008;
    case 1109: return 1009;
    default: return id;
  }
}

}  // namespace

bool handleNavigationCommand(int id) {
  switch (sidebarEquivalent(id)) {
    case 980: enterWorkspace(2); return true;
    case 981: enterWorkspace(3); return true;
    case 982: beginBrandAutoDetection(); return true;
    // From here to 987 the brand is the id less 979, so 983 gives 4 and 987 gives 8; 982 breaks
    // the run begun by 980 and 981.
    case 983: enterWorkspace(4); return true;
    case 984: enterWorkspace(5); return true;
    case 985: enterWorkspace(6); return true;
    case 986: enterWorkspace(7); return true;
    case 987: enterWorkspace(8); return true;
    case 988: openStartUtilityPage(kPageInformation); return true;
    case 989: openStartUtilityPage(kPageSettings); return true;
    case 990: returnToBrandStartScreen(); return true;
    case 1000: showPage(kPageDashboard); return true;
    case 1001: showPage(kPageConnection); return true;
    case 1002: showBattery(false); return true;
    case 1003: showBattery(true); return true;
    case 1004:
      showPage(kPageVitals);
      // Refreshed after the page is shown, since showPage has no step of its own for the vitals.
      refreshVitalsSnapshot(false);
      return true;
    case 1005:
      showPage(kPageProcedures);
      updateProcedureAvailabilityUI();
      return true;
    case 1006: showPage(kPageAlerts); return true;
    case 1007: showPage(kPageLiveData); return true;
    case 1008: showPage(kPageCANRecorder); return true;
    case 1009: showPage(kPageSessions); return true;
    case 1010: showPage(kPageInformation); return true;
    case 1011:
      adminUnlocked = false;
      showPage(kPageSettings);
      showSettingsMain();
      return true;
    case 1801: showSettingsBrightness(); return true;
    case 1802:
      if (adminUnlocked) {
        showSettingsAdminPanel();
      } else {
        showSettingsAdminLogin();
      }
      return true;
    case 1803:
    case 1813:
      adminUnlocked = false;
      showSettingsMain();
      return true;
    default: return false;
  }
}

}  // namespace twk
