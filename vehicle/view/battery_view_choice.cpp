#include "vehicle/view/battery_view_choice.h"

#include <string>

#include "app/battery_controls.h"
#include "app/layout.h"
#include "app/navigation.h"
#include "services/shell_window.h"
#include "tesla/view/battery_page.h"
#include "platform/win_messages.h"
#include "tesla/tesla_state.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

int teslaBatteryViewFor(int profile, const char* platform) {
  return profile == kProfileTeslaSX || std::string(platform) == "SX" ? 1 : 0;
}

void setBatteryViewForCurrentVehicle() {
  const int profile = currentVehicleProfileMode();
  if (!isNonTeslaProfile(profile)) {
    setBatteryView(teslaBatteryViewFor(profile, currentTeslaPlatform().c_str()));
    return;
  }
  batteryView = 0;
  hideBatteryPackPicture();
  populateBatteryModules();
  layoutControls(mainWindow.load());
}

void hideBatteryPackPicture() {
  // The picture stays loaded: a Tesla view of the same view, size and theme
  // shows it again without reading and scaling the file (40 ms).
  if (batteryPackImage) platform::windowSystem().showWindow(batteryPackImage, win::SW_HIDE);
}

}  // namespace twk
