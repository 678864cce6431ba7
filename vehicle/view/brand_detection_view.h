#pragma once
// What the window shows of the automatic brand detection.

namespace twk {

// Window thread, on WM_APP+3 and WM_APP+4.
void applyBrandAutoProgress();
void applyBrandAutoResult();

}  // namespace twk
