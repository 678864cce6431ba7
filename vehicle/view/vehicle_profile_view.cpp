#include "vehicle/view/vehicle_profile_view.h"

#include "app/battery_controls.h"
#include "app/controls.h"
#include "services/dialogs.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/platform_controls.h"
#include "vehicle/connection_flow.h"
#include "vehicle/profile_change.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

constexpr platform::WParam kBitRate500k = 2;     // "500000" in the bit-rate combo
constexpr platform::WParam kStandardPins = 0;    // "Standard OBD 6/14" in the bus profile combo
constexpr uint32_t kWarningBox = 0x30;

void selectCombo(platform::Handle combo, platform::WParam index) {
  sendMessage(combo, win::CB_SETCURSEL, index, 0);
}

// Also asked from the connect tasks: the selection is made on the window
// thread and is complete when this returns.
void selectStandardBusSettings() {
  runOnWindowThread([] {
    selectCombo(canSpeedCombo, kBitRate500k);
    selectCombo(busProfileCombo, kStandardPins);
  });
}

void warnBox(const std::string& title, const std::string& text) { showMessage(title, text, kWarningBox); }

// Mode 3 and an adopted Zoe: the simulator itself goes off, or the Tesla page
// would go on showing simulated groups under a button that says it is off.
void simulatorOff() {
  setSimulatorOn(false);
  showSimulatorCaption();
}

void refreshVehicleViews() {
  setBatteryViewForCurrentVehicle();
  updatePlatformAvailabilityUI();
  updateConnectionUI();
}

}  // namespace

void refreshVehicleProfileCombo() {
  if (!vehicleProfileCombo) return;
  const int selected = currentSelectedVehicleProfileMode();
  sendMessage(vehicleProfileCombo, win::CB_RESETCONTENT, 0, 0);
  for (int mode = 0; mode < kProfileCount; ++mode) comboAdd(vehicleProfileCombo, vehicleProfileDisplayName(mode));
  selectCombo(vehicleProfileCombo, static_cast<platform::WParam>(selected));
}

void setVehicleProfileFromCombo() {
  if (!vehicleProfileCombo) return;
  const platform::LResult index = sendMessage(vehicleProfileCombo, win::CB_GETCURSEL, 0, 0);
  setVehicleProfileMode(index >= 0 && index < kProfileCount ? static_cast<int>(index) : kProfileAuto, true);
}

void installVehicleProfileViews() {
  VehicleProfileScreen profile;
  profile.refreshCombo = refreshVehicleProfileCombo;
  profile.warn = warnBox;
  profile.simulatorOff = simulatorOff;
  profile.selectStandardBusSettings = selectStandardBusSettings;
  profile.refreshVehicleViews = refreshVehicleViews;
  installVehicleProfileScreen(profile);

  VehicleRuntimeScreen runtime;
  runtime.selectStandardBusSettings = selectStandardBusSettings;
  installVehicleRuntimeScreen(runtime);
}

}  // namespace twk
