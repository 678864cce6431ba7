// Vehicle pages and shell controls whose real versions are not built yet.
// Each does nothing; each goes away when its real version lands.
<<<<<<< HEAD
#include "vehicle/view/brand_detection_view.h"

namespace twk {

void applyBrandAutoProgress() {}
void applyBrandAutoResult() {}
void beginBrandAutoDetection() {}
=======
#include "vehicle/view/battery_view_choice.h"
#include "vehicle/view/brand_battery_view.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {

void refreshVehicleProfileCombo() {}
void setBatteryViewForCurrentVehicle() {}

// The battery page's controls that the shell has not built yet.
void showBrandBatteryPageControls(const BrandBatteryPage&) {}

// The shell's battery view switch and pack picture.
void hideBatteryPackPicture() {}
>>>>>>> zoe-detect

}  // namespace twk
