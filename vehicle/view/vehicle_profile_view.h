#pragma once
// What the window shows of the vehicle profile. Window thread only.

namespace twk {

// Refills the profile combo and selects the profile the user selected.
void refreshVehicleProfileCombo();
// Chooses the battery page's view for the profile in force.
void setBatteryViewForCurrentVehicle();

}  // namespace twk
