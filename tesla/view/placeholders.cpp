// Tesla pages whose real versions are not built yet. Each does nothing; each
// goes away when its real version lands. Until then the battery page and the
// VITALS list already show the non-Tesla profiles' own page and rows.
#include "app/controls.h"
#include "app/ui_ops.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/platform_controls.h"
#include "tesla/view/vitals_page.h"
#include "vehicle/brand_views.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/brand_battery_view.h"

namespace twk {

void refreshBatterySimulationTick() {}
void updatePlatformAvailabilityUI() {}

void populateBatteryModules() {
  if (isNonTeslaBatteryProfile()) populateRenaultBatteryView();
}

void refreshVitalsSnapshot(bool) {
  if (!isNonTeslaBatteryProfile()) return;
  vitalsClear(vitalsList);
  int index = 0;
  for (const VitalItem& row : currentUniversalVitalItems()) {
    vitalsAddRow(vitalsList, index++, row.Name, row.Value, row.Description);
  }
}

}  // namespace twk
