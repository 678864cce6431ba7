// Tesla pages whose real versions are not built yet. Each does nothing; each
// goes away when its real version lands.
#include "tesla/view/battery_page.h"
#include "tesla/view/platform_controls.h"

namespace twk {

void refreshBatterySimulationTick() {}
void updatePlatformAvailabilityUI() {}
void populateBatteryModules() {}

}  // namespace twk
