#pragma once
// Applying a vehicle profile (window thread): normalised by the workspace,
// readers stopped, the runtime reset, the session cleared, the profile's
// reader started on an open connection. The window steps go through the
// screen the desktop program installs; without one (online roles, tests)
// they are skipped.
#include <string>

namespace twk {

void setVehicleProfileMode(int mode, bool force);

struct VehicleProfileScreen {
  void (*refreshCombo)() = nullptr;                                      // the combo shows the selected profile
  void (*warn)(const std::string& title, const std::string& text) = nullptr;  // a warning box
  void (*simulatorOff)() = nullptr;                                      // battery simulator off, its button relabelled
  void (*selectStandardBusSettings)() = nullptr;                         // 500000 bit/s, OBD 6/14
  void (*refreshVehicleViews)() = nullptr;  // battery view, platform controls, connection texts
};
void installVehicleProfileScreen(const VehicleProfileScreen& screen);
// The installed screen (every step may be empty).
const VehicleProfileScreen& vehicleProfileScreen();

// The status line after a profile was applied.
std::string vehicleProfileStatusText(int profile, int language, int workspace);

}  // namespace twk
