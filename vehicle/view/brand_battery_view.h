#pragma once
// The battery page in a non-Tesla profile (window thread).

namespace twk {

struct BrandBatteryPage;

// Fills the whole battery page from the active brand snapshot.
void populateRenaultBatteryView();

// Writes one worked-out page into the shell's controls: the texts over and
// beside the grid, the stat cards, the status lines, the dashboard lines and
// the report button (the tiles are written by the caller).
void showBrandBatteryPageControls(const BrandBatteryPage& page);

}  // namespace twk
