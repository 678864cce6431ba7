#pragma once

namespace twk {

// Number of cell-group tiles the battery page shows (1..198, 96 by default);
// window thread.
extern int batteryCellCount;

// Window thread, every tick: redraws the battery grid while the page needs it.
void refreshBatterySimulationTick();

// Window thread: redraws the whole battery page.
void populateBatteryModules();

}  // namespace twk
