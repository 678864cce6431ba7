#pragma once

namespace twk {

// Window thread, every tick: redraws the battery grid while the page needs it.
void refreshBatterySimulationTick();

}  // namespace twk
