#pragma once
// The battery page in a non-Tesla profile (window thread).

namespace twk {

struct BrandBatteryPage;

// Fills the whole battery page from the active brand snapshot.
void populateRenaultBatteryView();

// The page's controls that the shell has not built yet (title, stat cards,
// status box and line, dashboard lines, report button): a seam until they exist.
void showBrandBatteryPageControls(const BrandBatteryPage& page);

}  // namespace twk
