#pragma once
// The Tesla battery page.

namespace twk {

// Window thread, every tick: redraws the battery grid while the page needs it.
void refreshBatterySimulationTick();

// Window thread: redraws the whole battery page.
void populateBatteryModules();

}  // namespace twk
