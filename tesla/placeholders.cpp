// Tesla services whose real versions are not built yet. Each does nothing;
// each goes away when its real version lands.
#include "tesla/battery_page.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/vitals_page.h"

namespace twk {

void stopBMSLoggingRequest(std::string_view) {}
void refreshBatterySimulationTick() {}
void updatePlatformAvailabilityUI() {}
void populateBatteryModules() {}
std::string currentTeslaModelLabel(std::string_view) { return ""; }
void refreshVitalsSnapshot(bool) {}

}  // namespace twk
