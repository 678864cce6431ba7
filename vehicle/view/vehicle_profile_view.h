#pragma once
// What the window shows of the vehicle profile. Window thread only.

namespace twk {

// Refills the profile combo and selects the profile the user selected.
void refreshVehicleProfileCombo();
// The profile combo's command: applies the chosen entry (no selection: automatic) with force.
void setVehicleProfileFromCombo();
// Chooses the battery page's view for the profile in force.
void setBatteryViewForCurrentVehicle();

// Installs the window steps of applying a profile and preparing a connection
// (combos, warning box, simulator button, views); the desktop program calls
// it once at start, before any task runs.
void installVehicleProfileViews();

}  // namespace twk
