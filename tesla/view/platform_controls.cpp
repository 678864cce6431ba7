/*
 * Keeps the window's controls in step with the vehicle platform and profile. On each tick
 * updatePlatformAvailabilityUI gathers the current state into one input struct, has
 * planPlatformControls turn it into a plan, and applies that plan to the controls. The other
 * functions make the dashboard vehicle line and the BMS button caption. platformUIKey carries
 * state between ticks: it goes into the plan as the applied key, is replaced when the plan brings
 * a new one, and is read again for the caption.
 */
#include "tesla/view/platform_controls.h"

#include "app/controls.h"
#include "app/navigation.h"
#include "services/language.h"
#include "services/text_tables.h"
#include "services/workspace.h"
#include "app/ui_ops.h"
#include "common/text.h"
#include "link/signal_map.h"
#include "link/view/procedure_page.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {

std::string brandPlatformName(std::string_view platform, std::string_view fallback, bool placeholderCheck) {
  // A platform of blanks with the fallback "BMW i3" gives "BMW i3"; " BMW i3 120 Ah " comes back
  // trimmed but otherwise unchanged.
  std::string name(trimSpace(platform));
  // A placeholder says "niedostępny" in whatever case it was written.
  if (name.empty() || (placeholderCheck && contains(toLowerText(name), "niedostęp"))) return std::string(fallback);
  return name;
}

std::string dashboardVehicleText(std::string_view key, int profile) {
  const std::string prefix = localizedStatus("POJAZD: ", "VEHICLE: ", "FAHRZEUG: ", "АВТОМОБИЛЬ: ", "VOZIDLO: ");
  std::string name, suffix;
  // Either the profile number or the key selects a brand, and the first matching branch wins.
  // Profile 6 with the key "NISSAN_LEAF" therefore reads as a Nissan Leaf, so moving a branch
  // changes the result when the two disagree.
  if (profile == 4 || key == "NISSAN_LEAF") {
    name = brandPlatformName(nissanLeafSnapshot().Platform, "Nissan Leaf", false);
    suffix = " — Nissan LBC";
  } else if (profile == 5 || key == "VOLKSWAGEN_MEB") {
    name = brandPlatformName(volkswagenMEBSnapshot().Platform, "Volkswagen ID / MEB", true);
    suffix = " — BMS UDS";
  } else if (profile == 7 || key == "KIA_EV6") {
    name = "KIA / HYUNDAI E-GMP";
    suffix = " — BMS UDS";
  } else if (profile == 8 || key == "PORSCHE_TAYCAN") {
    name = brandPlatformName(porscheTaycanSnapshot().Platform, "Porsche Taycan / J1", true);
    suffix = " — BMS UDS";
  } else if (profile == 6 || key == "BMW_I3") {
    name = brandPlatformName(bmwI3Snapshot().Platform, "BMW i3", true);
    suffix = " — SME / PT-CAN";
  } else if (profile == 3 || key == "RENAULT_ZOE_DISCOVERY") {
    name = detectedZoePlatformLabel();
    suffix = localizedStatus(" — odczyt OBD", " — OBD read mode", " — OBD-Lesemodus", " — чтение OBD", " — čtení OBD");
  } else {
    name = key.empty() ? "Tesla" : currentTeslaModelLabel(key);
    suffix = localizedStatus(" — profil CAN", " — CAN profile", " — CAN-Profil", " — профиль CAN", " — profil CAN");
  }
  return prefix + name + suffix;
}

void updateDashboardVehicleLabel(std::string_view key) {
  if (!dashVehicleLabel) return;
  setText(dashVehicleLabel, dashboardVehicleText(key, currentVehicleProfileMode()));
}

void showBMSButtonCaption() {
  setText(bmsStartButton, bmsButtonCaption(bmsRequestActive.load() == 1, platformUIKey));
}

void updatePlatformAvailabilityUI() {
  PlatformControlsInputs in;
  in.workspace = workspaceBrand.load();
  in.profile = currentVehicleProfileMode();
  // Workspace 2 applies the Tesla rules even while a non-Tesla profile is set.
  const bool teslaRules = in.workspace == 2 || !isNonTeslaProfile(in.profile);
  if (teslaRules) in.platform = currentTeslaPlatform();
  in.appliedKey = platformUIKey;
  in.batteryView = batteryView;
  // Each rule set fetches just its own input; the other field keeps its default in the struct.
  if (!teslaRules) in.reportDataAvailable = currentVehicleReportDataAvailable();
  const PlatformControlsPlan p = planPlatformControls(in);

  updateDashboardVehicleLabel(p.vehicleKey);
  switch (p.signalLine) {
    case PlatformControlsPlan::SignalLine::SignalMap: setText(signalMapStatusLabel, signalMapStatusText()); break;
    case PlatformControlsPlan::SignalLine::RenaultProfile:
      setText(signalMapStatusLabel, renaultProfileStatusText());
      break;
    case PlatformControlsPlan::SignalLine::Fixed: setText(signalMapStatusLabel, p.signalText); break;
    case PlatformControlsPlan::SignalLine::Keep: break;
  }
  // Must come before the caption below, because showBMSButtonCaption reads platformUIKey.
  if (p.newKey) platformUIKey = *p.newKey;
  // An empty optional in the plan means "leave this control as it is", not "disable it".
  if (p.battery3Y) {
    // Index 2 exists only once three navigation buttons have been created.
    if (navButtons.size() > 2) enableControl(navButtons[2], *p.battery3Y);
    enableControl(dashBattery3YTile, *p.battery3Y);
  }
  if (p.batterySX) {
    enableControl(navBatterySXButton, *p.batterySX);
    enableControl(dashBatterySXTile, *p.batterySX);
  }
  if (p.report) enableControl(batteryReportButton, *p.report);
  if (p.bms) enableControl(bmsStartButton, *p.bms);
  if (p.simulator) enableControl(simulatorButton, *p.simulator);
  if (p.bmsCaption) showBMSButtonCaption();
  if (p.batteryView) setBatteryView(*p.batteryView);
  if (p.batteryViewForVehicle) setBatteryViewForCurrentVehicle();
  updateProcedureAvailabilityUI();
}

}  // namespace twk
