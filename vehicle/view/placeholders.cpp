// Page code of the vehicle runtime whose controls are not built yet. Each
// does nothing; each goes away when its controls land.
#include "vehicle/view/brand_battery_view.h"

namespace twk {

void showBrandBatteryPageControls(const BrandBatteryPage&) {}

}  // namespace twk

#include "vehicle/view/battery_view_choice.h"

namespace twk {

// The shell's battery view switch and pack picture.
void setBatteryView(int) {}
void hideBatteryPackPicture() {}

}  // namespace twk
